/*
 * Builds and drives the sequencer's tool bar. The constructor creates every control and wires each
 * click to a handler, resized() lays the controls out in two rows, and paint() draws the icons
 * under the invisible shape, random and link buttons. The handlers change the processor's
 * sequencer (edit mode, selected shape, cells and their undo steps) and then call
 * updateButtonsState(), so the toggle lights and the mode-coloured controls follow the edit mode.
 * The link flag can also change from outside, so a timer, running only while the strip is on
 * screen, repaints the link icon whenever the flag differs from the value last drawn. Menu and
 * async callbacks hold a SafePointer and do nothing once the widget is gone.
 */
#include "SequencerWidget.h"

#include "PluginProcessor.h"
#include "globals.h"

namespace
{
namespace colours
{
const juce::Colour white { 0xffffffff };
const juce::Colour tension { 0xffff8050 };
const juce::Colour tensionAtk { 0xffffee50 };
const juce::Colour tensionRel { 0xffffb950 };
const juce::Colour flipX { 0xff00ffff };
const juce::Colour skew { 0xffffb950 };
const juce::Colour sliderBackground { 0xff2d2d2d };
} // namespace colours

// Two rows: the edit modes in two columns on the left, then the shapes over
// the random tools; on the right the apply group over the clear button.
constexpr int toolWidth = 60;
constexpr int rowHeight = 25;
constexpr int gap = 10;       // between the rows and between the columns
constexpr int shapesGap = 25; // before the shapes
constexpr int iconSize = 25;
constexpr int randomRangeWidth = 3 * iconSize; // under the last three shapes
constexpr int stepWidth = 50;
// Interval of the timer that compares the link flag with the drawn icon; it runs only while
// onScreen reports the strip as seen.
constexpr int linkWatchMs = 50;

// Both the off and on backgrounds and the off text take the colour; only a toggled-on button's
// text switches to the background colour.
void setButtonColours (juce::TextButton& button, juce::Colour colour)
{
    button.setColour (juce::TextButton::buttonColourId, colour);
    button.setColour (juce::TextButton::buttonOnColourId, colour);
    button.setColour (juce::TextButton::textColourOffId, colour);
    button.setColour (juce::TextButton::textColourOnId, globals::COLOR_BG);
}

// Gives a square of side diameter centred on centre, which fillEllipse turns into a circle; for
// example, centre (10, 10) and diameter 6 give the rectangle (7, 7, 6, 6).
juce::Rectangle<float> circle (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}
} // namespace

// The onScreen watch starts the link timer when the strip becomes visible and stops it when it is
// hidden, so no polling happens off screen.
SequencerWidget::SequencerWidget (KOLVEXAudioProcessor& p)
    : audioProcessor (p),
      onScreen (*this, [this] (bool seen) { seen ? startTimer (linkWatchMs) : stopTimer(); })
{
    addEditModeButton (flipXModeButton, "FlipX", SeqEditMode::FlipX);
    // The Paint button selects EditMax, the same mode a shape click switches to.
    addEditModeButton (paintModeButton, "Paint", SeqEditMode::EditMax);
    addEditModeButton (skewModeButton, "Skew", SeqEditMode::Skew);
    addEditModeButton (tensionModeButton, "Ten", SeqEditMode::Tension);

    addShapeButton (emptyShapeButton, CellShape::Empty);
    addShapeButton (flatShapeButton, CellShape::Flat);
    addShapeButton (startPointShapeButton, CellShape::StartPoint);
    addShapeButton (endPointShapeButton, CellShape::EndPoint);
    addShapeButton (paintPatternShapeButton, CellShape::PaintPattern);

    // These buttons are transparent. Their die and dots icons come from paintRandomIcons, in the
    // current edit mode's colour.
    addTransparentButton (randomButton, [this] { onRandomButton(); });
    addTransparentButton (randomMenuButton, [this] { onRandomMenuButton(); });

    addAndMakeVisible (randomRangeSlider);
    randomRangeSlider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    randomRangeSlider.setRange (0.0, 1.0);
    // The initial range matches the randomMin and randomMax defaults of 0 and 1. No notification
    // is sent, so onRandomRangeChange is not run during construction.
    randomRangeSlider.setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);
    randomRangeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    randomRangeSlider.setVelocityModeParameters (1.0, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    randomRangeSlider.setTooltip ("Random min and max values");
    randomRangeSlider.onValueChange = [this] { onRandomRangeChange(); };

    const auto addTextButton = [this] (juce::TextButton& button, const juce::String& text, std::function<void()> onClick)
    {
        addAndMakeVisible (button);
        button.setButtonText (text);
        button.setComponentID ("button");
        button.onClick = std::move (onClick);
    };

    addTextButton (clearButton, "Clear", [this] { onClearButton(); });
    addTextButton (resetButton, "Reset", [this] { onResetButton(); });
    addTextButton (applyButton, "Apply", [this] { onApplySequencer(); });

    addTransparentButton (linkButton, [this] { onLinkButton(); });
    linkButton.setTooltip ("Link sequencer step size and grid size");

    stepSelector = std::make_unique<GridSelector> (audioProcessor, true);
    stepSelector->setTooltip ("Shift + Wheel on view to change step size");
    addAndMakeVisible (*stepSelector);

    // Lights the tool that matches the sequencer's stored mode, which may already differ from
    // EditAuto when the strip is rebuilt.
    updateButtonsState();
}

