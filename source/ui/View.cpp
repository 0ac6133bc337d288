#include "View.h"

#include "GridSnap.h"
#include "OnScreen.h"
#include "PluginProcessor.h"
#include "SmallShapes.h"
#include "globals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

namespace
{
const juce::Colour colourPlayheadLine = globals::COLOR_PLAY.withAlpha ((juce::uint8) 0x80);

constexpr int menuClickDistance = 3;
constexpr int timerMs = 16;
// Pixels of geometry a layer builds past the columns it paints, so that the
// strokes and smoothed edges of what lies just outside reach into them as in a
// full paint.
constexpr int spanMargin = 4;
// Pixels of a pass's bounding box that may lie outside the areas it paints.
constexpr juce::int64 mergeSlack = 4096;
// Columns a pass is drawn past its edges on either side, in the canvas only (see
// View::paintThroughCanvas).
constexpr int runPad = 8;
// The side of the squares in which a clip the View did not ask for is looked for.
constexpr int probeTile = 16;
// Passes a paint is cut into at most.
constexpr int maxPasses = 32;

int roundHalfEven (double v)
{
    return (int) std::nearbyint (v);
}

juce::Colour withAlphaByte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

// Grid lines on coarser subdivisions are brighter: k / log2(N), k being how
// many low bits of (i | N) are zero.
float gridWeight (int i, int n)
{
    if (i == 0 || i == n)
        return 1.0f;

    const int levels = (int) std::log2 ((double) n);
    int k = 0;

    while (k < levels && ((i | n) & (1 << k)) == 0)
        ++k;

    return levels > 0 ? (float) k / (float) levels : 0.0f;
}

int gridAlphaByte (float weight)
{
    const float a = 0.02f + 0.23f * weight;

    if (a <= 0.0f)
        return 0;

    return a >= 1.0f ? 255 : roundHalfEven (a * 255.0f);
}

// The columns a layer given `columns` builds its geometry for, in View x.
juce::Range<double> reach (juce::Range<int> columns)
{
    return { (double) (columns.getStart() - spanMargin), (double) (columns.getEnd() + spanMargin) };
}

// The columns over the rows from top to bottom, with a margin of rows.
juce::Rectangle<int> columnsBox (juce::Range<double> columns, double top, double bottom)
{
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (columns.getStart()), (int) std::floor (top) - 2,
                                                     (int) std::ceil (columns.getEnd()), (int) std::ceil (bottom) + 2);
}

// Reduces the clip to the columns over the rows from top to bottom. A shape drawn
// whole in there is worked on by the renderer in those rows only, and each of
// them comes out as in a full paint, which cutting the shape itself down to the
// columns would not give.
void clipToColumns (juce::Graphics& g, juce::Range<double> columns, double top, double bottom)
{
    g.reduceClipRegion (columnsBox (columns, top, bottom));
}

// A 1 px line, over the rows where it crosses the columns.
void drawLineWithin (juce::Graphics& g, juce::Line<float> line, juce::Range<double> columns)
{
    auto a = line.getStart().toDouble();
    auto b = line.getEnd().toDouble();

    if (a.x > b.x)
        std::swap (a, b);

    if (b.x < columns.getStart() || a.x > columns.getEnd())
        return;

    double top = std::min (a.y, b.y), bottom = std::max (a.y, b.y);

    if (const double dx = b.x - a.x; dx > 0.0)
    {
        const auto yAt = [&] (double x) { return a.y + (juce::jlimit (a.x, b.x, x) - a.x) / dx * (b.y - a.y); };
        std::tie (top, bottom) = std::minmax (yAt (columns.getStart()), yAt (columns.getEnd()));
    }

    // most lines of the texture pass a narrow clip by
    if (! g.clipRegionIntersects (columnsBox (columns, top, bottom)))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    clipToColumns (g, columns, top, bottom);
    g.drawLine (line);
}
} // namespace

View::View (KOLVEXAudioProcessor& p)
    : audioProcessor (p),
      multiselect (p, mapping),
      stampTool (p, mapping),
      sequencerTool (p, mapping),
      onScreen (*this,
                [this] (bool seen)
                {
                    if (seen)
                    {
                        startTimer (timerMs);
                        return;
                    }

                    stopTimer();
                    wholePictureStale = true; // what is seen again is painted whole
                })
{
    setWantsKeyboardFocus (true);
}

View::~View()
{
    stopTimer();
}

//==============================================================================
// State shared with the processor

Pattern& View::shownPattern() const
{
    return *audioProcessor.patterns.viewPattern.load();
}

int View::mode() const
{
    return (int) audioProcessor.windowState.mode();
}

const View::ModeSetup& View::modeSetup() const
{
    return modeSetups[(size_t) juce::jlimit (0, (int) modeSetups.size() - 1, mode())];
}

bool View::ignoringInput() const
{
    return ! isEnabled() || patternVersion != shownPattern().versionID;
}

