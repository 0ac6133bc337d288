#include "View.h"

#include "OnScreen.h"
#include "PluginProcessor.h"
#include "globals.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

namespace
{
const juce::Colour colourSelection { 0xff50a9ff };
const juce::Colour colourSelectionFill { 0x4050a9ff };
const juce::Colour colourWavePre { 0xff7f7f7f };
const juce::Colour colourHandleHover { 0x8000e672 };
const juce::Colour colourLabelBack { 0xbf181818 };
const juce::Colour colourPlayhead { 0xff00ff00 };
const juce::Colour colourPlayheadLine { 0x8000ff00 };
const juce::Colour colourFlipped { 0x3300ffff };
const juce::Colour colourTension { 0x33ff8050 };
const juce::Colour colourTensionAtk { 0x33ffee50 };
const juce::Colour colourTensionRel { 0x33ffb950 };

constexpr int pointHitRadius = 7;
constexpr int handleHitRadius = 5;
constexpr double smallestHandleSpan = 0.01;
constexpr double neighbourMargin = 1e-8;
constexpr float pixelsPerTension = 500.0f;
constexpr int menuClickDistance = 3;
constexpr int timerMs = 16;
// Pixels of geometry a layer builds past the columns it paints, so that the
// strokes and smoothed edges of what lies just outside reach into them as in a
// full paint.
constexpr int spanMargin = 4;
// Clip runs nearer than this are painted as one.
constexpr int spanJoin = 16;
// Columns a run is drawn past its edges on either side, in the canvas only (see
// View::paint).
constexpr int runPad = 8;

constexpr int normalMode = (int) UIMode::Normal;
constexpr int paintMode = (int) UIMode::Paint;
constexpr int paintEditMode = (int) UIMode::PaintEdit;
constexpr int seqMode = (int) UIMode::Seq;

int roundHalfEven (double v) { return (int) std::nearbyint (v); }

juce::Colour withAlphaByte (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

// Segment k runs from point k-1 to point k; segment 0 comes from the last
// point's copy and the last segment goes to the first point's copy.
int shapingPoint (int segment, int numPoints) { return segment >= 1 ? segment - 1 : numPoints - 1; }
int rightEndPoint (int segment, int numPoints) { return segment < numPoints ? segment : segment - numPoints; }
bool isSegmentOf (int segment, int numPoints) { return numPoints > 0 && segment >= 0 && segment <= numPoints; }

// Where the tension handle of a segment sits, in pattern units; none for
// segments too small to drag and for Hold segments.
std::optional<juce::Point<double>> tensionHandle (Pattern& pattern, const Segment& s)
{
    if (std::abs (s.x2 - s.x1) < smallestHandleSpan || std::abs (s.y2 - s.y1) < smallestHandleSpan || s.type == Hold)
        return std::nullopt;

    const double mx = (std::max (0.0, s.x1) + std::min (1.0, s.x2)) / 2.0;
    const bool inside = s.x1 >= 0.0 && s.x2 <= 1.0;
    const double my = s.type >= SCurve && inside ? (s.y1 + s.y2) / 2.0 : pattern.get_y_at (mx);
    return juce::Point<double> { mx, my };
}

// Pulses, half waves or steps a repeating segment shows while its tension is dragged.
int repeatCount (const Segment& s)
{
    const double t2 = std::isfinite (s.tension) ? std::min (s.tension * s.tension, 1.0) : 0.0;

    switch (s.type)
    {
        case Pulse:        return std::max (1, (int) std::floor (100.0 * t2));
        case Wave:
        case Triangle:     return (int) std::floor (100.0 * t2 + 1.0) - 1;
        case Stairs:       return std::max (2, (int) std::floor (150.0 * t2));
        case SmoothStairs: return std::max (1, (int) std::floor (150.0 * t2));
        default:           return 0;
    }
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

int gridSizeAt (float rawIndex)
{
    const auto& sizes = KOLVEXAudioProcessor::GRID_SIZES;
    return sizes[(size_t) juce::jlimit (0, (int) sizes.size() - 1, (int) rawIndex)];
}

// The square a circle of the radius around a pixel position is drawn in.
juce::Rectangle<float> circle (juce::Point<double> centre, float radius)
{
    return { (float) centre.x - radius, (float) centre.y - radius, 2.0f * radius, 2.0f * radius };
}

// Draws a small shape inside `bounds` with the clip held to them: the renderer
// builds every shape over the whole height of the clip, which for the many
// points and handles costs more than drawing them. One outside the clip is
// left out.
template <typename Draw>
void drawSmall (juce::Graphics& g, juce::Rectangle<float> bounds, Draw&& draw)
{
    const auto area = bounds.getSmallestIntegerContainer().expanded (2);

    if (! g.clipRegionIntersects (area))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    draw (bounds);
}

// The columns a layer given `columns` builds its geometry for, in View x.
juce::Range<double> reach (juce::Range<int> columns)
{
    return { (double) (columns.getStart() - spanMargin), (double) (columns.getEnd() + spanMargin) };
}

// Reduces the clip to the columns over the rows from top to bottom. A shape drawn
// whole in there is worked on by the renderer in those rows only, and each of
// them comes out as in a full paint, which cutting the shape itself down to the
// columns would not give.
void clipToColumns (juce::Graphics& g, juce::Range<double> columns, double top, double bottom)
{
    g.reduceClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (columns.getStart()), (int) std::floor (top) - 2,
                                                                 (int) std::ceil (columns.getEnd()), (int) std::ceil (bottom) + 2));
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

    juce::Graphics::ScopedSaveState saved (g);
    clipToColumns (g, columns, top, bottom);
    g.drawLine (line);
}
} // namespace

