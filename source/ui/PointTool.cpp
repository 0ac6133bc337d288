/*
 * Edits the points and tensions of the view's shown pattern with the mouse, and draws their marks
 * over the curve. Hit tests turn a pixel position into a point index or a segment index, and
 * mouseDown stores the hit in selectedPoint or selectedMidpoint. mouseDrag then edits that index
 * through Pattern::edit. In every index, -1 means none. While a selection handle of
 * view.multiselect is hovered, presses and drags go to multiselect instead. addToScene names the
 * pixel areas whose marks drawHandlesAndPoints paints, and both apply the same hover and drag
 * conditions.
 */
#include "PointTool.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "SmallShapes.h"
#include "View.h"
#include "globals.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// A point is hit inside a square of 7 pixels either way around its pixel position, edges included.
constexpr int pointHitRadius = 7;
// A tension handle's hit square is 5 pixels either way.
constexpr int handleHitRadius = 5;
// A segment narrower or flatter than this, in pattern units, gets no tension handle.
constexpr double smallestHandleSpan = 0.01;
// The gap a dragged point keeps from a neighbour's x, so two points never share an x.
constexpr double neighbourMargin = 1e-8;
// 500 pixels of vertical drag change the tension by 1. The full range of -1..1 takes 1000 pixels,
// and a 250-pixel drag changes it by 0.5.
constexpr float pixelsPerTension = 500.0f;

const juce::Colour colourHandleHover = globals::COLOR_ACTIVE.withAlpha ((juce::uint8) 0x80);
const juce::Colour colourLabelBack = globals::COLOR_BG.withAlpha ((juce::uint8) 0xbf);

// Segment k runs from point k-1 to point k; segment 0 comes from the last
// point's copy and the last segment goes to the first point's copy.
int shapingPoint (int segment, int numPoints)
{
    // With 4 points, segment 0 and segment 4 are both shaped by point 3, and segment 2 by point 1.
    return segment >= 1 ? segment - 1 : numPoints - 1;
}
int rightEndPoint (int segment, int numPoints)
{
    // With 4 points, segment 4 ends at point 0, the first point's copy, and segment 2 ends at
    // point 2.
    return segment < numPoints ? segment : segment - numPoints;
}
bool isSegmentOf (int segment, int numPoints)
{
    // Valid segment indices run from 0 to numPoints inclusive, so n points give n+1 segments here.
    return numPoints > 0 && segment >= 0 && segment <= numPoints;
}

// Where the tension handle of a segment sits, in pattern units; none for
// segments too small to drag and for Hold segments.
std::optional<juce::Point<double>> tensionHandle (Pattern& pattern, const Segment& s)
{
    if (std::abs (s.x2 - s.x1) < smallestHandleSpan || std::abs (s.y2 - s.y1) < smallestHandleSpan || s.type == Hold)
        return std::nullopt;

    // The middle of the part of the segment inside 0..1. For a segment from a copy at x1 = -0.2 to
    // x2 = 0.4, mx = (0 + 0.4) / 2 = 0.2.
    const double mx = (std::max (0.0, s.x1) + std::min (1.0, s.x2)) / 2.0;
    const bool inside = s.x1 >= 0.0 && s.x2 <= 1.0;
    // Types from SCurve onward in the enumeration that lie wholly inside the window put the handle
    // halfway between the ends. Every other case reads the curve's own y at mx.
    const double my = s.type >= SCurve && inside ? (s.y1 + s.y2) / 2.0 : pattern.get_y_at (mx);
    return juce::Point<double> { mx, my };
}

// Pulses, half waves or steps a repeating segment shows while its tension is dragged.
int repeatCount (const Segment& s)
{
    // The squared tension capped at 1, so -0.5 and 0.5 both give 0.25. A NaN or infinite tension
    // counts as 0.
    const double t2 = std::isfinite (s.tension) ? std::min (s.tension * s.tension, 1.0) : 0.0;

    switch (s.type)
    {
        // At least one pulse. Tension 0.5 gives floor(25) = 25.
        case Pulse: return std::max (1, (int) std::floor (100.0 * t2));
        case Wave:
        // floor(100 * t2 + 1) - 1 is 0 for t2 below 0.01, and a count of 0 shows no label.
        case Triangle: return (int) std::floor (100.0 * t2 + 1.0) - 1;
        // At least two steps. Tension 0.5 gives floor(37.5) = 37.
        case Stairs: return std::max (2, (int) std::floor (150.0 * t2));
        case SmoothStairs: return std::max (1, (int) std::floor (150.0 * t2));
        default: return 0;
    }
}