juce::Point<double> View::snapToGrid (juce::Point<double> position) const
{
    return GridSnap::snap (position, mapping.bounds(), audioProcessor.getCurrentGrid());
}

void View::resized()
{
    mapping.setBounds ({ 15, 25, getWidth() - 30, getHeight() - 40 });
    reportViewWidthAsync();
    multiselect.recalcSelectionArea();
}

// The engine writes one display column per pixel of the drawing window.
void View::reportViewWidthAsync()
{
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<View> (this)]
        {
            if (safe != nullptr)
                safe->audioProcessor.engine.displayWidth = safe->mapping.bounds().getWidth();
        });
}

void View::timerCallback()
{
    const auto& pattern = shownPattern();
    const int uiMode = mode();

    if (patternVersion != pattern.versionID || uiMode != lastUIMode)
        resyncWithPattern (uiMode != lastUIMode);

    const bool switchQueued = audioProcessor.patterns.queuedPattern.load() != 0;
    const float wantedAlpha = switchQueued ? 0.5f : 1.0f;

    if (std::abs (getAlpha() - wantedAlpha) > 0.01f) // the alpha is held as a byte
        setAlpha (wantedAlpha);

    setEnabled (! switchQueued); // a no-op unless it changes
    lastUIMode = uiMode;

    refreshPicture();
}

// Repaints what the audio thread and every other change made stale since the
// last tick or paint. Unseen, the View paints nothing, though it still takes the
// frame and the scene (so a snapshot shows the present), and all of its picture
// is stale once it is seen again. Only then is the window system asked whether
// it can be seen: a View with nothing to repaint costs no more than the takes.
void View::refreshPicture()
{
    const auto& m = modeSetup();
    auto stale = picture.takeFrame (audioProcessor, mapping, m.showsWaves, m.showsCursor);
    stale.add (picture.takeScene (currentScene(), mapping, getLocalBounds()));

    if (stale.isEmpty() && ! wholePictureStale)
        return;

    if (! isOnScreen (*this))
    {
        wholePictureStale = true;
        return;
    }

    if (std::exchange (wholePictureStale, false))
    {
        asked.add (getLocalBounds());
        repaint();
        return;
    }

    repaintStale (stale);
}

// Areas that cover the whole View are asked for as one: the window would paint
// them in a clip cut into those pieces, and a full paint must see one rectangle,
// or the renderer's edges at the cuts would show (see paintThroughCanvas).
void View::repaintStale (const juce::RectangleList<int>& stale)
{
    if (stale.containsRectangle (getLocalBounds()))
    {
        asked.add (getLocalBounds());
        repaint();
        return;
    }

    for (const auto& area : stale)
    {
        asked.add (area);
        repaint (area);
    }
}

// After the shown pattern was replaced as a whole (or the mode changed) every
// index and gesture of the old one is dropped.
void View::resyncWithPattern (bool modeChanged)
{
    if (modeChanged)
        multiselect.clearSelection();

    selectionStart = { -1, -1 };
    multiselect.hoverHandle = -1;

    for (ViewTool* t : std::initializer_list<ViewTool*> { &pointTool, &stampTool, &sequencerTool })
        t->resync();

    multiselect.recalcSelectionArea();
    patternVersion = shownPattern().versionID;
}

//==============================================================================
// Snapping

bool View::isSnapping (const juce::MouseEvent& e)
{
    return GridSnap::isSnapping (audioProcessor, e.mods);
}

//==============================================================================
// Mouse: past the guard, every event goes to the mode's tool

void View::mouseMove (const juce::MouseEvent& e)
{
    auto& t = tool();
    t.dropHover();

    if (ignoringInput())
        return;

    t.mouseMove (e);
}

void View::mouseExit (const juce::MouseEvent&)
{
    tool().mouseExit();
}

void View::mouseDown (const juce::MouseEvent& e)
{
    if (ignoringInput())
        return;

    auto& t = tool();

    if (t.editsShownPoints())
        snapshot.emplace (shownPattern());

    t.mouseDown (e);
}

void View::mouseDrag (const juce::MouseEvent& e)
{
    if (ignoringInput())
        return;

    tool().mouseDrag (e);
}

// A gesture on the points ends in one undo step; a right click the tool leaves,
// released where it was pressed, opens the background menu.
void View::mouseUp (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor());
    e.source.enableUnboundedMouseMovement (false);

    if (ignoringInput())
        return;

    auto& t = tool();

    if (! t.editsShownPoints())
    {
        t.mouseUp (e);
        return;
    }

    if (e.mods.isRightButtonDown() && ! t.ownsRightClick())
    {
        const auto moved = e.getPosition() - e.getMouseDownPosition();

        if (std::abs (moved.x) <= menuClickDistance && std::abs (moved.y) <= menuClickDistance)
            showContextMenu (e);
    }
    else
    {
        t.mouseUp (e);
    }

    recordUndoPoint();
    selectionStart = { -1, -1 };
    t.endGesture();
}