View::View (KOLVEXAudioProcessor& p)
    : audioProcessor (p), multiselect (p), stampTool (p)
{
    setWantsKeyboardFocus (true);
    startTimer (timerMs);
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
    return audioProcessor.uiMode;
}

bool View::ignoringInput() const
{
    return ! isEnabled() || patternVersion != shownPattern().versionID;
}

juce::Point<double> View::toPixel (double x, double y) const
{
    return { viewBounds.getX() + x * viewBounds.getWidth(), viewBounds.getY() + y * viewBounds.getHeight() };
}

juce::Point<double> View::snapToGrid (juce::Point<double> position) const
{
    const int n = audioProcessor.getCurrentGrid();
    const double cellW = viewBounds.getWidth() / (double) n;
    const double cellH = viewBounds.getHeight() / (double) n;
    const double x0 = viewBounds.getX();
    const double y0 = viewBounds.getY();
    return { std::round ((position.x - x0) / cellW) * cellW + x0, std::round ((position.y - y0) / cellH) * cellH + y0 };
}

void View::resized()
{
    viewBounds = { 15, 25, getWidth() - 30, getHeight() - 40 };
    multiselect.viewBounds = viewBounds;
    stampTool.viewBounds = viewBounds;
    audioProcessor.sequencer->viewBounds = viewBounds;
    reportViewWidthAsync();
    multiselect.recalcSelectionArea();
}

// The engine writes one display column per pixel of the drawing window.
void View::reportViewWidthAsync()
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<View> (this)]
    {
        if (safe != nullptr)
            safe->audioProcessor.engine.displayWidth = safe->viewBounds.getWidth();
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

    if (std::abs (getAlpha() - wantedAlpha) > 0.01f)   // the alpha is held as a byte
        setAlpha (wantedAlpha);

    setEnabled (! switchQueued);   // a no-op unless it changes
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
    const int uiMode = mode();
    auto stale = picture.takeFrame (audioProcessor, viewBounds, uiMode == normalMode || uiMode == seqMode, uiMode != paintEditMode);
    stale.add (picture.takeScene (currentScene(), viewBounds, getLocalBounds()));

    if (stale.isEmpty() && ! wholePictureStale)
        return;

    if (! isOnScreen (*this))
    {
        wholePictureStale = true;
        return;
    }

    if (std::exchange (wholePictureStale, false))
    {
        repaint();
        return;
    }

    repaintStale (stale);
}

void View::repaintStale (const juce::RectangleList<int>& stale)
{
    for (const auto& area : stale)
        repaint (area);
}

// After the shown pattern was replaced as a whole (or the mode changed) every
// index and gesture of the old one is dropped.
void View::resyncWithPattern (bool modeChanged)
{
    if (modeChanged)
        multiselect.clearSelection();

    selectionStart = { -1, -1 };
    multiselect.hoverHandle = -1;
    selectedPoint = selectedMidpoint = hoverPoint = hoverMidpoint = -1;
    multiselect.recalcSelectionArea();
    patternVersion = shownPattern().versionID;
}

//==============================================================================
// Hit tests

int View::getHoveredPoint (int x, int y)
{
    const auto points = shownPattern().getPoints();

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto p = toPixel (points[i].x, points[i].y);
        const int px = (int) p.x;
        const int py = (int) p.y;

        if (px - pointHitRadius <= x && x <= px + pointHitRadius && py - pointHitRadius <= y && y <= py + pointHitRadius)
            return (int) i;
    }

    return -1;
}

int View::getHoveredMidpoint (int x, int y)
{
    auto& pattern = shownPattern();
    const auto segments = pattern.getSegments();

    for (size_t k = 0; k < segments.size(); ++k)
    {
        const auto handle = tensionHandle (pattern, segments[k]);

        if (! handle)
            continue;

        const auto p = toPixel (handle->x, handle->y);

        if (std::abs ((int) p.x - x) <= handleHitRadius && std::abs ((int) p.y - y) <= handleHitRadius)
            return (int) k;
    }

    return -1;
}

bool View::isSnapping (const juce::MouseEvent& e)
{
    return (audioProcessor.getParam ("snap") == 1.0f) != e.mods.isShiftDown();
}

//==============================================================================
// Mouse

void View::mouseMove (const juce::MouseEvent& e)
{
    hoverPoint = hoverMidpoint = multiselect.hoverHandle = -1;

    if (ignoringInput())
        return;

    const int uiMode = mode();

    if (uiMode == paintMode)
        stampTool.mouseMove (e);
    else if (uiMode == seqMode)
        audioProcessor.sequencer->mousePos = e.getPosition();

    if ((uiMode != normalMode && uiMode != paintEditMode) || selectedPoint >= 0 || selectedMidpoint >= 0)
        return;

    multiselect.mouseMove (e);

    if (multiselect.hoverHandle >= 0)
        return;

    hoverPoint = getHoveredPoint (e.x, e.y);

    if (hoverPoint == -1)
        hoverMidpoint = getHoveredMidpoint (e.x, e.y);
}