// The box of the count label over a dragged tension handle.
juce::Rectangle<float> countLabel (juce::Point<double> handle)
{
    // A 30 by 20 box centred over the handle, ending 5 pixels above it. The handle's coordinates
    // are truncated to whole pixels first.
    return { (float) ((int) handle.x - 15), (float) ((int) handle.y - 25), 30.0f, 20.0f };
}

// Pixels around a small shape its smoothed edge may reach.
constexpr int smoothedEdge = 2;

} // namespace

PointTool::PointTool (View& v) : view (v) {}

//==============================================================================
// Hit tests

int PointTool::getHoveredPoint (int x, int y)
{
    // Scanned in list order and the first hit returned, so of overlapping points the lowest index
    // wins.
    const auto points = view.shownPattern().getPoints();

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto p = view.mapping.toPixel (points[i].x, points[i].y);
        const int px = (int) p.x;
        const int py = (int) p.y;

        if (px - pointHitRadius <= x && x <= px + pointHitRadius && py - pointHitRadius <= y && y <= py + pointHitRadius)
            return (int) i;
    }

    return -1;
}

int PointTool::getHoveredMidpoint (int x, int y)
{
    auto& pattern = view.shownPattern();
    const auto segments = pattern.getSegments();

    for (size_t k = 0; k < segments.size(); ++k)
    {
        // The returned k is a segment index, numbered as shapingPoint and rightEndPoint expect.
        const auto handle = tensionHandle (pattern, segments[k]);

        if (! handle)
            continue;

        const auto p = view.mapping.toPixel (handle->x, handle->y);

        if (std::abs ((int) p.x - x) <= handleHitRadius && std::abs ((int) p.y - y) <= handleHitRadius)
            return (int) k;
    }

    return -1;
}

void PointTool::dropHover()
{
    // Clears the multiselect's hover handle together with this tool's own hover indices.
    hoverPoint = hoverMidpoint = view.multiselect.hoverHandle = -1;
}

// Hover only while no point or tension drag runs: a selection handle first,
// then a point, then a tension handle.
void PointTool::mouseMove (const juce::MouseEvent& e)
{
    if (selectedPoint >= 0 || selectedMidpoint >= 0)
        return;

    auto& multiselect = view.multiselect;
    multiselect.mouseMove (e);

    if (multiselect.hoverHandle >= 0)
        return;

    hoverPoint = getHoveredPoint (e.x, e.y);

    // A point under the pointer wins over a tension handle there.
    if (hoverPoint == -1)
        hoverMidpoint = getHoveredMidpoint (e.x, e.y);
}

void PointTool::mouseExit()
{
    // Leaving the view also drops any point or tension drag in progress.
    selectedPoint = selectedMidpoint = hoverPoint = hoverMidpoint = -1;
}

void PointTool::mouseDown (const juce::MouseEvent& e)
{
    auto& multiselect = view.multiselect;

    if (e.mods.isLeftButtonDown())
    {
        // A left press on a selection handle hands the whole gesture to the multiselect, with the
        // pointer hidden.
        if (multiselect.hoverHandle >= 0)
        {
            view.setMouseCursor (juce::MouseCursor::NoCursor);
            multiselect.mouseDown (e);
            return;
        }

        startPointOrTensionDrag (e);
    }
    else if (e.mods.isRightButtonDown() && multiselect.hoverHandle < 0)
    {
        // The menu opens only over a point. The index is kept for showPointMenu, which captures it
        // in the handler.
        rightClickPoint = getHoveredPoint (e.x, e.y);

        if (rightClickPoint >= 0)
            showPointMenu();
    }
}