// One undo step per gesture, from the points as they were at mouse-down; none
// when the shown pattern is another one by now.
void View::recordUndoPoint()
{
    if (snapshot && &snapshot->pattern() == &shownPattern())
        audioProcessor.createUndoPointFromSnapshot (*snapshot);

    snapshot.reset();
}

void View::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (ignoringInput())
        return;

    tool().mouseDoubleClick (e);
}

void View::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (ignoringInput())
        return;

    stepWheelParameter (e, wheel);
}

// The wheel steps the grid (or, in the sequencer with Shift or Alt, the step
// size) one entry at a time, never between the straight and the triplet sizes.
void View::stepWheelParameter (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f) // a purely sideways scroll
        return;

    const bool stepSize = tool().wheelStepsStepSize (e.mods);
    const juce::String id = stepSize ? ParamId::seqstep : ParamId::grid;

    if (stepSize && audioProcessor.options.linkSeqToGrid.exchange (0) != 0)
        audioProcessor.tellHostStateChanged(); // the link is no parameter

    const int current = (int) audioProcessor.getParam (id);
    const int next = wheel.deltaY > 0.0f ? current - 1 : current + 1;
    constexpr int lastStraight = 4;

    if ((current == lastStraight && next == lastStraight + 1) || (current == lastStraight + 1 && next == lastStraight))
        return;

    auto* parameter = audioProcessor.params.getParameter (id);
    const float value = parameter->convertTo0to1 ((float) next);
    parameter->beginChangeGesture();
    parameter->setValue (value);
    parameter->sendValueChangedMessageToListeners (value);
    parameter->endChangeGesture();
}

//==============================================================================
// Keys and menus

bool View::keyPressed (const juce::KeyPress& key)
{
    if (ignoringInput() || ! tool().editsShownPoints())
        return false;

    if (key.getKeyCode() != juce::KeyPress::deleteKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (multiselect.isEmpty())
        return false;

    deleteSelection();
    return true;
}

void View::deleteSelection()
{
    Pattern::UndoStep step (shownPattern());
    multiselect.deleteSelectedPoints();
    audioProcessor.createUndoPointFromSnapshot (step);
}

juce::PopupMenu View::createContextMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Select all");
    menu.addItem (2, "Deselect");
    menu.addSeparator();
    menu.addItem (5, "Copy");
    menu.addItem (6, "Paste");
    menu.addItem (3, "Clear");

    if (! multiselect.isEmpty())
        menu.addItem (4, "Delete points");

    return menu;
}

void View::showMenu (juce::PopupMenu menu, std::function<void (int)> handler)
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ mouse.x, mouse.y, 0, 0 }),
                        std::move (handler));
}

void View::showContextMenu (const juce::MouseEvent&)
{
    showMenu (createContextMenu(), contextMenuHandler());
}

std::function<void (int)> View::contextMenuHandler()
{
    return [safe = juce::Component::SafePointer<View> (this)] (int result)
    {
        if (safe != nullptr)
            safe->handleContextMenuResult (result);
    };
}

void View::handleContextMenuResult (int result)
{
    auto& pattern = shownPattern();

    // A whole-pattern edit as one undo step.
    const auto editWithUndo = [&] (auto&& edit)
    {
        Pattern::UndoStep step (pattern);
        edit();
        audioProcessor.createUndoPointFromSnapshot (step);
    };

    switch (result)
    {
        case 1: multiselect.selectAll(); break;

        case 2: multiselect.clearSelection(); break;

        case 5: pattern.copy(); break;

        case 6: editWithUndo ([&] { pattern.paste(); }); break;

        case 3: editWithUndo ([&] { pattern.replacePoints ({}); }); break;

        case 4:
            if (! multiselect.isEmpty())
                deleteSelection();
            break;

        default: break;
    }
}

//==============================================================================
// Drawing

void View::paint (juce::Graphics& g)
{
    // What this View asked to repaint since the last paint; what it asks for now
    // is painted next.
    const auto askedBefore = std::exchange (asked, {});

    // A change since the last tick is drawn in this clip already; elsewhere it is
    // repainted next, so no pixel keeps a scene the View no longer has.
    repaintStale (picture.takeScene (currentScene(), mapping, getLocalBounds()));

    const auto clip = g.getClipBounds().getIntersection (getLocalBounds());
    const bool mouseOver = isMouseOver();
    const auto frame = windowFrame();

    // A whole View, or one painted where the window's own transform does not lead
    // (a snapshot at another scale), is drawn straight in.
    if (! frame || pixelScale (*frame) != g.getInternalContext().getPhysicalPixelScaleFactor())
    {
        paintLayers (g, clip.getHorizontalRange(), mouseOver);
        return;
    }

    const auto areas = clipAreas (g, askedBefore, isWholePixelShift (*frame));

    if (areas.containsRectangle (getLocalBounds()))
    {
        paintLayers (g, getLocalBounds().getHorizontalRange(), mouseOver);
        return;
    }

    paintThroughCanvas (g, areas, mouseOver, *frame);
}