void View::mouseExit (const juce::MouseEvent&)
{
    selectedPoint = selectedMidpoint = hoverPoint = hoverMidpoint = -1;
}

void View::mouseDown (const juce::MouseEvent& e)
{
    if (ignoringInput())
        return;

    const int uiMode = mode();

    if (uiMode == seqMode)
    {
        audioProcessor.sequencer->mouseDownSegment (e);
        return;
    }

    snapshot.emplace (shownPattern());

    if (uiMode == paintMode)
    {
        stampTool.mouseDown (e);
        return;
    }

    if (e.mods.isLeftButtonDown())
    {
        if (multiselect.hoverHandle >= 0)
        {
            setMouseCursor (juce::MouseCursor::NoCursor);
            multiselect.mouseDown (e);
            return;
        }

        startPointOrTensionDrag (e);
    }
    else if (e.mods.isRightButtonDown() && multiselect.hoverHandle < 0)
    {
        rightClickPoint = getHoveredPoint (e.x, e.y);

        if (rightClickPoint >= 0)
            showPointContextMenu (e);
    }
}

void View::startPointOrTensionDrag (const juce::MouseEvent& e)
{
    selectedPoint = getHoveredPoint (e.x, e.y);

    if (selectedPoint == -1)
        selectedMidpoint = getHoveredMidpoint (e.x, e.y);

    if (selectedPoint >= 0)
    {
        setMouseCursor (juce::MouseCursor::NoCursor);
        return;
    }

    if (selectedMidpoint < 0)
    {
        selectionStart = selectionEnd = e.getPosition();
        return;
    }

    const auto points = shownPattern().getPoints();
    const int n = (int) points.size();

    if (! isSegmentOf (selectedMidpoint, n))
    {
        selectedMidpoint = -1;
        return;
    }

    origTension = points[(size_t) shapingPoint (selectedMidpoint, n)].tension;
    origY = e.y;
    e.source.enableUnboundedMouseMovement (true);
    setMouseCursor (juce::MouseCursor::NoCursor);
}

void View::mouseDrag (const juce::MouseEvent& e)
{
    if (ignoringInput())
        return;

    const int uiMode = mode();

    if (uiMode == seqMode)
    {
        audioProcessor.sequencer->mouseDragSegment (e);
        return;
    }

    if (uiMode == paintMode)
    {
        stampTool.mouseDrag (e);
        return;
    }

    if (multiselect.hoverHandle >= 0)
    {
        if (e.mods.isLeftButtonDown())
            multiselect.mouseDrag (e);

        return;
    }

    if (e.mods.isRightButtonDown())
        return;

    if (selectedPoint >= 0)
        dragPoint (e);
    else if (selectedMidpoint >= 0)
        dragTension (e);
    else if (selectionStart.x >= 0)
        selectionEnd = e.getPosition();
}

// The point follows the mouse within the window, keeping its place in the
// list: it stays just inside its neighbours instead of passing them.
void View::dragPoint (const juce::MouseEvent& e)
{
    auto position = e.getPosition().toDouble();

    if (isSnapping (e))
        position = snapToGrid (position);

    double x = juce::jlimit (0.0, 1.0, (position.x - viewBounds.getX()) / viewBounds.getWidth());
    const double y = juce::jlimit (0.0, 1.0, (position.y - viewBounds.getY()) / viewBounds.getHeight());
    const auto i = (size_t) selectedPoint;

    shownPattern().edit ([&] (std::vector<PPoint>& points)
    {
        if (i >= points.size())
            return;

        if (i + 1 < points.size() && x >= points[i + 1].x)
            x = points[i + 1].x - neighbourMargin;

        if (i > 0 && points[i - 1].x >= x)
            x = points[i - 1].x + neighbourMargin;

        points[i].x = x;
        points[i].y = y;
    }, Pattern::Order::keep);
}

// Dragging down bends a segment that falls on screen further, whichever way
// the segment runs.
void View::dragTension (const juce::MouseEvent& e)
{
    const float dy = (float) (e.y - origY);

    shownPattern().edit ([&] (std::vector<PPoint>& points)
    {
        const int n = (int) points.size();

        if (! isSegmentOf (selectedMidpoint, n))
            return;

        auto& shaping = points[(size_t) shapingPoint (selectedMidpoint, n)];
        const bool falls = points[(size_t) rightEndPoint (selectedMidpoint, n)].y > shaping.y;
        const float change = falls ? dy / pixelsPerTension : -dy / pixelsPerTension;
        shaping.tension = juce::jlimit (-1.0f, 1.0f, (float) origTension + change);
    }, Pattern::Order::keep);
}

void View::mouseUp (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor());
    e.source.enableUnboundedMouseMovement (false);

    if (ignoringInput())
        return;

    const int uiMode = mode();

    if (uiMode == seqMode)
    {
        audioProcessor.sequencer->mouseUpSegment();
        return;
    }

    if (e.mods.isRightButtonDown() && rightClickPoint == -1)
    {
        const auto moved = e.getPosition() - e.getMouseDownPosition();

        if (std::abs (moved.x) <= menuClickDistance && std::abs (moved.y) <= menuClickDistance)
            showContextMenu (e);
    }
    else if (uiMode == paintMode)
    {
        stampTool.mouseUp (e);
    }
    else
    {
        finishGesture (e);
    }

    recordUndoPoint();
    selectionStart = { -1, -1 };
    selectedPoint = selectedMidpoint = rightClickPoint = -1;
}