void PointTool::startPointOrTensionDrag (const juce::MouseEvent& e)
{
    selectedPoint = getHoveredPoint (e.x, e.y);

    if (selectedPoint == -1)
        selectedMidpoint = getHoveredMidpoint (e.x, e.y);

    if (selectedPoint >= 0)
    {
        // A point drag hides the pointer but keeps it bounded, unlike a tension drag.
        view.setMouseCursor (juce::MouseCursor::NoCursor);
        return;
    }

    if (selectedMidpoint < 0)
    {
        // A press on empty space starts a rubber band. mouseDrag and mouseUp read a non-negative
        // selectionStart.x as a band in progress.
        view.selectionStart = view.selectionEnd = e.getPosition();
        return;
    }

    const auto points = view.shownPattern().getPoints();
    const int n = (int) points.size();

    // The segment index may not match the shown pattern's point count, in which case no tension
    // drag starts.
    if (! isSegmentOf (selectedMidpoint, n))
    {
        selectedMidpoint = -1;
        return;
    }

    // The drag measures from the tension and y at the press, so each event sets the tension from
    // that start rather than adding to the last event's result.
    origTension = points[(size_t) shapingPoint (selectedMidpoint, n)].tension;
    origY = e.y;
    // Unbounded movement lets the drag continue past the screen edge. mouseUp then puts the
    // pointer back on the curve.
    e.source.enableUnboundedMouseMovement (true);
    view.setMouseCursor (juce::MouseCursor::NoCursor);
}

void PointTool::mouseDrag (const juce::MouseEvent& e)
{
    auto& multiselect = view.multiselect;

    if (multiselect.hoverHandle >= 0)
    {
        if (e.mods.isLeftButtonDown())
            multiselect.mouseDrag (e);

        return;
    }

    // Right-button drags change nothing.
    if (e.mods.isRightButtonDown())
        return;

    if (selectedPoint >= 0)
        dragPoint (e);
    else if (selectedMidpoint >= 0)
        dragTension (e);
    else if (view.selectionStart.x >= 0)
        view.selectionEnd = e.getPosition();
}

// The point follows the mouse within the window, keeping its place in the
// list: it stays just inside its neighbours instead of passing them.
void PointTool::dragPoint (const juce::MouseEvent& e)
{
    auto position = e.getPosition().toDouble();

    if (view.isSnapping (e))
        position = view.snapToGrid (position);

    // Snapping, when on, happens in pixels before the conversion, and the result is clamped to the
    // window.
    double x = juce::jlimit (0.0, 1.0, view.mapping.xToPattern (position.x));
    const double y = juce::jlimit (0.0, 1.0, view.mapping.yToPattern (position.y));
    const auto i = (size_t) selectedPoint;

    view.shownPattern().edit (
        [&] (std::vector<PPoint>& points)
        {
            // The index can be out of range once the pattern has been replaced or shortened during
            // the drag.
            if (i >= points.size())
                return;

            // The right clamp comes first and the left one last. With neighbours at 0.3 and 0.5
            // and the mouse at 0.7, x becomes 0.5 - 1e-8.
            if (i + 1 < points.size() && x >= points[i + 1].x)
                x = points[i + 1].x - neighbourMargin;

            if (i > 0 && points[i - 1].x >= x)
                x = points[i - 1].x + neighbourMargin;

            points[i].x = x;
            points[i].y = y;
        },
        Pattern::Order::keep);
}

// Dragging down bends a segment that falls on screen further, whichever way
// the segment runs.
void PointTool::dragTension (const juce::MouseEvent& e)
{
    // Measured from the press, not from the previous event.
    const float dy = (float) (e.y - origY);

    view.shownPattern().edit (
        [&] (std::vector<PPoint>& points)
        {
            const int n = (int) points.size();

            if (! isSegmentOf (selectedMidpoint, n))
                return;

            auto& shaping = points[(size_t) shapingPoint (selectedMidpoint, n)];
            // Compared in pattern units: the segment falls when its right end's y is greater than
            // the shaping point's y.
            const bool falls = points[(size_t) rightEndPoint (selectedMidpoint, n)].y > shaping.y;
            const float change = falls ? dy / pixelsPerTension : -dy / pixelsPerTension;
            // From origTension 0.9, a drag of 100 pixels down on a falling segment gives 0.9 +
            // 0.2, which is clamped to 1.
            shaping.tension = juce::jlimit (-1.0f, 1.0f, (float) origTension + change);
        },
        Pattern::Order::keep);
}