// How this View's pixels map onto its window's, composed as the renderer composes
// it, component by component from the window down: the renderer flattens curves
// and rounds edges by where they lie in the window, so a picture drawn anywhere
// else would come out apart from a full paint. None where the map rotates, or
// where a picture could not be copied back through it exactly.
std::optional<juce::AffineTransform> View::windowFrame() const
{
    std::vector<const juce::Component*> chain;

    for (const juce::Component* c = this; c->getParentComponent() != nullptr; c = c->getParentComponent())
        chain.push_back (c);

    // the window's own scale, which its renderer applies first
    juce::AffineTransform t;

    if (auto* peer = getPeer(); peer != nullptr && peer->getPlatformScaleFactor() != 1.0)
        t = juce::AffineTransform::scale ((float) peer->getPlatformScaleFactor());

    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if ((*it)->isTransformed())
            t = (*it)->getTransform().followedBy (t);

        t = juce::AffineTransform::translation ((float) (*it)->getX(), (float) (*it)->getY()).followedBy (t);
    }

    // a picture drawn through it must come back through its inverse pixel for pixel
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 <= 0.0f || t.mat11 <= 0.0f
        || ! t.inverted().followedBy (t).isOnlyTranslation())
        return std::nullopt;

    return t;
}

// The scale of a frame as the renderer reports it.
float View::pixelScale (const juce::AffineTransform& frame)
{
    return frame.isOnlyTranslation() ? 1.0f : std::sqrt (std::abs (frame.getDeterminant()));
}

bool View::isWholePixelShift (const juce::AffineTransform& frame)
{
    return frame.isOnlyTranslation() && frame.getTranslationX() == std::floor (frame.getTranslationX())
           && frame.getTranslationY() == std::floor (frame.getTranslationY());
}

// The window pixels a View rectangle covers, wholly or in part, as the window
// rounds the areas it repaints.
juce::Rectangle<int> View::inWindow (juce::Rectangle<int> r, const juce::AffineTransform& frame)
{
    return r.toFloat().transformedBy (frame).getSmallestIntegerContainer();
}

// The areas the clip holds: those this View asked for, and squares around
// whatever else the window asks to paint (an expose, a parent's repaint, or a
// second painter of the same areas, such as a snapshot). Under a scale an area
// covers window pixels it reaches only in part, which the clip holds whole: it
// is taken a pixel wider.
juce::RectangleList<int> View::clipAreas (juce::Graphics& g, const juce::RectangleList<int>& askedBefore, bool unscaled) const
{
    const auto bounds = g.getClipBounds().getIntersection (getLocalBounds());
    juce::RectangleList<int> areas;

    for (const auto& r : askedBefore)
        areas.add (unscaled ? r : r.expanded (1));

    areas.clipTo (bounds);

    juce::Graphics::ScopedSaveState saved (g);

    for (const auto& r : areas)
        g.excludeClipRegion (r);

    if (g.isClipEmpty())
        return areas;

    // each row of squares as runs of the squares the clip meets
    const auto rest = g.getClipBounds().getIntersection (getLocalBounds());

    for (int y = rest.getY(); y < rest.getBottom(); y += probeTile)
    {
        const int bottom = std::min (y + probeTile, rest.getBottom());
        int runStart = -1;

        const auto endRun = [&] (int right)
        {
            if (runStart >= 0)
                areas.add (juce::Rectangle<int>::leftTopRightBottom (runStart, y, right, bottom));

            runStart = -1;
        };

        for (int x = rest.getX(); x < rest.getRight(); x += probeTile)
        {
            const int right = std::min (x + probeTile, rest.getRight());

            if (! g.clipRegionIntersects (juce::Rectangle<int>::leftTopRightBottom (x, y, right, bottom)))
                endRun (x);
            else if (runStart < 0)
                runStart = x;
        }

        endRun (rest.getRight());
    }

    return areas;
}