SequencerWidget::~SequencerWidget()
{
    // Stops the link watch before the widget's members are destroyed.
    stopTimer();
}

void SequencerWidget::timerCallback()
{
    // drawnLink is written only by a paint that covered the link button, and it starts at -1. A
    // changed flag, or one never drawn, therefore repaints just the button's rectangle.
    if (audioProcessor.options.linkSeqToGrid != drawnLink)
        repaint (linkButton.getBounds());
}

void SequencerWidget::addEditModeButton (juce::TextButton& button, const juce::String& text, SeqEditMode mode)
{
    addAndMakeVisible (button);
    button.setButtonText (text);
    button.setComponentID ("button");
    setButtonColours (button, getEditModeColour (mode));
    // The lambda captures the mode by value, so each button toggles its own mode.
    button.onClick = [this, mode] { onEditModeButton (mode); };
}

void SequencerWidget::addShapeButton (juce::TextButton& button, CellShape shape)
{
    addTransparentButton (button, [this, shape] { onShapeButton (shape); });
}

// The button only takes the clicks; paint() draws its icon underneath.
void SequencerWidget::addTransparentButton (juce::TextButton& button, std::function<void()> onClick)
{
    addAndMakeVisible (button);
    button.setAlpha (0.0f);
    button.onClick = std::move (onClick);
}

juce::Colour SequencerWidget::getEditModeColour (SeqEditMode mode)
{
    // EditAuto, EditMin and EditMax fall out of the switch and share white. That is why the Paint
    // button and the Clear button are white in those modes.
    switch (mode)
    {
        case SeqEditMode::Tension: return colours::tension;
        case SeqEditMode::TensionAtk: return colours::tensionAtk;
        case SeqEditMode::TensionRel: return colours::tensionRel;
        case SeqEditMode::FlipX: return colours::flipX;
        case SeqEditMode::Skew: return colours::skew;
        case SeqEditMode::EditAuto:
        case SeqEditMode::EditMin:
        case SeqEditMode::EditMax: break;
    }

    return colours::white;
}

void SequencerWidget::updateButtonsState()
{
    // Only four modes have a button. EditAuto, EditMin, TensionAtk and TensionRel leave all four
    // unlit.
    const auto mode = audioProcessor.sequencer->editMode;

    paintModeButton.setToggleState (mode == SeqEditMode::EditMax, juce::dontSendNotification);
    skewModeButton.setToggleState (mode == SeqEditMode::Skew, juce::dontSendNotification);
    flipXModeButton.setToggleState (mode == SeqEditMode::FlipX, juce::dontSendNotification);
    tensionModeButton.setToggleState (mode == SeqEditMode::Tension, juce::dontSendNotification);

    randomButton.setColour (juce::TextButton::buttonColourId, getEditModeColour (mode));
    randomRangeSlider.setColour (juce::Slider::backgroundColourId, colours::sliderBackground);
    randomRangeSlider.setColour (juce::Slider::trackColourId, globals::COLOR_ACTIVE_MID);
    randomRangeSlider.setColour (juce::Slider::thumbColourId, globals::COLOR_ACTIVE);
    setButtonColours (clearButton, getEditModeColour (mode));

    // Repaints the whole strip because the shape, die and link icons read the sequencer state in
    // paint().
    repaint();
}