// After a point drag nothing is left to do; after a tension drag the pointer
// returns to the curve; a rubber band big enough selects; a click clears the
// selection or, with Alt, inserts a point.
void PointTool::mouseUp (const juce::MouseEvent& e)
{
    // selectedPoint stays set here. endGesture, resync or mouseExit clears it.
    if (selectedPoint >= 0)
        return;

    if (selectedMidpoint >= 0)
    {
        returnPointerToCurve (e);
        return;
    }

    auto& multiselect = view.multiselect;
    const auto start = view.selectionStart;
    const auto end = view.selectionEnd;
    // Either way a band needs at least 5 pixels: a band 3 wide and 6 high counts, one 4 by 4 does
    // not.
    const bool bandBigEnough = std::abs (start.x - end.x) > 4 || std::abs (start.y - end.y) >= 5;

    if (start.x >= 0 && bandBigEnough)
        multiselect.makeSelection (e, start, end);
    else if (multiselect.hoverHandle >= 0)
        multiselect.mouseUp (e);
    else if (! multiselect.isEmpty())
        multiselect.clearSelection();
    else if (e.mods.isAltDown() && getHoveredPoint (e.x, e.y) == -1 && getHoveredMidpoint (e.x, e.y) == -1)
        insertNewPoint (e);
}

void PointTool::endGesture()
{
    // A pending point menu is unaffected, because its handler captured the index and id when it
    // opened.
    selectedPoint = selectedMidpoint = rightClickPoint = -1;
}

// The pointer, hidden and unbounded during the drag, reappears on the curve at
// the x where the drag began.
void PointTool::returnPointerToCurve (const juce::MouseEvent& e)
{
    // Uses the press's x, so the pointer returns to the column where the drag began, at the
    // curve's new height.
    juce::Desktop::setMousePosition (curvePointOnScreen (e.getMouseDownPosition().x));
}

// Goes through the component's screen transform, so it lands right at every scale.
juce::Point<int> PointTool::curvePointOnScreen (int sx)
{
    // The pixel x goes to pattern x, the curve's y there, and back to a truncated pixel y.
    const double y = view.shownPattern().get_y_at (view.mapping.xToPattern (sx));
    const int py = (int) view.mapping.yToPixel (y);
    return view.localPointToGlobal (juce::Point<int> (sx, py));
}

// Deletes the point under the mouse, or resets the tension under it, or inserts
// a point: one undo step.
void PointTool::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Right-button double-clicks are ignored.
    if (e.mods.isRightButtonDown())
        return;

    // A double-click on a selection handle only clears the selection.
    if (view.multiselect.hoverHandle >= 0)
    {
        view.multiselect.clearSelection();
        return;
    }

    auto& pattern = view.shownPattern();
    const int p = getHoveredPoint (e.x, e.y);
    // Both hits are taken before any edit, and a point takes precedence over a handle.
    const int m = getHoveredMidpoint (e.x, e.y);
    // The pattern as it stands before whichever branch below runs, for recordUndoPoint at the end.
    view.snapshot.emplace (pattern);

    if (p >= 0)
    {
        pattern.edit (
            [p] (std::vector<PPoint>& points)
            {
                // The index is checked again inside the edit, since the list handed over may
                // differ from the one hit.
                if ((size_t) p < points.size())
                    points.erase (points.begin() + p);
            },
            Pattern::Order::keep);

        // The deleted point's index and those after it now name other points, so the hover is
        // dropped.
        hoverPoint = hoverMidpoint = -1;
    }
    else if (m >= 0)
    {
        pattern.edit (
            [m] (std::vector<PPoint>& points)
            {
                const int n = (int) points.size();

                if (isSegmentOf (m, n))
                    points[(size_t) shapingPoint (m, n)].tension = 0.0;
            },
            Pattern::Order::keep);
    }
    else
    {
        insertNewPoint (e);
    }

    view.recordUndoPoint();
}

void PointTool::insertNewPoint (const juce::MouseEvent& e)
{
    auto position = e.getPosition().toDouble();

    if (view.isSnapping (e))
        position = view.snapToGrid (position);

    const double x = view.mapping.xToPattern (position.x);
    const double y = view.mapping.yToPattern (position.y);

    // Written as a negation so that a NaN coordinate fails too and nothing is inserted.
    if (! (x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0))
        return;

    view.shownPattern().edit (
        [x, y, type = view.audioProcessor.options.pointMode] (std::vector<PPoint>& points) {
            // Appended with a fresh id from the shared counter, tension 0 and the current point
            // mode. This edit uses Pattern::edit's default order, unlike the in-place edits.
            points.push_back ({ Pattern::pointsIDCounter++, x, y, 0.0, type });
        });
}