// Each area is drawn into the canvas a few columns wider, and copied from there.
// Drawn straight into a narrow clip, an area's edge columns would come out a
// level off a full paint: JUCE's renderer blends the first pixel of a smoothed
// edge's run apart from the rest, and pulls fills that cross the clip's right
// edge 1/256 px back inside. The canvas holds the View where it lies in its
// window, and draws through the same transform as the window does, since the
// renderer flattens curves and rounds edges by where they lie. Each pass draws
// one rectangle, as a full paint does: under a scale the renderer fills a
// fractional rectangle apart in a clip one pixel high, so the way a clip region
// is cut into rectangles would show. Paths are built for a pass's columns only:
// paths over the whole width would cost nearly as much as a full paint, however
// narrow the areas.
//
// Rows the layers under the grid (the waves, the sequencer's step column) cannot
// reach are copied from the static picture; the others are drawn. Rows split
// cleanly: the renderer works on each row of a shape alone.
void View::paintThroughCanvas (juce::Graphics& g, const juce::RectangleList<int>& areas, bool mouseOver,
                               const juce::AffineTransform& frame)
{
    // The canvas and the static picture hold the View where and as large as it
    // lies in the window; the pixels before it are never touched.
    const auto whole = inWindow (getLocalBounds(), frame);

    if (canvas.getWidth() != whole.getRight() || canvas.getHeight() != whole.getBottom())
        canvas = juce::Image (juce::Image::ARGB, whole.getRight(), whole.getBottom(), false, juce::SoftwareImageType());

    const auto& still = staticPicture (frame);
    const auto inner = windowPixelsWithin (mapping.bounds().toFloat().transformedBy (frame));

    const auto drawInCanvas = [&] (juce::Rectangle<int> clip, auto&& draw)
    {
        juce::Graphics cg (canvas);
        cg.reduceClipRegion (clip);
        applyFrame (cg, frame);
        draw (cg);
    };

    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    juce::RectangleList<int> copied; // window pixels copied to the window already

    for (const auto& pass : paintPasses (areas))
    {
        const auto widened =
            pass.withLeft (pass.getX() - runPad).withRight (pass.getRight() + runPad).getIntersection (getLocalBounds());
        const auto columns = widened.getHorizontalRange();
        const auto area = inWindow (widened, frame);

        // the window row from which the lower layers may touch, with no strip
        // of one row on either side of it
        const auto lowerTop = juce::Point<float> (0.0f, (float) lowerLayersTop (columns, mouseOver)).transformedBy (frame);
        int drawnFrom = (int) std::floor (lowerTop.y);
        drawnFrom = juce::jlimit (area.getY(), area.getBottom(), drawnFrom);

        if (area.getBottom() - drawnFrom == 1)
            drawnFrom = std::max (area.getY(), drawnFrom - 1);

        copyPixels (still, canvas, area.withBottom (drawnFrom));
        const auto drawn = area.withTop (drawnFrom);

        if (! drawn.isEmpty())
        {
            // the background covers the window pixels wholly inside the drawing
            // window opaquely; the others need clearing
            juce::RectangleList<int> margins (drawn);
            margins.subtract (inner);

            for (const auto& r : margins)
                canvas.clear (r);

            drawInCanvas (drawn, [&] (juce::Graphics& cg) { drawLowerLayers (cg, columns, mouseOver); });
        }

        drawInCanvas (area, [&] (juce::Graphics& cg) { drawUpperLayers (cg, columns, mouseOver); });

        // Each window pixel is copied once: a copy blends, and the margins are
        // not opaque. A piece of the canvas goes back through the frame pixel
        // for pixel.
        juce::RectangleList<int> own (inWindow (pass, frame));
        own.subtract (copied);
        copied.add (inWindow (pass, frame));

        for (const auto& r : own)
        {
            const auto piece = canvas.getClippedImage (r);

            if (isWholePixelShift (frame))
                g.drawImageAt (piece, r.getX() - (int) frame.getTranslationX(), r.getY() - (int) frame.getTranslationY());
            else
                g.drawImageTransformed (
                    piece, juce::AffineTransform::translation ((float) r.getX(), (float) r.getY()).followedBy (frame.inverted()));
        }
    }
}

// The rectangles painted one pass each: the areas, those lying together merged
// into their bounding box where it covers little more than they do, since each
// pass builds its paths and layers afresh.
std::vector<juce::Rectangle<int>> View::paintPasses (const juce::RectangleList<int>& areas)
{
    auto joined = areas;
    joined.consolidate();

    // so many pieces cost more in passes than in the pixels between them
    if (joined.getNumRectangles() > maxPasses)
        return { joined.getBounds() };

    std::vector<juce::Rectangle<int>> passes (joined.begin(), joined.end());
    const auto size = [] (juce::Rectangle<int> r) { return (juce::int64) r.getWidth() * r.getHeight(); };

    for (bool merged = true; merged;)
    {
        merged = false;

        for (size_t i = 0; i < passes.size() && ! merged; ++i)
        {
            for (size_t j = i + 1; j < passes.size() && ! merged; ++j)
            {
                const auto box = passes[i].getUnion (passes[j]);
                const auto both = size (passes[i]) + size (passes[j]);

                if (size (box) - both <= std::max (mergeSlack, both / 4))
                {
                    passes[i] = box;
                    passes.erase (passes.begin() + (std::ptrdiff_t) j);
                    merged = true;
                }
            }
        }
    }

    return passes;
}

// The window pixels wholly inside a rectangle of window coordinates.
juce::Rectangle<int> View::windowPixelsWithin (juce::Rectangle<float> r)
{
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (r.getX()), (int) std::ceil (r.getY()),
                                                     (int) std::floor (r.getRight()), (int) std::floor (r.getBottom()));
}

// Draws through the frame as the window's renderer would: a whole-pixel
// translation as an origin, anything else as a transform.
void View::applyFrame (juce::Graphics& g, const juce::AffineTransform& frame)
{
    if (isWholePixelShift (frame))
        g.setOrigin ({ (int) frame.getTranslationX(), (int) frame.getTranslationY() });
    else
        g.addTransform (frame);
}