void View::finishGesture (const juce::MouseEvent& e)
{
    if (selectedPoint >= 0)
        return;

    if (selectedMidpoint >= 0)
    {
        returnPointerToCurve (e);
        return;
    }

    const bool bandBigEnough = std::abs (selectionStart.x - selectionEnd.x) > 4 || std::abs (selectionStart.y - selectionEnd.y) >= 5;

    if (selectionStart.x >= 0 && bandBigEnough)
        multiselect.makeSelection (e, selectionStart, selectionEnd);
    else if (multiselect.hoverHandle >= 0)
        multiselect.mouseUp (e);
    else if (! multiselect.isEmpty())
        multiselect.clearSelection();
    else if (e.mods.isAltDown() && getHoveredPoint (e.x, e.y) == -1 && getHoveredMidpoint (e.x, e.y) == -1)
        insertNewPoint (e);
}

// The pointer, hidden and unbounded during the drag, reappears on the curve at
// the x where the drag began.
void View::returnPointerToCurve (const juce::MouseEvent& e)
{
    juce::Desktop::setMousePosition (curvePointOnScreen (e.getMouseDownPosition().x));
}

// Goes through the component's screen transform, so it lands right at every scale.
juce::Point<int> View::curvePointOnScreen (int sx)
{
    const double y = shownPattern().get_y_at ((sx - viewBounds.getX()) / (double) viewBounds.getWidth());
    const int py = (int) (y * viewBounds.getHeight() + viewBounds.getY());
    return localPointToGlobal (juce::Point<int> (sx, py));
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

    const int uiMode = mode();

    if (uiMode == paintMode)
        return;

    if (uiMode == seqMode)
    {
        audioProcessor.sequencer->mouseDragSegment (e);
        return;
    }

    if (e.mods.isRightButtonDown())
        return;

    if (multiselect.hoverHandle >= 0)
    {
        multiselect.clearSelection();
        return;
    }

    auto& pattern = shownPattern();
    const int p = getHoveredPoint (e.x, e.y);
    const int m = getHoveredMidpoint (e.x, e.y);
    snapshot.emplace (pattern);

    if (p >= 0)
    {
        pattern.edit ([p] (std::vector<PPoint>& points)
        {
            if ((size_t) p < points.size())
                points.erase (points.begin() + p);
        }, Pattern::Order::keep);

        hoverPoint = hoverMidpoint = -1;
    }
    else if (m >= 0)
    {
        pattern.edit ([m] (std::vector<PPoint>& points)
        {
            const int n = (int) points.size();

            if (isSegmentOf (m, n))
                points[(size_t) shapingPoint (m, n)].tension = 0.0;
        }, Pattern::Order::keep);
    }
    else
    {
        insertNewPoint (e);
    }

    recordUndoPoint();
}

void View::insertNewPoint (const juce::MouseEvent& e)
{
    auto position = e.getPosition().toDouble();

    if (isSnapping (e))
        position = snapToGrid (position);

    const double x = (position.x - viewBounds.getX()) / viewBounds.getWidth();
    const double y = (position.y - viewBounds.getY()) / viewBounds.getHeight();

    if (! (x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0))
        return;

    shownPattern().edit ([x, y, type = audioProcessor.options.pointMode] (std::vector<PPoint>& points)
    {
        points.push_back ({ Pattern::pointsIDCounter++, x, y, 0.0, type });
    });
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
    if (wheel.deltaY == 0.0f)   // a purely sideways scroll
        return;

    const bool stepSize = mode() == seqMode && (e.mods.isShiftDown() || e.mods.isAltDown());
    const juce::String id = stepSize ? "seqstep" : "grid";

    if (stepSize)
        audioProcessor.options.linkSeqToGrid = 0;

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
    if (ignoringInput() || mode() == seqMode)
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

juce::PopupMenu View::createPointMenu (int pointIndex)
{
    static const char* const typeNames[] { "Hold", "Curve", "S-Curve", "Pulse", "Wave", "Triangle", "Stairs", "Smooth stairs" };
    const auto points = shownPattern().getPoints();
    const int type = (size_t) pointIndex < points.size() ? points[(size_t) pointIndex].type : -1;

    juce::PopupMenu menu;

    for (int i = 0; i < (int) std::size (typeNames); ++i)
        menu.addItem (i + 1, typeNames[i], true, i == type);

    return menu;
}

void View::showMenu (juce::PopupMenu menu, std::function<void (int)> handler)
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withTargetScreenArea ({ mouse.x, mouse.y, 0, 0 }),
                        std::move (handler));
}

void View::showContextMenu (const juce::MouseEvent&)
{
    showMenu (createContextMenu(), contextMenuHandler());
}

void View::showPointContextMenu (const juce::MouseEvent&)
{
    showMenu (createPointMenu (rightClickPoint), pointMenuHandler (rightClickPoint));
}

std::function<void (int)> View::contextMenuHandler()
{
    return [safe = juce::Component::SafePointer<View> (this)] (int result)
    {
        if (safe != nullptr)
            safe->handleContextMenuResult (result);
    };
}