juce::PopupMenu PointTool::createPointMenu (int pointIndex)
{
    const auto points = view.shownPattern().getPoints();
    // -1 for an index that no longer names a point, so no item is ticked.
    const int type = (size_t) pointIndex < points.size() ? points[(size_t) pointIndex].type : -1;

    juce::PopupMenu menu;

    for (int i = 0; i < (int) pointTypeNames.size(); ++i)
        menu.addItem (i + 1, pointTypeNames[(size_t) i].full, true, i == type);

    return menu;
}

void PointTool::showPointMenu()
{
    view.showMenu (createPointMenu (rightClickPoint), pointMenuHandler (rightClickPoint));
}

std::function<void (int)> PointTool::pointMenuHandler (int pointIndex)
{
    const auto points = view.shownPattern().getPoints();
    // The id at the time the menu opens. 0 when the index is already out of range.
    const auto id = (size_t) pointIndex < points.size() ? points[(size_t) pointIndex].id : 0;

    // The SafePointer keeps a result that arrives after the view is deleted from reaching this
    // tool.
    return [safe = juce::Component::SafePointer<View> (&view), pointIndex, id] (int result)
    {
        if (safe != nullptr)
            safe->pointTool.handlePointMenuResult (pointIndex, id, result);
    };
}

void PointTool::handlePointMenuResult (int pointIndex, std::uint64_t pointId, int result)
{
    // 0 means the menu was dismissed.
    if (result <= 0)
        return;

    auto& pattern = view.shownPattern();
    const auto points = pattern.getPoints();
    const auto i = (size_t) pointIndex;

    // The pattern may have been replaced or shortened while the menu was open.
    if (pointIndex < 0 || i >= points.size() || points[i].id != pointId || points[i].type == result - 1)
        return;

    // Built from the pattern before the edit, and handed to createUndoPointFromSnapshot after it.
    // The type check above means an unchanged type records no step.
    Pattern::UndoStep step (pattern);

    pattern.edit (
        [i, type = result - 1] (std::vector<PPoint>& list)
        {
            if (i < list.size())
                list[i].type = type;
        },
        Pattern::Order::keep);

    view.audioProcessor.createUndoPointFromSnapshot (step);
}

void PointTool::resync()
{
    // Forgets every drag and hover index, keeping nothing that names a point or segment.
    selectedPoint = selectedMidpoint = hoverPoint = hoverMidpoint = -1;
}

//==============================================================================
// Drawing

void PointTool::drawOverCurve (juce::Graphics& g, bool)
{
    drawHandlesAndPoints (g, view.shownPattern());
}

// The hover rings and the dragged point's or handle's marks, where they are
// drawn: entering or leaving a point repaints only its ring. The points and
// handles themselves move with the curve, whose changed columns are repainted.
void PointTool::addToScene (ViewScene& scene, bool) const
{
    auto& pattern = view.shownPattern();
    const auto points = pattern.getPoints();
    const auto segments = pattern.getSegments();
    // Hover rings are left out while a point or tension drag runs, as in drawHandlesAndPoints.
    const bool noDrag = selectedPoint == -1 && selectedMidpoint == -1;
    juce::RectangleList<int> area;

    // The circle's bounding pixels, widened by the smoothed edge, form the area to repaint.
    const auto ring = [&area] (juce::Point<double> centre, float radius)
    { area.add (SmallShapes::circle (centre, radius).getSmallestIntegerContainer().expanded (smoothedEdge)); };

    // An index of -1, or one past the current lists, gives no mark.
    const auto pointAt = [&] (int i) -> std::optional<juce::Point<double>>
    {
        if (i < 0 || (size_t) i >= points.size())
            return std::nullopt;

        return view.mapping.toPixel (points[(size_t) i].x, points[(size_t) i].y);
    };

    const auto handleAt = [&] (int k) -> std::optional<juce::Point<double>>
    {
        if (k < 0 || (size_t) k >= segments.size())
            return std::nullopt;

        const auto handle = tensionHandle (pattern, segments[(size_t) k]);
        return handle ? std::optional (view.mapping.toPixel (handle->x, handle->y)) : std::nullopt;
    };

    if (noDrag)
    {
        if (const auto p = pointAt (hoverPoint))
            ring (*p, 7.0f);

        if (const auto h = handleAt (hoverMidpoint))
            ring (*h, 7.0f);
    }

    // The ring radii match the drawn marks: 4 pixels for a dragged point, 3 for a dragged handle.
    if (const auto p = pointAt (selectedPoint))
        ring (*p, 4.0f);

    int count = 0;

    if (const auto h = handleAt (selectedMidpoint))
    {
        ring (*h, 3.0f);
        count = repeatCount (segments[(size_t) selectedMidpoint]);

        // The label's area is added only when a count is drawn, the same condition
        // drawHandlesAndPoints uses.
        if (count > 0)
            area.add (countLabel (*h).getSmallestIntegerContainer().expanded (smoothedEdge));
    }

    scene.mark (area) << hoverPoint << hoverMidpoint << selectedPoint << selectedMidpoint << count;
}