// The first row the layers drawn under the grid can touch over the columns: the
// waves up to the highest level they show there (their outline runs from each
// column to the next, smoothed by a pixel), and the tool's, such as the
// sequencer's step column. The height when they touch none.
int View::lowerLayersTop (juce::Range<int> columns, bool mouseOver) const
{
    const auto& m = modeSetup();
    int top = getHeight();

    if (m.showsWaves)
    {
        const int count = std::min (mapping.bounds().getWidth(), (int) picture.pre.size());
        const int first = std::max (0, columns.getStart() - mapping.bounds().getX() - 1);
        const int last = std::min (count - 1, columns.getEnd() - mapping.bounds().getX() + 1);
        double peak = 0.0;

        for (int i = first; i <= last; ++i)
            peak = std::max (
                { peak, ViewPicture::shownLevel (picture.pre[(size_t) i]), ViewPicture::shownLevel (picture.post[(size_t) i]) });

        if (first <= last)
            top = std::min (top, (int) std::floor (mapping.bounds().getBottom() - peak * mapping.bounds().getHeight()) - 2);
    }

    const auto under = m.tool->underWavesArea (mouseOver);

    if (! under.isEmpty() && under.getHorizontalRange().intersects (columns))
        top = std::min (top, under.getY());

    return juce::jlimit (0, getHeight(), top);
}

// What changes only with the size, the grid and the mode's tint: the background,
// the reference triangle and diagonal, the grid and the diagonal texture, drawn
// over the whole width as a full paint draws them. Drawn again when one of those
// changes.
const juce::Image& View::staticPicture (const juce::AffineTransform& frame)
{
    SceneKey key;
    key << getLocalBounds() << mapping.bounds() << audioProcessor.getCurrentGrid() << modeSetup().tinted;

    for (const float m : { frame.mat00, frame.mat01, frame.mat02, frame.mat10, frame.mat11, frame.mat12 })
        key << m;

    if (key != stillKey)
    {
        const auto whole = inWindow (getLocalBounds(), frame);
        stillPicture = juce::Image (juce::Image::ARGB, whole.getRight(), whole.getBottom(), false, juce::SoftwareImageType());
        stillPicture.clear (whole);
        juce::Graphics sg (stillPicture);
        sg.reduceClipRegion (whole);
        applyFrame (sg, frame);
        drawStillLayers (sg, getLocalBounds().getHorizontalRange(), modeSetup().tinted);
        stillKey = std::move (key);
    }

    return stillPicture;
}

