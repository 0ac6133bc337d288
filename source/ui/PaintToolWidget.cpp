/*
 * Shows a strip of paint-pattern thumbnails, eight to a page, beside an Edit button and a pager. A
 * press on a thumbnail makes that paint pattern the processor's paintTool and, in PaintEdit, shows
 * it in the view. getPatRects lays the eight slots into the width left after the fixed columns,
 * and paint draws each slot's curve sampled once per pixel. Repaints come from a frame timer that
 * runs only while the OnScreenWatch reports the strip seen; each tick compares every slot's
 * thumbnailKey with the one last drawn and repaints only the changed slots, or the whole strip
 * after it was unseen.
 */
#include "PaintToolWidget.h"

#include "PluginProcessor.h"
#include "globals.h"

#include <algorithm>
#include <utility>

namespace
{
// Page p shows the paint patterns p*8 to p*8+7.
constexpr int patternsPerPage = 8;

// Left to right: the Edit button, the pager (its two arrows above the page
// numbers), then the thumbnails.
constexpr int editWidth = 60;
constexpr int editHeight = 25;
constexpr int pagerWidth = 45;
constexpr int arrowInset = 2; // the arrows' margin from the pager's top left corner
constexpr int arrowSize = 20;
constexpr int arrowGap = 1; // between the arrows, and above the page numbers
constexpr int pageHeight = 16;
constexpr int gap = 5; // between the columns and between the thumbnails
// The thumbnails start after the Edit column, a gap, the pager and another gap: 60+5+45+5 = 115
// pixels.
constexpr int firstThumbnailX = editWidth + gap + pagerWidth + gap;
constexpr int thumbnailInset = 4; // the curve's margin inside its thumbnail
constexpr float arrowHalf = 5.0f;
constexpr int framePeriodMs = 16;
}