void PointTool::drawHandlesAndPoints (juce::Graphics& g, Pattern& pattern) const
{
    const auto points = pattern.getPoints();
    const auto segments = pattern.getSegments();
    const bool noDrag = selectedPoint == -1 && selectedMidpoint == -1;

    std::vector<std::optional<juce::Point<double>>> handles;
    handles.reserve (segments.size());

    // One entry per segment, converted to pixels once. A segment without a handle keeps an empty
    // entry, so entry k stays aligned with segment k.
    for (const auto& s : segments)
    {
        auto handle = tensionHandle (pattern, s);

        if (handle)
            handle = view.mapping.toPixel (handle->x, handle->y);

        handles.push_back (handle);
    }

    const auto handleAt = [&handles] (int k) -> std::optional<juce::Point<double>>
    { return k >= 0 && (size_t) k < handles.size() ? handles[(size_t) k] : std::nullopt; };

    g.setColour (globals::COLOR_ACTIVE);

    // Every handle first as a 2-pixel outline of radius 3. The hovered and dragged handles are
    // filled over it.
    for (const auto& handle : handles)
        if (handle)
            SmallShapes::draw (g, SmallShapes::circle (*handle, 3.0f), [&] (auto r) { g.drawEllipse (r, 2.0f); });

    if (const auto hovered = handleAt (hoverMidpoint); hovered && noDrag)
    {
        g.setColour (colourHandleHover);
        SmallShapes::draw (g, SmallShapes::circle (*hovered, 7.0f), [&] (auto r) { g.fillEllipse (r); });
    }

    if (const auto dragged = handleAt (selectedMidpoint))
    {
        g.setColour (globals::COLOR_ACTIVE);
        SmallShapes::draw (g, SmallShapes::circle (*dragged, 3.0f), [&] (auto r) { g.fillEllipse (r); });

        if (const int count = repeatCount (segments[(size_t) selectedMidpoint]); count > 0)
        {
            const auto label = countLabel (*dragged);
            g.setColour (colourLabelBack);
            g.fillRoundedRectangle (label, 4.0f);
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (14.0f));
            // The final argument lets a count too wide for the box end with an ellipsis.
            g.drawText (juce::String (count), label, juce::Justification::centred, true);
        }
    }

    // pixelOf does no range check; the hover and drag marks below check with isPoint first.
    const auto pixelOf = [this, &points] (int i) { return view.mapping.toPixel (points[(size_t) i].x, points[(size_t) i].y); };
    const auto isPoint = [&points] (int i) { return i >= 0 && (size_t) i < points.size(); };

    g.setColour (juce::Colours::white);

    // Points are drawn after the handles, so a point sits above any handle it overlaps.
    for (int i = 0; i < (int) points.size(); ++i)
        SmallShapes::draw (g, SmallShapes::circle (pixelOf (i), 4.0f), [&] (auto r) { g.fillEllipse (r); });

    if (isPoint (hoverPoint) && noDrag)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        SmallShapes::draw (g, SmallShapes::circle (pixelOf (hoverPoint), 7.0f), [&] (auto r) { g.fillEllipse (r); });
    }

    if (isPoint (selectedPoint))
    {
        // The dragged point is tinted with half-transparent red over its white dot, at the same
        // radius.
        g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0x80));
        SmallShapes::draw (g, SmallShapes::circle (pixelOf (selectedPoint), 4.0f), [&] (auto r) { g.fillEllipse (r); });
    }
}