void SequencerWidget::resized()
{
    // For example, the left side of row one runs: FlipX 0..60, gap, Paint 70..130, a 25 px gap,
    // then five shapes from 155 to 280. Row two mirrors this, with Skew 0..60 and Ten 70..130,
    // then the die at 155..180, the menu dots at 180..205 and the slider at 205..280.
    auto area = getLocalBounds();
    auto first = area.removeFromTop (rowHeight);
    area.removeFromTop (gap);
    auto second = area.removeFromTop (rowHeight);

    // Removes the same width from both rows so their columns stay aligned.
    const auto skip = [&first, &second] (int width)
    {
        first.removeFromLeft (width);
        second.removeFromLeft (width);
    };

    flipXModeButton.setBounds (first.removeFromLeft (toolWidth));
    skewModeButton.setBounds (second.removeFromLeft (toolWidth));
    skip (gap);
    paintModeButton.setBounds (first.removeFromLeft (toolWidth));
    tensionModeButton.setBounds (second.removeFromLeft (toolWidth));
    skip (shapesGap);

    for (auto* shape :
         { &emptyShapeButton, &flatShapeButton, &startPointShapeButton, &endPointShapeButton, &paintPatternShapeButton })
        shape->setBounds (first.removeFromLeft (iconSize));

    randomButton.setBounds (second.removeFromLeft (iconSize));
    randomMenuButton.setBounds (second.removeFromLeft (iconSize));
    randomRangeSlider.setBounds (second.removeFromLeft (randomRangeWidth));

    // The right group is cut from the right edge so it stays against it at any width. Clear then
    // lands in row two under Reset.
    resetButton.setBounds (first.removeFromRight (toolWidth));
    first.removeFromRight (gap);
    applyButton.setBounds (first.removeFromRight (toolWidth));
    first.removeFromRight (gap);
    stepSelector->setBounds (first.removeFromRight (stepWidth));
    first.removeFromRight (gap);
    linkButton.setBounds (first.removeFromRight (iconSize));

    clearButton.setBounds (second.removeFromRight (toolWidth));
}

//==============================================================================
// Click handlers

void SequencerWidget::onEditModeButton (SeqEditMode mode)
{
    auto& seq = *audioProcessor.sequencer;
    // Clicking the lit mode's button returns to EditAuto; clicking any other button selects its
    // mode. For example, with Skew lit, a Skew click gives EditAuto and a Ten click gives Tension.
    seq.editMode = seq.editMode == mode ? SeqEditMode::EditAuto : mode;
    updateButtonsState();
}

void SequencerWidget::onShapeButton (CellShape shape)
{
    auto& seq = *audioProcessor.sequencer;
    seq.selectedShape = shape;
    // The window follows the shape only for PaintPattern, and every other shape turns following
    // off.
    audioProcessor.windowState.followShape (shape == CellShape::PaintPattern);
    // A shape click always switches to EditMax, so the next press in the view paints the chosen
    // shape.
    seq.editMode = SeqEditMode::EditMax;
    updateButtonsState();
    audioProcessor.sendChangeMessage();
}

void SequencerWidget::onRandomButton()
{
    auto& seq = *audioProcessor.sequencer;
    // The cells are copied before randomize changes them, so the undo step holds their previous
    // state.
    const auto snapshot = seq.cells;
    seq.randomize (seq.editMode, randomMin, randomMax);
    seq.createUndo (snapshot);
}

juce::PopupMenu SequencerWidget::createRandomMenu()
{
    juce::PopupMenu menu;
    // Id 1 is the only item; onRandomMenuResult checks for it, and a dismissed menu returns 0.
    menu.addItem (1, "Random All");
    return menu;
}

void SequencerWidget::onRandomMenuButton()
{
    // The menu is anchored to a 1x1 area at the button's top-right corner in screen coordinates.
    const auto corner = randomMenuButton.getScreenBounds().getTopRight();
    const auto options =
        juce::PopupMenu::Options().withTargetComponent (randomMenuButton).withTargetScreenArea ({ corner.x, corner.y, 1, 1 });

    createRandomMenu().showMenuAsync (options, randomMenuCallback());
}

// The menu closes later, maybe after the widget is gone.
std::function<void (int)> SequencerWidget::randomMenuCallback()
{
    return [safeThis = juce::Component::SafePointer<SequencerWidget> (this)] (int id)
    {
        if (safeThis != nullptr)
            safeThis->onRandomMenuResult (id);
    };
}

void SequencerWidget::onRandomMenuResult (int id)
{
    // Any id other than 1, including 0 from a dismissed menu, does nothing.
    if (id == 1)
        audioProcessor.sequencer->randomizeAll (randomMin, randomMax);
}

void SequencerWidget::onRandomRangeChange()
{
    randomMin = randomRangeSlider.getMinValue();
    randomMax = randomRangeSlider.getMaxValue();

    // If a drag leaves the lower thumb above the upper one, both values drop to the upper one. The
    // notification that follows then finds them equal and stops here.
    if (randomMin > randomMax)
    {
        randomMin = randomMax;
        randomRangeSlider.setMinAndMaxValues (randomMax, randomMax);
    }
}