// The watch answers once while it is built, so the timer is started or left stopped before the
// body runs, and stopped again each time the strip can no longer be seen.
PaintToolWidget::PaintToolWidget (KOLVEXAudioProcessor& p)
    : audioProcessor (p),
      onScreen (*this,
                [this] (bool seen)
                {
                    if (seen)
                    {
                        startTimer (framePeriodMs);
                        return;
                    }

                    stopTimer();
                    wholeStripStale = true; // what is seen again is painted whole
                })
{
    editButton.setButtonText ("Edit");
    editButton.setComponentID ("button");
    editButton.onClick = [this] { onPaintEditButton(); };

    // their arrows are drawn by paint
    nextButton.setAlpha (0.0f);
    nextButton.onClick = [this] { onNextPageButton(); };
    prevButton.setAlpha (0.0f);
    prevButton.onClick = [this] { onPrevPageButton(); };

    pageLabel.setJustificationType (juce::Justification::centred);
    pageLabel.setColour (juce::Label::textColourId, globals::COLOR_GREY);

    addAndMakeVisible (editButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (prevButton);
    addAndMakeVisible (pageLabel);
}

PaintToolWidget::~PaintToolWidget() = default;

std::vector<juce::Rectangle<int>> PaintToolWidget::getPatRects() const
{
    const int W = getWidth(), H = getHeight();
    // Clipped to the width, so a strip narrower than the fixed columns leaves rest at 0 rather
    // than negative.
    int x = std::min (W, firstThumbnailX);
    int rest = W - x;
    // An eighth of what is left after the seven 5 px gaps: W = 600 gives x = 115, rest = 485, pw =
    // round(450 * 0.125) = 56.
    const int pw = juce::roundToInt ((float) (rest - 35) * 0.125f);
    std::vector<juce::Rectangle<int>> rects;

    for (int i = 0; i < patternsPerPage; ++i)
    {
        // Each slot and gap takes only what is left of the width, so the slots never run past the
        // right edge.
        const int w = std::min (rest, pw);
        rects.emplace_back (x, 0, w, H);
        x += w;
        rest -= w;

        if (i < patternsPerPage - 1)
        {
            const int skipped = std::min (rest, gap);
            x += skipped;
            rest -= skipped;
        }
    }

    return rects;
}

void PaintToolWidget::mouseDown (const juce::MouseEvent& e)
{
    const auto rects = getPatRects();
    // Held to the page range, as a restored state may hold any number.
    const int page = juce::jlimit (0, Options::numPaintPages - 1, audioProcessor.options.paintPage);

    for (size_t i = 0; i < rects.size(); ++i)
    {
        if (! rects[i].contains (e.getPosition()))
            continue;

        const int tool = page * patternsPerPage + (int) i;

        // Only a real change is told to the host.
        if (tool != audioProcessor.options.paintTool)
        {
            audioProcessor.options.paintTool = tool;
            audioProcessor.tellHostStateChanged(); // the state holds the chosen paint pattern
        }

        // in PaintEdit the chosen pattern is shown for editing; otherwise it only becomes the stamp
        if (audioProcessor.windowState.mode() == UIMode::PaintEdit)
        {
            audioProcessor.patterns.viewPattern =
                audioProcessor.patterns.paintPatterns[(size_t) audioProcessor.options.paintTool];
            audioProcessor.sendChangeMessage();
        }
    }
}

void PaintToolWidget::paint (juce::Graphics& g)
{
    const auto rects = getPatRects();
    const int page = juce::jlimit (0, Options::numPaintPages - 1, audioProcessor.options.paintPage);
    // In PaintEdit the selected thumbnail is tinted blue instead of the dark fill.
    const bool editing = audioProcessor.windowState.mode() == UIMode::PaintEdit;

    for (size_t i = 0; i < rects.size(); ++i)
    {
        const auto& r = rects[i];
        const int k = page * patternsPerPage + (int) i;
        const bool sel = k == audioProcessor.options.paintTool;
        const auto line = sel ? juce::Colours::white : globals::COLOR_GREY;

        g.setColour (sel && editing ? juce::Colours::blue.withAlpha ((juce::uint8) 0x0d)
                                    : juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (r);
        g.setColour (line);
        g.drawRect (r, 1);

        Pattern& pat = *audioProcessor.patterns.paintPatterns[(size_t) k];
        // The inner size never goes negative: a slot 8 px wide or less gives iw = 0, and the curve
        // collapses to its start point.
        const int iw = std::max (r.getWidth(), 2 * thumbnailInset) - 2 * thumbnailInset;
        const int ih = std::max (r.getHeight(), 2 * thumbnailInset) - 2 * thumbnailInset;
        const float x0 = (float) (r.getX() + thumbnailInset), y0 = (float) (r.getY() + thumbnailInset);
        juce::Path curve;
        curve.startNewSubPath (x0, y0 + (float) (pat.get_y_at (0.0) * ih));

        // One sample per pixel column, j / iw running 0 to 1: iw = 48 gives 49 samples. The
        // pattern's y is measured down from the inner top.
        for (int j = 0; j <= iw; ++j)
            curve.lineTo (x0 + (float) j, y0 + (float) (pat.get_y_at (iw > 0 ? (double) j / iw : 0.0) * ih));

        g.strokePath (curve, juce::PathStrokeType (1.0f));
    }

    g.setColour (globals::COLOR_ACTIVE);
    // The buttons are transparent, so their arrows are drawn here at their centres: next points
    // right, prev points left.
    const auto n = nextButton.getBounds().getCentre().toFloat();
    const auto p = prevButton.getBounds().getCentre().toFloat();
    juce::Path arrows;
    arrows.addTriangle (n.x - arrowHalf, n.y - arrowHalf, n.x - arrowHalf, n.y + arrowHalf, n.x + arrowHalf, n.y);
    arrows.addTriangle (p.x - arrowHalf, p.y, p.x + arrowHalf, p.y - arrowHalf, p.x + arrowHalf, p.y + arrowHalf);
    g.fillPath (arrows);
}

void PaintToolWidget::resized()
{
    auto area = getLocalBounds();

    const auto edit = area.removeFromLeft (editWidth);
    // The Edit button keeps its column width but is editHeight tall and centred vertically.
    editButton.setBounds (edit.withY (getHeight() / 2 - editHeight / 2).withHeight (editHeight));
    area.removeFromLeft (gap);

    const auto pager = area.removeFromLeft (pagerWidth);
    // Prev at 2 px in, a 1 px gap, then next: 2+20+1+20 = 43 of the pager's 45 pixels.
    auto arrows = pager.reduced (arrowInset).withHeight (arrowSize);
    prevButton.setBounds (arrows.removeFromLeft (arrowSize));
    arrows.removeFromLeft (arrowGap);
    nextButton.setBounds (arrows.removeFromLeft (arrowSize));
    // The page numbers sit 1 px below the arrows' row.
    pageLabel.setBounds (pager.withY (arrows.getBottom() + arrowGap).withHeight (pageHeight));
}

// The strip's own controls show and hide with it.
void PaintToolWidget::visibilityChanged()
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &editButton, &nextButton, &prevButton, &pageLabel })
        c->setVisible (isVisible());
}