std::function<void (int)> View::pointMenuHandler (int pointIndex)
{
    const auto points = shownPattern().getPoints();
    const auto id = (size_t) pointIndex < points.size() ? points[(size_t) pointIndex].id : 0;

    return [safe = juce::Component::SafePointer<View> (this), pointIndex, id] (int result)
    {
        if (safe != nullptr)
            safe->handlePointMenuResult (pointIndex, id, result);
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
        case 1:
            multiselect.selectAll();
            break;

        case 2:
            multiselect.clearSelection();
            break;

        case 5:
            pattern.copy();
            break;

        case 6:
            editWithUndo ([&] { pattern.paste(); });
            break;

        case 3:
            editWithUndo ([&] { pattern.replacePoints ({}); });
            break;

        case 4:
            if (! multiselect.isEmpty())
                deleteSelection();
            break;

        default:
            break;
    }
}

void View::handlePointMenuResult (int pointIndex, std::uint64_t pointId, int result)
{
    if (result <= 0)
        return;

    auto& pattern = shownPattern();
    const auto points = pattern.getPoints();
    const auto i = (size_t) pointIndex;

    // The pattern may have been replaced or shortened while the menu was open.
    if (pointIndex < 0 || i >= points.size() || points[i].id != pointId || points[i].type == result - 1)
        return;

    Pattern::UndoStep step (pattern);

    pattern.edit ([i, type = result - 1] (std::vector<PPoint>& list)
    {
        if (i < list.size())
            list[i].type = type;
    }, Pattern::Order::keep);

    audioProcessor.createUndoPointFromSnapshot (step);
}

//==============================================================================
// Drawing

void View::paint (juce::Graphics& g)
{
    // A change since the last tick is drawn in this clip already; elsewhere it is
    // repainted next, so no pixel keeps a scene the View no longer has.
    repaintStale (picture.takeScene (currentScene(), viewBounds, getLocalBounds()));

    const auto clip = g.getClipBounds().getIntersection (getLocalBounds());

    // A clip across the whole width, or one under a scaling transform (whose clip
    // the renderer only tells by its bounds), is painted straight in.
    if ((clip.getX() == 0 && clip.getRight() == getWidth()) || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        paintLayers (g, clip.getHorizontalRange());
        return;
    }

    // Otherwise each run of columns the clip touches is drawn into the canvas, a
    // few columns wider, and the clip is copied from there. Drawn straight into a
    // narrow clip, a run's edge columns would come out a level off a full paint:
    // JUCE's renderer blends the first pixel of a smoothed edge's run apart from
    // the rest, and pulls fills that cross the clip's right edge 1/256 px back
    // inside. The canvas is the View's size and draws at the View's own origin, as
    // a full paint does, since the renderer flattens curves by where they lie.
    if (canvas.getBounds() != getLocalBounds())
        canvas = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), false, juce::SoftwareImageType());

    for (const auto run : clipColumns (g))
    {
        const auto area = juce::Rectangle<int>::leftTopRightBottom (run.getStart() - runPad, clip.getY(), run.getEnd() + runPad,
                                                                   clip.getBottom()).getIntersection (getLocalBounds());

        // the background covers the drawing window opaquely; only the margins need clearing
        juce::RectangleList<int> margins (area);
        margins.subtract (viewBounds);

        for (const auto& r : margins)
            canvas.clear (r);

        juce::Graphics cg (canvas);
        cg.reduceClipRegion (area);
        paintLayers (cg, area.getHorizontalRange());
    }

    g.setOpacity (1.0f);
    g.drawImageAt (canvas, 0, 0);
}

// The runs of pixel columns the clip region touches. Each is painted on its own,
// with paths built for its columns only: paths over the whole width would cost
// nearly as much as a full paint, however narrow the strips a tick repaints.
std::vector<juce::Range<int>> View::clipColumns (juce::Graphics& g) const
{
    const auto clip = g.getClipBounds().getIntersection (getLocalBounds());
    std::vector<juce::Range<int>> runs;

    for (int x = clip.getX(); x < clip.getRight(); ++x)
    {
        if (! g.clipRegionIntersects ({ x, clip.getY(), 1, clip.getHeight() }))
            continue;

        if (! runs.empty() && x - runs.back().getEnd() < spanJoin)
            runs.back().setEnd (x + 1);
        else
            runs.push_back ({ x, x + 1 });
    }

    return runs;
}

// Every layer, back to front; those given the columns build their geometry only
// for them (and a margin), since the clip is all they can change.
void View::paintLayers (juce::Graphics& g, juce::Range<int> columns)
{
    auto& pattern = shownPattern();
    const int uiMode = mode();

    drawBackground (g, uiMode);

    if (uiMode == seqMode)
        drawSequencerStep (g);

    if (uiMode == normalMode || uiMode == seqMode)
    {
        drawWave (g, picture.pre, colourWavePre, columns);
        drawWave (g, picture.post, globals::COLOR_ACTIVE, columns);
    }

    drawReference (g, columns);
    drawGrid (g);
    drawDiagonals (g, columns);

    if (! multiselect.isEmpty())
        multiselect.drawAreaFill (g);

    drawCurve (g, pattern, columns);

    if (uiMode == normalMode || uiMode == paintEditMode)
        drawHandlesAndPoints (g, pattern);

    if (showsStamp())
    {
        stampTool.preparePreview();
        stampTool.drawPreview (g);
    }

    drawRubberBand (g);

    if (! multiselect.isEmpty())
        multiselect.drawSelection (g);

    if (uiMode != paintEditMode)
        drawPlayCursor (g);

    if (uiMode == seqMode)
        drawSequencerOverlay (g);
}