void SequencerWidget::onClearButton()
{
    auto& seq = *audioProcessor.sequencer;
    seq.clear (seq.editMode);
}

void SequencerWidget::onResetButton()
{
    auto& seq = *audioProcessor.sequencer;
    const auto snapshot = seq.cells;
    seq.cells.clear();
    seq.createUndo (snapshot);
    seq.build();
    seq.editMode = SeqEditMode::EditMax;
    updateButtonsState();
}

// The user's own points become an undo step of the pattern and the built points
// its own ones, which the close on leaving the Seq mode then leaves in place.
// Once a pattern switch has closed the sequencer, its own points went back to
// the pattern it was opened on: nothing is exchanged or recorded then.
void SequencerWidget::onApplySequencer()
{
    auto& seq = *audioProcessor.sequencer;

    Pattern& shown = *audioProcessor.patterns.viewPattern.load();

    if (seq.isOpen && seq.patternIdx == shown.index)
    {
        // The undo step is made from the shown pattern and the result of applyBuild; the processor
        // then records it.
        Pattern::UndoStep step (shown, seq.applyBuild());
        audioProcessor.createUndoPointFromSnapshot (step);
    }

    // The mode always flips: Apply leaves Seq for Normal, and from any other mode it opens Seq.
    audioProcessor.setUIMode (audioProcessor.windowState.mode() == UIMode::Seq ? UIMode::Normal : UIMode::Seq);
}

void SequencerWidget::onLinkButton()
{
    audioProcessor.options.toggleLinkSeqToGrid();
    audioProcessor.tellHostStateChanged();

    // Only a flag of exactly 1 copies the grid size into the step size, while paintLinkIcon draws
    // any non-zero value as linked.
    if (audioProcessor.options.linkSeqToGrid == 1)
    {
        // The copy is deferred to a later message-loop pass, and it is skipped if the widget has
        // been deleted by then.
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<SequencerWidget> (this)]
            {
                if (safeThis != nullptr)
                    safeThis->linkGridAsync();
            });
    }

    updateButtonsState();
}

// The step size takes the grid size, the way a control would set it.
void SequencerWidget::linkGridAsync()
{
    auto* step = audioProcessor.params.getParameter (ParamId::seqstep);
    // The grid's normalised value is copied unchanged into the step parameter. The explicit
    // notification then reaches the listeners a control would reach.
    const float value = audioProcessor.params.getParameter (ParamId::grid)->getValue();
    step->setValue (value);
    step->sendValueChangedMessageToListeners (value);
}

//==============================================================================
// Drawing

void SequencerWidget::paint (juce::Graphics& g)
{
    paintShapeIcons (g);
    paintRandomIcons (g);
    paintLinkIcon (g);
}