void PaintToolWidget::showEditing (bool editing)
{
    editButton.setToggleState (editing, juce::dontSendNotification);
}

// The numbers of the page's first and last paint pattern: 1-8 for page 0.
void PaintToolWidget::showPage (int page)
{
    // Page 2 gives "17-24".
    const int first = page * patternsPerPage + 1;
    pageLabel.setText (juce::String (first) + "-" + juce::String (first + patternsPerPage - 1), juce::dontSendNotification);
}

void PaintToolWidget::timerCallback()
{
    const auto rects = getPatRects();
    // One remembered key per slot; the vector follows the slot count.
    drawnThumbnails.resize (rects.size());
    juce::RectangleList<int> stale;

    for (size_t i = 0; i < rects.size(); ++i)
    {
        auto key = thumbnailKey ((int) i);

        if (key != drawnThumbnails[i])
        {
            drawnThumbnails[i] = std::move (key);
            stale.add (rects[i]);
        }
    }

    // the window system is asked whether the strip can be seen only when it must
    if (stale.isEmpty() && ! wholeStripStale)
        return;

    // The slot keys were already updated above, so without marking the whole strip stale here,
    // changes made while unseen would never be painted.
    if (! isOnScreen (*this))
    {
        wholeStripStale = true;
        return;
    }

    // The flag is cleared as it is read, so the full repaint happens once.
    if (std::exchange (wholeStripStale, false))
    {
        repaint();
        return;
    }

    for (const auto& r : stale)
        repaint (r);
}

// What a thumbnail is drawn from.
SceneKey PaintToolWidget::thumbnailKey (int slot) const
{
    // Held to the page range the same way as in paint, so each key names the same pattern that
    // paint draws.
    const int page = juce::jlimit (0, Options::numPaintPages - 1, audioProcessor.options.paintPage);
    const int k = page * patternsPerPage + slot;
    Pattern& pat = *audioProcessor.patterns.paintPatterns[(size_t) k];
    const auto t = pat.readTensions();
    const auto points = pat.getPoints();

    const bool selected = k == audioProcessor.options.paintTool;
    const bool edited = selected && audioProcessor.windowState.mode() == UIMode::PaintEdit;

    SceneKey key;
    // The pattern's address makes a slot count as changed when a page turn puts another pattern in
    // it; selected and edited capture the outline and fill changes.
    key << &pat << selected << edited << t.tension << t.tensionAtk << t.tensionRel << t.dualTension << points.size();

    for (const auto& p : points)
        key << p.x << p.y << p.tension << p.type;

    return key;
}

void PaintToolWidget::onPaintEditButton()
{
    const auto mode = audioProcessor.windowState.mode();
    auto back = audioProcessor.windowState.previousMode();

    // PaintEdit entered twice in a row remembers PaintEdit as the mode before it:
    // leave to Paint then, or the button could never leave
    if (back == UIMode::PaintEdit)
        back = UIMode::Paint;

    // Toggles: out of PaintEdit back to the remembered mode, into PaintEdit from any other.
    audioProcessor.setUIMode (mode == UIMode::PaintEdit ? back : UIMode::PaintEdit);
}

void PaintToolWidget::onPrevPageButton()
{
    const int page = juce::jlimit (0, Options::numPaintPages - 1, audioProcessor.options.paintPage);
    // Wraps: prev from page 0 goes to the last page.
    audioProcessor.options.paintPage = page == 0 ? Options::numPaintPages - 1 : page - 1;
    sendPageChangeAsync();
}

void PaintToolWidget::onNextPageButton()
{
    const int page = juce::jlimit (0, Options::numPaintPages - 1, audioProcessor.options.paintPage);
    // Wraps: next from the last page goes to page 0.
    audioProcessor.options.paintPage = page == Options::numPaintPages - 1 ? 0 : page + 1;
    sendPageChangeAsync();
}

// A new page: the host hears of it at once, as the state holds the page; the
// editor's re-layout then writes the page's label.
void PaintToolWidget::sendPageChangeAsync()
{
    audioProcessor.tellHostStateChanged();

    // The SafePointer makes the posted call do nothing if the widget is deleted before the message
    // loop runs it.
    juce::Component::SafePointer<PaintToolWidget> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->audioProcessor.sendChangeMessage();
        });
}