// Everything paint() draws from apart from the frame: the list of what makes the
// picture stale. An input a layer reads that is missing here leaves its changes
// unpainted, unless something else happens to repaint them.
ViewScene View::currentScene() const
{
    auto& pattern = shownPattern();
    const int uiMode = mode();
    const auto tensions = pattern.readTensions();

    ViewScene scene;
    scene.points = pattern.getPoints();
    scene.segments = pattern.getSegments();
    scene.band = rubberBand().value_or (juce::Rectangle<int>());

    scene << &pattern << pattern.versionID << tensions.global << tensions.attack << tensions.release << tensions.dual
          << uiMode << getLocalBounds() << viewBounds << audioProcessor.getCurrentGrid()
          << juce::Component::getApproximateScaleFactorForComponent (this) << getAlpha() << isEnabled()
          << hoverPoint << hoverMidpoint << selectedPoint << selectedMidpoint;

    scene << multiselect.hoverHandle << multiselect.viewBounds << multiselect.selectionPoints.size();

    for (const auto& corner : multiselect.selectionArea)
        scene << corner;

    for (const auto& p : multiselect.selectionPoints)
        scene << p.id << p.x << p.y;

    if (uiMode == seqMode)
    {
        const auto& seq = *audioProcessor.sequencer;
        scene << seq.viewBounds << seq.editMode << seq.cells.size();

        for (const auto& c : seq.cells)
            scene << c.minX << c.maxX << c.invertX << c.tensionAtk << c.tensionRel << c.skew;

        const auto step = sequencerStep();
        scene << step.has_value();

        if (step)
            scene << step->column << step->showsRange << step->range << step->edge;
    }

    scene << showsStamp();

    if (showsStamp())
    {
        auto& paint = stampTool.selectedPaintPattern();
        const auto points = paint.getPoints();
        const auto t = paint.readTensions();
        scene << stampTool.getBounds() << stampTool.invertX << stampTool.invertY << &paint << (bool) audioProcessor.options.dualTension
              << t.global << t.attack << t.release << points.size();

        for (const auto& p : points)
            scene << p.x << p.y << p.tension << p.type;
    }

    return scene;
}