void SequencerWidget::paintShapeIcons (juce::Graphics& g)
{
    // The selected shape's icon is drawn in the active colour and every other icon in grey.
    const auto selected = audioProcessor.sequencer->selectedShape;
    const auto colourFor = [selected] (CellShape shape)
    { return shape == selected ? globals::COLOR_ACTIVE : globals::COLOR_GREY; };
    const juce::PathStrokeType stroke (1.0f);

    {
        const auto b = emptyShapeButton.getBounds().toFloat();
        // The cross is inset 6 px on each side, and its width and height are clamped at zero for a
        // small button. A 25 x 25 button gives a 13 x 13 cross.
        const float w = std::max (b.getWidth() - 12.0f, 0.0f);
        const float h = std::max (b.getHeight() - 12.0f, 0.0f);
        juce::Path cross;
        cross.startNewSubPath (b.getX() + 6, b.getY() + 6 + h);
        cross.lineTo (b.getX() + 6 + w, b.getY() + 6);
        cross.startNewSubPath (b.getX() + 6, b.getY() + 6);
        cross.lineTo (b.getX() + 6 + w, b.getY() + 6 + h);
        g.setColour (colourFor (CellShape::Empty));
        g.strokePath (cross, stroke);
    }

    // These three icons share one line at mid-height, inset 5 px. For a 25 px button at y = 0, m =
    // 5 + 15 / 2 = 12.5. StartPoint adds a dot at the left end, EndPoint at the right end, and
    // Flat adds none.
    for (auto [button, shape] :
         { std::pair (&startPointShapeButton, CellShape::StartPoint), std::pair (&endPointShapeButton, CellShape::EndPoint),
           std::pair (&flatShapeButton, CellShape::Flat) })
    {
        const auto b = button->getBounds().toFloat();
        const float m = b.getY() + 5 + std::max (b.getHeight() - 10.0f, 0.0f) / 2;
        const juce::Point<float> from { b.getX() + 5, m };
        const juce::Point<float> to { b.getX() + 5 + std::max (b.getWidth() - 10.0f, 0.0f), m };
        juce::Path line;
        line.startNewSubPath (from);
        line.lineTo (to);
        g.setColour (colourFor (shape));
        g.strokePath (line, stroke);

        if (shape == CellShape::StartPoint)
            g.fillEllipse (circle (from, 6.0f));
        else if (shape == CellShape::EndPoint)
            g.fillEllipse (circle (to, 6.0f));
    }

    {
        const auto b = paintPatternShapeButton.getBounds().toFloat();
        // The roller icon is inset 3 px, with c as its centre. The handle runs down from c, and a
        // frame runs up-left to the top roller. The min and max calls keep sizes at zero or above
        // on small buttons.
        const juce::Point<float> o { b.getX() + 3, b.getY() + 3 };
        const juce::Point<float> e { o.x + std::max (b.getWidth() - 6.0f, 0.0f), o.y + std::max (b.getHeight() - 6.0f, 0.0f) };
        const auto c = (o + e) / 2.0f;
        juce::Path roller;
        roller.startNewSubPath (c);
        roller.lineTo (c.x, c.y + 4);
        roller.startNewSubPath (c);
        roller.lineTo (o.x, o.y + 8);
        roller.lineTo (o.x, o.y + 2);
        roller.lineTo (o.x + 4, o.y + 2);
        g.setColour (colourFor (CellShape::PaintPattern));
        g.strokePath (roller, stroke);
        g.fillRoundedRectangle (c.x - 2, std::min (e.y, c.y + 2), 4, std::max (e.y - c.y - 2, 0.0f), 1.0f);
        g.fillRoundedRectangle (std::min (e.x - 2, o.x + 4), o.y, std::max (e.x - 2 - (o.x + 4), 0.0f), 4, 1.0f);
    }
}

void SequencerWidget::paintRandomIcons (juce::Graphics& g)
{
    const auto colour = getEditModeColour (audioProcessor.sequencer->editMode);

    const auto die = randomButton.getBounds().toFloat();
    // The die body is inset 2 px. Its size is clamped so a button under 4 px gives zero rather
    // than a negative size.
    const juce::Rectangle<float> body (die.getX() + 2, die.getY() + 2, std::max (die.getWidth(), 4.0f) - 4,
                                       std::max (die.getHeight(), 4.0f) - 4);
    g.setColour (colour);
    g.fillRoundedRectangle (body, 3.0f);

    const auto centre = body.getCentre();
    g.setColour (globals::COLOR_BG);

    // Five pips in the background colour, at the centre and 6 px diagonally out to each corner.
    for (const auto offset : { juce::Point<float> (0, 0), { -6, -6 }, { 6, -6 }, { -6, 6 }, { 6, 6 } })
        g.fillEllipse (circle (centre + offset, 6.0f));

    const auto dots = randomMenuButton.getBounds().toFloat().getCentre();
    g.setColour (colour);

    // Three dots 6 px apart on the menu button's centre line.
    for (const float dy : { -6.0f, 0.0f, 6.0f })
        g.fillEllipse (circle (dots.translated (0, dy), 4.0f));
}

// Two links of a chain, from upper left to lower right; filled while linked.
void SequencerWidget::paintLinkIcon (juce::Graphics& g)
{
    const auto area = linkButton.getBounds().toFloat();
    const auto c = area.getCentre();
    const int link = audioProcessor.options.linkSeqToGrid;
    const bool linked = link != 0;

    // a paint of another part of the strip leaves the icon's pixels as they were
    if (g.clipRegionIntersects (linkButton.getBounds()))
        drawnLink = link;

    if (linked)
    {
        g.setColour (globals::COLOR_ACTIVE);
        g.fillRoundedRectangle (area, 3.0f);
    }

    juce::Path chain;
    chain.addRoundedRectangle (c.x - 10, c.y - 2.5f, 10, 5, 2.0f);
    chain.addRoundedRectangle (c.x, c.y - 2.5f, 10, 5, 2.0f);
    // Turns the two side-by-side rounded links by a quarter turn of pi (45 degrees) about the
    // icon's centre.
    chain.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4, c.x, c.y));

    // While linked, the chain is drawn in the background colour over the filled square; otherwise
    // it is drawn in the active colour on the bare strip.
    g.setColour (linked ? globals::COLOR_BG : globals::COLOR_ACTIVE);
    g.strokePath (chain, juce::PathStrokeType (2.0f));
}