void View::copyPixels (const juce::Image& from, juce::Image& to, juce::Rectangle<int> area)
{
    area = area.getIntersection (from.getBounds()).getIntersection (to.getBounds());

    if (area.isEmpty())
        return;

    const juce::Image::BitmapData src (from, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    juce::Image::BitmapData dst (to, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                 juce::Image::BitmapData::writeOnly);
    const auto rowBytes = (size_t) (area.getWidth() * src.pixelStride);

    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy (dst.getLinePointer (y), src.getLinePointer (y), rowBytes);
}

// Every layer, back to front; those given the columns build their geometry only
// for them (and a margin), since the clip is all they can change.
void View::paintLayers (juce::Graphics& g, juce::Range<int> columns, bool mouseOver)
{
    drawLowerLayers (g, columns, mouseOver);
    drawUpperLayers (g, columns, mouseOver);
}

// The layers up to the diagonal texture: those of the static picture, with the
// tool's layer and the waves between the background and the texture.
void View::drawLowerLayers (juce::Graphics& g, juce::Range<int> columns, bool mouseOver)
{
    const auto& m = modeSetup();

    drawBackground (g, m.tinted);
    m.tool->drawUnderWaves (g, mouseOver);

    if (m.showsWaves)
    {
        drawWave (g, picture.pre, globals::COLOR_LEVEL, columns);
        drawWave (g, picture.post, globals::COLOR_ACTIVE, columns);
    }

    drawTexture (g, columns);
}

void View::drawStillLayers (juce::Graphics& g, juce::Range<int> columns, bool tinted)
{
    drawBackground (g, tinted);
    drawTexture (g, columns);
}

void View::drawTexture (juce::Graphics& g, juce::Range<int> columns)
{
    drawReference (g, columns);
    drawGrid (g);
    drawDiagonals (g, columns);
}

void View::drawUpperLayers (juce::Graphics& g, juce::Range<int> columns, bool mouseOver)
{
    const auto& m = modeSetup();

    if (! multiselect.isEmpty())
        multiselect.drawAreaFill (g);

    drawCurve (g, shownPattern(), columns);
    m.tool->drawOverCurve (g, mouseOver);
    drawRubberBand (g);

    if (! multiselect.isEmpty())
        multiselect.drawSelection (g);

    if (m.showsCursor)
        drawPlayCursor (g);

    m.tool->drawOnTop (g);
}

// Everything paint() draws from apart from the frame: the list of what makes the
// picture stale, with the mode's tool adding what its layers read. An input a
// layer reads that is missing here leaves its changes unpainted, unless
// something else happens to repaint them.
ViewScene View::currentScene() const
{
    auto& pattern = shownPattern();
    const int uiMode = mode();
    const auto tensions = pattern.readTensions();

    ViewScene scene;
    scene.points = pattern.getPoints();
    scene.segments = pattern.getSegments();
    scene.band = rubberBand();

    scene << &pattern << pattern.versionID << tensions.tension << tensions.tensionAtk << tensions.tensionRel
          << tensions.dualTension << uiMode << getLocalBounds() << mapping.bounds() << audioProcessor.getCurrentGrid()
          << juce::Component::getApproximateScaleFactorForComponent (this) << getAlpha() << isEnabled();

    scene << mapping.bounds();
    multiselect.addToScene (scene);
    tool().addToScene (scene, isMouseOver());
    return scene;
}

void View::drawBackground (juce::Graphics& g, bool tinted) const
{
    // The beat bands darken the second and the fourth quarter. Each quarter is
    // filled once, opaque, in the colour the layered fills give, which is
    // cheaper than blending the bands over the whole height.
    const auto& b = mapping.bounds();
    const int quarter = b.getWidth() / 4;
    const int edges[] { b.getX(), b.getX() + quarter, b.getX() + 2 * quarter, b.getRight() - quarter, b.getRight() };

    for (int i = 0; i < 4; ++i)
    {
        g.setColour (backgroundColour (tinted, i % 2 == 1));
        g.fillRect (edges[i], b.getY(), edges[i + 1] - edges[i], b.getHeight());
    }
}

// The window colour, tinted blue in PaintEdit, under a beat band or not: the
// pixel the renderer makes of those fills one over another.
juce::Colour View::backgroundColour (bool tinted, bool band)
{
    const auto flatten = [] (bool t, bool d)
    {
        juce::Image pixel (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
        juce::Graphics g (pixel);
        g.fillAll (globals::COLOR_BG);

        if (t)
            g.fillAll (withAlphaByte (juce::Colours::blue, 0x0d));

        if (d)
            g.fillAll (withAlphaByte (juce::Colours::black, 0x33));

        return pixel.getPixelAt (0, 0);
    };

    static const juce::Colour colours[2][2] { { flatten (false, false), flatten (false, true) },
                                              { flatten (true, false), flatten (true, true) } };
    return colours[tinted ? 1 : 0][band ? 1 : 0];
}

// The closed outline from the bottom edge up to each column's level and back,
// over the columns and a margin: inside the columns it is the outline over the
// whole width.
void View::drawWave (juce::Graphics& g, const std::vector<double>& levels, juce::Colour colour, juce::Range<int> columns) const
{
    const int x = mapping.bounds().getX();
    const float bottom = (float) mapping.bounds().getBottom();
    const float h = (float) mapping.bounds().getHeight();
    const int count = std::min (mapping.bounds().getWidth(), (int) levels.size());
    const int first = std::max (0, columns.getStart() - x - spanMargin);
    const int last = std::min (count - 1, columns.getEnd() - x + spanMargin);

    if (first > last)
        return;

    juce::Path wave;
    wave.preallocateSpace (3 * (last - first) + 12);
    wave.startNewSubPath ((float) (x + first), bottom);

    for (int i = first; i <= last; ++i)
        wave.lineTo ((float) (x + i), bottom - (float) ViewPicture::shownLevel (levels[(size_t) i]) * h);

    wave.lineTo ((float) (last == count - 1 ? x + mapping.bounds().getWidth() - 1 : x + last), bottom);
    wave.closeSubPath();
    g.setColour (withAlphaByte (colour, 0x40));
    g.fillPath (wave);
}

// A light triangle above the diagonal from the top-left to the bottom-right
// corner, over the rows above the diagonal's lowest point in the columns.
void View::drawReference (juce::Graphics& g, juce::Range<int> columns) const
{
    const auto b = mapping.bounds().toFloat();
    const auto within = reach (columns);
    const double lowest =
        b.getY()
        + (juce::jlimit ((double) b.getX(), (double) b.getRight(), within.getEnd()) - b.getX()) / b.getWidth() * b.getHeight();

    {
        juce::Path triangle;
        triangle.addTriangle (b.getTopLeft(), b.getTopRight(), b.getBottomRight());
        juce::Graphics::ScopedSaveState saved (g);
        clipToColumns (g, within, b.getY(), lowest);
        g.setColour (withAlphaByte (juce::Colours::white, 0x08));
        g.fillPath (triangle);
    }

    g.setColour (withAlphaByte (juce::Colours::white, 0x40));
    drawLineWithin (g, { b.getTopLeft(), b.getBottomRight() }, within);
}

// Each line is 1 px wide centred on x + round(i * w / N) + 0.5, so it covers
// exactly one pixel column (or row): filled as a rectangle.
void View::drawGrid (juce::Graphics& g) const
{
    const int n = audioProcessor.getCurrentGrid();
    const auto& b = mapping.bounds();

    for (int i = 0; i <= n; ++i)
    {
        g.setColour (withAlphaByte (juce::Colours::white, gridAlphaByte (gridWeight (i, n))));
        g.fillRect (b.getX() + (int) std::round (i * (double) b.getWidth() / n), b.getY(), 1, b.getHeight());
        g.fillRect (b.getX(), b.getY() + (int) std::round (i * (double) b.getHeight() / n), b.getWidth(), 1);
    }
}

// Faint lines parallel to the main diagonal, above and below it.
void View::drawDiagonals (juce::Graphics& g, juce::Range<int> columns) const
{
    const int n = audioProcessor.getCurrentGrid();
    const int half = std::min (n, GridSnap::isTriplet (n) ? 24 : 32) / 2;
    const float x = (float) mapping.bounds().getX();
    const float y = (float) mapping.bounds().getY();
    const float w = (float) mapping.bounds().getWidth();
    const float h = (float) mapping.bounds().getHeight();
    const double dx = w / (double) half;
    const double dy = h / (double) half;
    const auto within = reach (columns);

    g.setColour (withAlphaByte (juce::Colours::white, 0x0d));

    for (int j = 0; j <= half; ++j)
    {
        drawLineWithin (g, { x + (float) (dx * j), y, x + w, y + h - (float) (dy * j) }, within);
        drawLineWithin (g, { x, y + (float) (dy * j), x + w - (float) (dx * j), y + h }, within);
    }
}

// The curve sampled once per pixel column, with the area between it and the top
// edge filled; over the columns, the same outlines as over the whole width.
void View::drawCurve (juce::Graphics& g, Pattern& pattern, juce::Range<int> columns) const
{
    const int w = mapping.bounds().getWidth();
    const float x = (float) mapping.bounds().getX();
    const float y = (float) mapping.bounds().getY();
    const double h = mapping.bounds().getHeight();
    const int first = std::max (0, columns.getStart() - mapping.bounds().getX() - spanMargin);
    const int last = std::min (w, columns.getEnd() - mapping.bounds().getX() + spanMargin);

    if (first > last)
        return;

    const auto at = [&] (int j)
    { return juce::Point<float> (x + (float) j, y + (float) (pattern.get_y_at (j == 0 ? 0.001 : j / (double) w) * h)); };

    juce::Path line, area;
    line.preallocateSpace (3 * (last - first) + 8);
    area.preallocateSpace (3 * (last - first) + 16);
    line.startNewSubPath (at (first));
    area.startNewSubPath (x + (float) first, y); // the area's outline starts at the top edge

    if (first > 0)
        area.lineTo (at (first));

    for (int j = first + 1; j <= last; ++j)
    {
        const auto p = at (j);
        line.lineTo (p);
        area.lineTo (p);
    }

    area.lineTo (x + (float) last, y);
    area.closeSubPath();

    g.setColour (withAlphaByte (juce::Colours::white, 0x20));
    g.fillPath (area);
    g.setColour (juce::Colours::white);
    g.strokePath (line, juce::PathStrokeType (1.0f));
}

// The rubber band as drawn: its corners held to the View.
std::optional<juce::Rectangle<int>> View::rubberBand() const
{
    if (selectionStart.x == -1 || selectionStart == selectionEnd)
        return std::nullopt;

    const auto clampToView = [this] (juce::Point<int> p)
    { return juce::Point<int> (juce::jlimit (0, getWidth(), p.x), juce::jlimit (0, getHeight(), p.y)); };

    const auto a = clampToView (selectionStart);
    const auto b = clampToView (selectionEnd);
    return juce::Rectangle<int> (std::min (a.x, b.x), std::min (a.y, b.y), std::abs (a.x - b.x), std::abs (a.y - b.y));
}

void View::drawRubberBand (juce::Graphics& g) const
{
    const auto band = rubberBand();

    if (! band)
        return;

    g.setColour (globals::COLOR_MIDI);
    g.drawRect (*band, 1);
    g.setColour (globals::COLOR_SELECTION_FILL);
    g.fillRect (*band);
}

// The cursor line shows while playing; the ring stays where playback left it.
// Drawn from the frame of the last tick, which repainted where it moved.
void View::drawPlayCursor (juce::Graphics& g) const
{
    const float x = (float) mapping.bounds().getX();
    const float y = (float) mapping.bounds().getY();
    const float w = (float) mapping.bounds().getWidth();
    const float h = (float) mapping.bounds().getHeight();
    const auto& shown = picture.cursor;
    const float px = x + (float) shown.x * w;

    if (shown.line)
    {
        g.setColour (colourPlayheadLine);
        g.drawLine (px, y, px, y + h);
    }

    g.setColour (globals::COLOR_PLAY);
    SmallShapes::draw (g, { px - 5.0f, y + (1.0f - (float) shown.y) * h - 5.0f, 10.0f, 10.0f },
                       [&] (auto r) { g.drawEllipse (r, 1.0f); });
}