void View::drawBackground (juce::Graphics& g, int uiMode) const
{
    // The beat bands darken the second and the fourth quarter. Each quarter is
    // filled once, opaque, in the colour the layered fills give, which is
    // cheaper than blending the bands over the whole height.
    const auto& b = viewBounds;
    const int quarter = b.getWidth() / 4;
    const int edges[] { b.getX(), b.getX() + quarter, b.getX() + 2 * quarter, b.getRight() - quarter, b.getRight() };
    const bool tinted = uiMode == paintEditMode;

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

// The step under the mouse, and in the editing modes the edge of its range a
// click would move.
std::optional<View::StepColumn> View::sequencerStep() const
{
    auto& seq = *audioProcessor.sequencer;
    const auto vb = seq.viewBounds;

    if (mode() != seqMode || ! isMouseOver() || vb.getWidth() <= 0)
        return std::nullopt;

    const int n = audioProcessor.getCurrentGrid();
    const double r = juce::jlimit (0.0, 0.99999999, (seq.mousePos.x - vb.getX()) / (double) vb.getWidth());
    const int step = (int) (r * n);

    int x0 = vb.getX() + (int) std::round (step * vb.getWidth() / (double) n);
    int sw = vb.getWidth() / gridSizeAt (audioProcessor.getParam ("seqstep"));

    if (x0 + sw > vb.getRight())
    {
        sw = std::max (0, vb.getRight() - x0);
        x0 = std::min (x0, vb.getRight());
    }

    StepColumn result { { x0, vb.getY(), sw, vb.getHeight() }, false, {}, 0 };

    if (seq.editMode != SeqEditMode::EditAuto && seq.editMode != SeqEditMode::EditMin && seq.editMode != SeqEditMode::EditMax)
        return result;

    const auto bounds = seq.getSegBounds (step);
    const int bx = roundHalfEven (bounds.getX());
    const int by = roundHalfEven (bounds.getY());
    const int bw = roundHalfEven (bounds.getWidth());
    const int bh = roundHalfEven (bounds.getHeight());

    const int mouseY = seq.mousePos.y;
    const int d1 = mouseY - by;
    const int d2 = std::abs (mouseY - (by + bh));
    result.showsRange = true;
    result.range = { bx, by, bw, bh };
    result.edge = mouseY < by || (d1 < d2 && d1 < 50) ? by : by + bh;
    return result;
}

void View::drawSequencerStep (juce::Graphics& g) const
{
    const auto step = sequencerStep();

    if (! step)
        return;

    g.setColour (withAlphaByte (juce::Colours::white, 0x1a));
    g.fillRect (step->column);

    if (! step->showsRange)
        return;

    const auto& r = step->range;
    g.setColour (colourSelection);
    g.drawLine ((float) r.getX(), r.getY() + 0.5f, (float) r.getRight(), r.getY() + 0.5f);
    g.drawLine ((float) r.getX(), r.getBottom() + 0.5f, (float) r.getRight(), r.getBottom() + 0.5f);
    g.fillRect (juce::Rectangle<float> ((float) r.getX(), (float) (step->edge - 1), (float) r.getWidth(), 3.0f));
}

// The closed outline from the bottom edge up to each column's level and back,
// over the columns and a margin: inside the columns it is the outline over the
// whole width.
void View::drawWave (juce::Graphics& g, const std::vector<double>& levels, juce::Colour colour, juce::Range<int> columns) const
{
    const int x = viewBounds.getX();
    const float bottom = (float) viewBounds.getBottom();
    const float h = (float) viewBounds.getHeight();
    const int count = std::min (viewBounds.getWidth(), (int) levels.size());
    const int first = std::max (0, columns.getStart() - x - spanMargin);
    const int last = std::min (count - 1, columns.getEnd() - x + spanMargin);

    if (first > last)
        return;

    juce::Path wave;
    wave.preallocateSpace (3 * (last - first) + 12);
    wave.startNewSubPath ((float) (x + first), bottom);

    for (int i = first; i <= last; ++i)
        wave.lineTo ((float) (x + i), bottom - (float) ViewPicture::shownLevel (levels[(size_t) i]) * h);

    wave.lineTo ((float) (last == count - 1 ? x + viewBounds.getWidth() - 1 : x + last), bottom);
    wave.closeSubPath();
    g.setColour (withAlphaByte (colour, 0x40));
    g.fillPath (wave);
}

// A light triangle above the diagonal from the top-left to the bottom-right
// corner, over the rows above the diagonal's lowest point in the columns.
void View::drawReference (juce::Graphics& g, juce::Range<int> columns) const
{
    const auto b = viewBounds.toFloat();
    const auto within = reach (columns);
    const double lowest = b.getY() + (juce::jlimit ((double) b.getX(), (double) b.getRight(), within.getEnd()) - b.getX())
                                         / b.getWidth() * b.getHeight();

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
    const auto& b = viewBounds;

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
    const int half = std::min (n, n % 6 == 0 ? 24 : 32) / 2;
    const float x = (float) viewBounds.getX();
    const float y = (float) viewBounds.getY();
    const float w = (float) viewBounds.getWidth();
    const float h = (float) viewBounds.getHeight();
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
    const int w = viewBounds.getWidth();
    const float x = (float) viewBounds.getX();
    const float y = (float) viewBounds.getY();
    const double h = viewBounds.getHeight();
    const int first = std::max (0, columns.getStart() - viewBounds.getX() - spanMargin);
    const int last = std::min (w, columns.getEnd() - viewBounds.getX() + spanMargin);

    if (first > last)
        return;

    const auto at = [&] (int j)
    {
        return juce::Point<float> (x + (float) j, y + (float) (pattern.get_y_at (j == 0 ? 0.001 : j / (double) w) * h));
    };

    juce::Path line, area;
    line.preallocateSpace (3 * (last - first) + 8);
    area.preallocateSpace (3 * (last - first) + 16);
    line.startNewSubPath (at (first));
    area.startNewSubPath (x + (float) first, y);   // the area's outline starts at the top edge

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

void View::drawHandlesAndPoints (juce::Graphics& g, Pattern& pattern) const
{
    const auto points = pattern.getPoints();
    const auto segments = pattern.getSegments();
    const bool noDrag = selectedPoint == -1 && selectedMidpoint == -1;

    std::vector<std::optional<juce::Point<double>>> handles;
    handles.reserve (segments.size());

    for (const auto& s : segments)
    {
        auto handle = tensionHandle (pattern, s);

        if (handle)
            handle = toPixel (handle->x, handle->y);

        handles.push_back (handle);
    }

    const auto handleAt = [&handles] (int k) -> std::optional<juce::Point<double>>
    {
        return k >= 0 && (size_t) k < handles.size() ? handles[(size_t) k] : std::nullopt;
    };

    g.setColour (globals::COLOR_ACTIVE);

    for (const auto& handle : handles)
        if (handle)
            drawSmall (g, circle (*handle, 3.0f), [&] (auto r) { g.drawEllipse (r, 2.0f); });

    if (const auto hovered = handleAt (hoverMidpoint); hovered && noDrag)
    {
        g.setColour (colourHandleHover);
        drawSmall (g, circle (*hovered, 7.0f), [&] (auto r) { g.fillEllipse (r); });
    }

    if (const auto dragged = handleAt (selectedMidpoint))
    {
        g.setColour (globals::COLOR_ACTIVE);
        drawSmall (g, circle (*dragged, 3.0f), [&] (auto r) { g.fillEllipse (r); });

        if (const int count = repeatCount (segments[(size_t) selectedMidpoint]); count > 0)
        {
            const juce::Rectangle<float> label ((float) ((int) dragged->x - 15), (float) ((int) dragged->y - 25), 30.0f, 20.0f);
            g.setColour (colourLabelBack);
            g.fillRoundedRectangle (label, 4.0f);
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (14.0f));
            g.drawText (juce::String (count), label, juce::Justification::centred, true);
        }
    }

    const auto pixelOf = [this, &points] (int i) { return toPixel (points[(size_t) i].x, points[(size_t) i].y); };
    const auto isPoint = [&points] (int i) { return i >= 0 && (size_t) i < points.size(); };

    g.setColour (juce::Colours::white);

    for (int i = 0; i < (int) points.size(); ++i)
        drawSmall (g, circle (pixelOf (i), 4.0f), [&] (auto r) { g.fillEllipse (r); });

    if (isPoint (hoverPoint) && noDrag)
    {
        g.setColour (withAlphaByte (juce::Colours::white, 0x80));
        drawSmall (g, circle (pixelOf (hoverPoint), 7.0f), [&] (auto r) { g.fillEllipse (r); });
    }

    if (isPoint (selectedPoint))
    {
        g.setColour (withAlphaByte (juce::Colours::red, 0x80));
        drawSmall (g, circle (pixelOf (selectedPoint), 4.0f), [&] (auto r) { g.fillEllipse (r); });
    }
}

// The rubber band as drawn: its corners held to the View.
std::optional<juce::Rectangle<int>> View::rubberBand() const
{
    if (selectionStart.x == -1 || selectionStart == selectionEnd)
        return std::nullopt;

    const auto clampToView = [this] (juce::Point<int> p)
    {
        return juce::Point<int> (juce::jlimit (0, getWidth(), p.x), juce::jlimit (0, getHeight(), p.y));
    };

    const auto a = clampToView (selectionStart);
    const auto b = clampToView (selectionEnd);
    return juce::Rectangle<int> (std::min (a.x, b.x), std::min (a.y, b.y), std::abs (a.x - b.x), std::abs (a.y - b.y));
}

void View::drawRubberBand (juce::Graphics& g) const
{
    const auto band = rubberBand();

    if (! band)
        return;

    g.setColour (colourSelection);
    g.drawRect (*band, 1);
    g.setColour (colourSelectionFill);
    g.fillRect (*band);
}

bool View::showsStamp() const
{
    return mode() == paintMode && (isMouseOver() || stampTool.dragging);
}

// The cursor line shows while playing; the ring stays where playback left it.
// Drawn from the frame of the last tick, which repainted where it moved.
void View::drawPlayCursor (juce::Graphics& g) const
{
    const float x = (float) viewBounds.getX();
    const float y = (float) viewBounds.getY();
    const float w = (float) viewBounds.getWidth();
    const float h = (float) viewBounds.getHeight();
    const auto& shown = picture.cursor;
    const float px = x + (float) shown.x * w;

    if (shown.line)
    {
        g.setColour (colourPlayheadLine);
        g.drawLine (px, y, px, y + h);
    }

    g.setColour (colourPlayhead);
    drawSmall (g, { px - 5.0f, y + (1.0f - (float) shown.y) * h - 5.0f, 10.0f, 10.0f }, [&] (auto r) { g.drawEllipse (r, 1.0f); });
}

// The cells' tensions, skews or mirror flags, in the sequencer's tool modes.
void View::drawSequencerOverlay (juce::Graphics& g) const
{
    const auto& seq = *audioProcessor.sequencer;
    const auto editMode = seq.editMode;

    if (editMode != SeqEditMode::Tension && editMode != SeqEditMode::TensionAtk && editMode != SeqEditMode::TensionRel
        && editMode != SeqEditMode::FlipX && editMode != SeqEditMode::Skew)
        return;

    const auto vb = seq.viewBounds.toFloat();
    g.setColour (withAlphaByte (juce::Colours::black, 0x40));
    g.fillRect (vb);

    const auto cellRect = [&vb] (const Cell& c, float top, float height)
    {
        return juce::Rectangle<float> (vb.getX() + (float) c.minX * vb.getWidth(), top, (float) (c.maxX - c.minX) * vb.getWidth(), height);
    };

    if (editMode == SeqEditMode::FlipX)
    {
        g.setColour (colourFlipped);

        for (const auto& c : seq.cells)
            if (c.invertX)
                g.fillRect (cellRect (c, vb.getY(), vb.getHeight()));

        return;
    }

    const auto valueOf = [editMode] (const Cell& c)
    {
        if (editMode == SeqEditMode::Tension)
            return -(std::abs (c.tensionAtk) > std::abs (c.tensionRel) ? c.tensionAtk : c.tensionRel);

        if (editMode == SeqEditMode::TensionAtk)
            return -(c.invertX ? c.tensionRel : c.tensionAtk);

        if (editMode == SeqEditMode::TensionRel)
            return -(c.invertX ? c.tensionAtk : c.tensionRel);

        return -c.skew;
    };

    g.setColour (editMode == SeqEditMode::Tension ? colourTension
                 : editMode == SeqEditMode::TensionAtk ? colourTensionAtk : colourTensionRel);
    const float middle = vb.getY() + vb.getHeight() / 2.0f;

    for (const auto& c : seq.cells)
    {
        const double v = valueOf (c);
        const float height = (float) std::abs (v) * vb.getHeight() / 2.0f;

        if (v > 0.0)
            g.fillRect (cellRect (c, middle - height, height));
        else if (v < 0.0)
            g.fillRect (cellRect (c, middle, height));
        else
            g.fillRect (cellRect (c, middle - 1.0f, 2.0f));
    }
}
