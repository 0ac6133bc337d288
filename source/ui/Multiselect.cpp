/*
 * Keeps a selection of pattern points by id, each with its relative place (areaX, areaY) inside a
 * four-corner area held in view pixels, and reshapes the points by reshaping that area.
 * makeSelection and selectAll fill the list, and recalcSelectionArea derives the area and the
 * places from the points. mouseMove picks the hovered handle or the inside. mouseDown snapshots
 * the area, its bounds and the shown pattern and its version. mouseDrag then skews, moves, scales
 * or mirrors the corners, and updatePointsToSelection maps every place back through them into the
 * shown pattern. mouseUp folds any mirroring into the places.
 */
#include "Multiselect.h"

#include "GridSnap.h"
#include "PluginProcessor.h"
#include "ViewPicture.h"
#include "globals.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double handleOffset = 8.0;    // corner handles sit this far outside the area's corners
constexpr int handleHalf = 3;           // half the side of a handle's square
constexpr double spanTolerance = 1e-5;  // smaller differences do not count as a span
constexpr double rightEdgeInset = 1e-8; // keeps points mapped onto the right edge below x = 1

// Which corners a handle's edges move, by handle 1..8 (top-left .. bottom-right)
bool movesLeft (int h)
{
    return h == 1 || h == 4 || h == 6;
}
bool movesRight (int h)
{
    return h == 3 || h == 5 || h == 8;
}
// Handles 2 and 7 move no left or right edge, and handles 4 and 5 no top or bottom edge.
bool movesTop (int h)
{
    return h == 1 || h == 2 || h == 3;
}
bool movesBottom (int h)
{
    return h == 6 || h == 7 || h == 8;
}

// Returns points.end() when the id is no longer in the list, so callers check before writing or
// erasing.
std::vector<PPoint>::iterator pointWithId (std::vector<PPoint>& points, std::uint64_t id)
{
    return std::find_if (points.begin(), points.end(), [id] (const PPoint& p) { return p.id == id; });
}

// Holds one axis of the dragged box inside the window A .. A + S: a box pushed
// past an edge slides back, one larger than the window is cut to it.
void keepInside (double& start, double& end, double A, double S, bool isX)
{
    // Example with A = 0 and S = 100: start 80, end 120 has size 40 and is pushed past the end by
    // 20. newStart becomes 60 and newSize 40, and because 60 + 40 reaches the right edge on x,
    // newSize loses the inset. Start -10, end 30 becomes 0..40.
    const double size = end - start;

    if (start < A)
        end = A + size;

    const double newEnd = std::min (A + S, end);
    double newStart = std::max (A, start);

    if (end > A + S)
        newStart -= end - (A + S);

    newStart = std::min (newEnd, newStart);
    double newSize = newEnd - newStart;

    if (newSize > S)
    {
        newSize = S;
        newStart = A;
    }

    if (isX && newStart + newSize == A + S)
        newSize -= rightEdgeInset;

    start = newStart;
    end = newStart + newSize;
}

juce::Rectangle<double> boundsOf (const Multiselect::Corners& corners, const juce::Rectangle<int>& vb)
{
    // lo starts at the view's far corner and hi at -1, so the four corners always replace both and
    // the result is their bounding box.
    juce::Point<double> lo { (double) vb.getRight(), (double) vb.getBottom() }, hi { -1.0, -1.0 };

    for (auto& c : corners)
    {
        lo = { std::min (lo.x, c.x), std::min (lo.y, c.y) };
        hi = { std::max (hi.x, c.x), std::max (hi.y, c.y) };
    }

    return { lo.x, lo.y, hi.x - lo.x, hi.y - lo.y };
}
}

Multiselect::Multiselect (KOLVEXAudioProcessor& p, const ViewMapping& m) : audioProcessor (p), mapping (m) {}

//==============================================================================
// Spans, handles and the area's outline

bool Multiselect::spansX() const
{
    // On an empty list any_of never calls the lambda, so front() is not reached. Otherwise every
    // point is compared with the first.
    return std::any_of (selectionPoints.begin(), selectionPoints.end(),
                        [this] (const SelPoint& s) { return std::abs (s.x - selectionPoints.front().x) > spanTolerance; });
}

bool Multiselect::spansY() const
{
    return std::any_of (selectionPoints.begin(), selectionPoints.end(),
                        [this] (const SelPoint& s) { return std::abs (s.y - selectionPoints.front().y) > spanTolerance; });
}

bool Multiselect::showsHandles() const
{
    // A single point, or several on one spot within the tolerance, gets no handles.
    return selectionPoints.size() >= 2 && (spansX() || spansY());
}

bool Multiselect::isHandleOffered (int handle) const
{
    if (handle < 1 || handle > 8 || ! showsHandles())
        return false;

    const bool x = spansX(), y = spansY();

    if (x && y)
        return true;

    // Points on one horizontal line offer only the side handles 4 and 5; points on one vertical
    // line offer only 2 and 7.
    return x ? (handle == 4 || handle == 5) : (handle == 2 || handle == 7);
}

// A corner handle's exact position: the corner pushed outward diagonally.
juce::Point<double> Multiselect::handleCorner (int handle) const
{
    const auto& a = selectionArea;

    switch (handle)
    {
        case 1: return a[topLeft] + juce::Point<double> (-handleOffset, -handleOffset);
        case 3: return a[topRight] + juce::Point<double> (handleOffset, -handleOffset);
        case 6: return a[bottomLeft] + juce::Point<double> (-handleOffset, handleOffset);
        case 8: return a[bottomRight] + juce::Point<double> (handleOffset, handleOffset);
        // Edge handles have no corner of their own; getHandlePosition takes them midway between
        // two corner handles instead.
        default: return {};
    }
}

juce::Point<int> Multiselect::getHandlePosition (int handle) const
{
    // Example: handle 2 lies halfway between handles 1 and 3, on the outline's top side.
    const auto midway = [this] (int a, int b) { return (handleCorner (a) + handleCorner (b)) * 0.5; };
    juce::Point<double> p;

    switch (handle)
    {
        case 2: p = midway (1, 3); break;
        case 4: p = midway (1, 6); break;
        case 5: p = midway (3, 8); break;
        case 7: p = midway (6, 8); break;
        default: p = handleCorner (handle); break;
    }

    return { (int) p.x, (int) p.y };
}

juce::Path Multiselect::getOutlinePath() const
{
    juce::Path path;
    // The outline runs through the corner handles, 8 px outside the area, so it still encloses
    // points whose area has zero width or height.
    path.startNewSubPath (handleCorner (1).toFloat());
    path.lineTo (handleCorner (3).toFloat());
    path.lineTo (handleCorner (8).toFloat());
    path.lineTo (handleCorner (6).toFloat());
    path.closeSubPath();
    return path;
}

bool Multiselect::isSnapping (const juce::MouseEvent& e) const
{
    return GridSnap::isSnapping (audioProcessor, e.mods);
}

//==============================================================================
// Mouse gestures

void Multiselect::mouseMove (const juce::MouseEvent& e)
{
    // -1 means nothing, 0 the inside of the area, and 1..8 a handle. Handles are tested first, so
    // one overlapping the area wins.
    hoverHandle = -1;

    if (selectionPoints.empty())
        return;

    const auto m = e.getPosition();

    if (showsHandles())
    {
        for (int h = 1; h <= 8; ++h)
        {
            if (! isHandleOffered (h))
                continue;

            const auto hp = getHandlePosition (h);

            // A half-open square of 2 * handleHalf px around the handle, the same square
            // drawSelection fills.
            if (hp.x - handleHalf <= m.x && m.x < hp.x + handleHalf && hp.y - handleHalf <= m.y && m.y < hp.y + handleHalf)
            {
                hoverHandle = h;
                return;
            }
        }
    }

    // Inside: within the quadrilateral through the corner handles
    juce::Point<int> lo { mapping.bounds().getRight(), mapping.bounds().getBottom() }, hi { -1, -1 };
    const juce::Point<int> corners[] = { getHandlePosition (1), getHandlePosition (3), getHandlePosition (8),
                                         getHandlePosition (6) };
    juce::Path path;
    path.startNewSubPath (corners[0].toFloat());

    for (const auto& hp : corners)
    {
        lo = { std::min (lo.x, hp.x), std::min (lo.y, hp.y) };
        hi = { std::max (hi.x, hp.x), std::max (hi.y, hp.y) };
        path.lineTo (hp.toFloat());
    }

    path.closeSubPath();

    // The cheap bounding-box test runs before the path test.
    if (lo.x <= m.x && m.x < hi.x && lo.y <= m.y && m.y < hi.y && path.contains (m.toFloat()))
        hoverHandle = 0;
}

void Multiselect::mouseDown (const juce::MouseEvent&)
{
    // areaAtDown serves skewDrag; downBounds and areaRel serve moveScaleDrag. Every drag event
    // works from this snapshot, not from the previous event.
    areaAtDown = selectionArea;
    downBounds = boundsOf (selectionArea, mapping.bounds());

    for (size_t i = 0; i < 4; ++i)
    {
        const auto d = selectionArea[i] - downBounds.getPosition();
        // Each corner as a fraction of the bounds. Example: bounds x 100..200 and a corner at x
        // 150 give 0.5. A zero-width axis gives 0.
        areaRel[i] = { downBounds.getWidth() != 0.0 ? d.x / downBounds.getWidth() : 0.0,
                       downBounds.getHeight() != 0.0 ? d.y / downBounds.getHeight() : 0.0 };
    }

    // The pattern and its version at the press are what dragIsCurrent compares against.
    dragPattern = audioProcessor.patterns.viewPattern.load();
    dragVersion = dragPattern != nullptr ? dragPattern->versionID : 0;
}

bool Multiselect::dragIsCurrent() const
{
    const Pattern* shown = audioProcessor.patterns.viewPattern.load();
    return dragPattern != nullptr && shown == dragPattern && shown->versionID == dragVersion;
}

void Multiselect::mouseDrag (const juce::MouseEvent& e)
{
    // A pattern replaced since mouse-down (switch, undo, load) ends the drag
    if (! dragIsCurrent())
    {
        dragPattern = nullptr;
        flippedX = flippedY = false;
        return;
    }

    // hoverHandle comes from the last mouseMove. Alt on handles 2 and 7 still moves or scales.
    if (e.mods.isAltDown() && hoverHandle != 2 && hoverHandle != 7)
        skewDrag (e);
    else
        moveScaleDrag (e);
}

// Alt: moves single corners or one side vertically, making a trapezoid or a shear.
void Multiselect::skewDrag (const juce::MouseEvent& e)
{
    // Only a handle skews; the inside (0) or nothing (-1) leaves the area as it is.
    if (hoverHandle <= 0)
        return;

    const auto& vb = mapping.bounds();
    // With snapping, both the press and the current y are moved to the nearest horizontal grid
    // line and truncated to whole pixels.
    double d0 = juce::roundToInt (e.mouseDownPosition.y);
    double d1 = e.y;

    if (isSnapping (e))
    {
        const double cell = vb.getHeight() / (double) audioProcessor.getCurrentGrid();
        d0 = (int) GridSnap::snap (d0, vb.getY(), cell);
        d1 = (int) GridSnap::snap (d1, vb.getY(), cell);
    }

    const double dy = d1 - d0;
    double minY = vb.getBottom(), maxY = -1.0;

    for (auto& c : selectionArea)
    {
        minY = std::min (minY, c.y);
        maxY = std::max (maxY, c.y);
    }

    auto& a = selectionArea;
    const auto& down = areaAtDown;

    switch (hoverHandle)
    {
        // A top corner cannot be dragged below the area's lowest corner, and a bottom corner not
        // above its highest. Side handles 4 and 5 shift a whole side unchecked before the clamp
        // below.
        case 1: a[topLeft].y = std::min (maxY, down[topLeft].y + dy); break;
        case 3: a[topRight].y = std::min (maxY, down[topRight].y + dy); break;
        case 4:
            a[topLeft].y = down[topLeft].y + dy;
            a[bottomLeft].y = down[bottomLeft].y + dy;
            break;
        case 5:
            a[topRight].y = down[topRight].y + dy;
            a[bottomRight].y = down[bottomRight].y + dy;
            break;
        case 6: a[bottomLeft].y = std::max (minY, down[bottomLeft].y + dy); break;
        case 8: a[bottomRight].y = std::max (minY, down[bottomRight].y + dy); break;
        default: break;
    }

    for (auto& c : a)
        c.y = juce::jlimit ((double) vb.getY(), (double) vb.getBottom(), c.y);

    // Writes the new places into the pattern at every drag event.
    updatePointsToSelection();
}

// Moves the area, or scales it by the dragged edges (about the centre with Ctrl),
// mirroring it when an edge is dragged past the opposite one.
void Multiselect::moveScaleDrag (const juce::MouseEvent& e)
{
    const auto& vb = mapping.bounds();
    const bool snapping = isSnapping (e);
    const int N = audioProcessor.getCurrentGrid();
    // Example: a 400 px wide view with N = 16 gives cellX = 25 px.
    const double cellX = vb.getWidth() / (double) N, cellY = vb.getHeight() / (double) N;

    // the press position rounded with halves to even, the event's as it is
    juce::Point<double> D = e.mouseDownPosition.roundToInt().toDouble();
    juce::Point<double> C = e.position.toDouble();

    if (snapping)
    {
        D = GridSnap::snap (D, vb, N);
        C = GridSnap::snap (C, vb, N);
    }

    double L = downBounds.getX(), R = downBounds.getRight(), T = downBounds.getY(), B = downBounds.getBottom();

    // An edge is pulled onto its grid line only when it lies at least 1 px off it
    const auto offset = [snapping] (double edge, double origin, double cell)
    {
        if (! snapping)
            return 0.0;

        // Example with cell 25 and origin 0: an edge at 37 snaps to 25 and gets -12. An edge at
        // 50.4 is off by -0.4, under 1 px, so it gets 0.
        const double off = GridSnap::snap (edge, origin, cell) - edge;
        return std::abs (off) >= 1.0 ? off : 0.0;
    };

    const double offL = offset (L, vb.getX(), cellX), offR = offset (R, vb.getX(), cellX);
    const double offT = offset (T, vb.getY(), cellY), offB = offset (B, vb.getY(), cellY);
    const double dx = C.x - D.x, dy = C.y - D.y;
    const int h = hoverHandle;
    // Ctrl mirrors the change onto the opposite edge only for handles; a plain move ignores it.
    const bool symmetric = e.mods.isCtrlDown() && h != 0;

    // Each edge takes its own snap offset, so an area lying off the grid settles with every edge
    // on a grid line, which can change its size.
    if (h == 0)
    {
        L += offL + dx;
        R += offR + dx;
        T += offT + dy;
        B += offB + dy;
    }
    else if (h == 3)
    {
        // the top-right handle moves its edges by the mouse distance alone
        R += dx;
        T += dy;
        if (symmetric)
        {
            L -= dx;
            B -= dy;
        }
    }
    else
    {
        // The snap offset and the mouse distance move the handle's edges; with Ctrl the opposite
        // edge moves by the same amount the other way, so the centre stays put.
        if (movesLeft (h))
        {
            L += offL + dx;
            if (symmetric)
                R -= offL + dx;
        }
        if (movesRight (h))
        {
            R += offR + dx;
            if (symmetric)
                L -= offR + dx;
        }
        if (movesTop (h))
        {
            T += offT + dy;
            if (symmetric)
                B -= offT + dy;
        }
        if (movesBottom (h))
        {
            B += offB + dy;
            if (symmetric)
                T -= offB + dy;
        }
    }

    // An edge dragged past its opposite one mirrors the area on that axis for this event.
    flippedX = L > R;
    flippedY = T > B;

    // The relative corners swap sides for a mirrored area
    Corners rel = areaRel;

    if (flippedX)
    {
        // Mirrored on x, the new top-left takes the old top-right's y and 1 minus its x. This
        // keeps a trapezoid's slanted side on the same side of the points.
        const Corners r = rel;
        rel[topLeft] = { 1.0 - r[topRight].x, r[topRight].y };
        rel[topRight] = { 1.0 - r[topLeft].x, r[topLeft].y };
        rel[bottomLeft] = { 1.0 - r[bottomRight].x, r[bottomRight].y };
        rel[bottomRight] = { 1.0 - r[bottomLeft].x, r[bottomLeft].y };
    }

    if (flippedY)
    {
        const Corners r = rel;
        rel[topLeft] = { r[bottomLeft].x, 1.0 - r[bottomLeft].y };
        rel[topRight] = { r[bottomRight].x, 1.0 - r[bottomRight].y };
        rel[bottomLeft] = { r[topLeft].x, 1.0 - r[topLeft].y };
        rel[bottomRight] = { r[topRight].x, 1.0 - r[topRight].y };
    }

    // Ordered edges go through keepInside, which holds the box in the view and caps it at the
    // view's size.
    double x0 = std::min (L, R), x1 = std::max (L, R), y0 = std::min (T, B), y1 = std::max (T, B);
    keepInside (x0, x1, vb.getX(), vb.getWidth(), true);
    keepInside (y0, y1, vb.getY(), vb.getHeight(), false);

    // Each corner is set from its relative place in the held box.
    for (size_t i = 0; i < 4; ++i)
        selectionArea[i] = { rel[i].x * (x1 - x0) + x0, rel[i].y * (y1 - y0) + y0 };

    updatePointsToSelection();
}

void Multiselect::mouseUp (const juce::MouseEvent&)
{
    // The mirroring becomes part of the points' places in the area, unless the
    // pattern was replaced meanwhile and the places were taken afresh from it
    if (dragIsCurrent())
    {
        // Folding the mirror into areaX and areaY lets the next drag, with both flags cleared,
        // start from the same point positions.
        for (auto& s : selectionPoints)
        {
            if (flippedY)
                s.areaY = 1.0 - s.areaY;
            if (flippedX)
                s.areaX = 1.0 - s.areaX;
        }
    }

    flippedX = flippedY = false;
    dragPattern = nullptr;
}

//==============================================================================
// Selection and point edits

void Multiselect::updatePointsToSelection()
{
    Pattern* shown = audioProcessor.patterns.viewPattern.load();

    // Without a shown pattern or a mapped view the points keep their stored coordinates.
    if (shown == nullptr || mapping.isEmpty())
        return;

    const auto& a = selectionArea;

    for (auto& s : selectionPoints)
    {
        const double u = flippedX ? 1.0 - s.areaX : s.areaX;
        const double v = flippedY ? 1.0 - s.areaY : s.areaY;
        // Bilinear blend of the four corners. u = 0, v = 0 gives topLeft, u = 1, v = 1 gives
        // bottomRight, and u = 0.5, v = 0 gives the middle of the top side.
        const auto P =
            (a[bottomRight] * u + a[bottomLeft] * (1.0 - u)) * v + (a[topRight] * u + a[topLeft] * (1.0 - u)) * (1.0 - v);
        s.x = mapping.xToPattern (P.x);
        s.y = mapping.yToPattern (P.y);
    }

    // found by id, because the list is re-sorted on every step
    shown->edit (
        [this] (std::vector<PPoint>& points)
        {
            for (const auto& s : selectionPoints)
            {
                const auto it = pointWithId (points, s.id);

                if (it != points.end())
                {
                    it->x = s.x;
                    it->y = s.y;
                }
            }
        });
}

void Multiselect::makeSelection (const juce::MouseEvent& e, juce::Point<int> start, juce::Point<int> end)
{
    // Ctrl removes points in the band, Shift adds them to the selection, and neither replaces the
    // selection.
    const bool removing = e.mods.isCtrlDown();

    if (! removing && ! e.mods.isShiftDown())
        selectionPoints.clear();

    // The band is built from two corners given in either order.
    const juce::Rectangle<int> band (std::min (start.x, end.x), std::min (start.y, end.y), std::abs (start.x - end.x),
                                     std::abs (start.y - end.y));
    Pattern* shown = audioProcessor.patterns.viewPattern.load();

    for (const auto& p : shown->getPoints())
    {
        const auto px = mapping.toPixel (p.x, p.y);

        // The band's right and bottom edges are exclusive, so a click without a drag contains no
        // point and only clears or keeps the selection.
        if (! band.contains ((int) px.x, (int) px.y))
            continue;

        const auto sameId = [&p] (const SelPoint& s) { return s.id == p.id; };

        if (removing)
            selectionPoints.erase (std::remove_if (selectionPoints.begin(), selectionPoints.end(), sameId),
                                   selectionPoints.end());
        else if (std::none_of (selectionPoints.begin(), selectionPoints.end(), sameId))
            selectionPoints.push_back ({ p.id, p.x, p.y, 0.0, 0.0 });
    }

    if (! selectionPoints.empty())
        recalcSelectionArea();
}

void Multiselect::recalcSelectionArea()
{
    Pattern* shown = audioProcessor.patterns.viewPattern.load();
    // The refreshed list follows the pattern's order and takes the pattern's current coordinates.
    // Selected ids the pattern no longer has drop out.
    std::vector<SelPoint> refreshed;

    // in the pattern's order, with the current positions; ids that are gone drop out
    for (const auto& p : shown->getPoints())
        for (const auto& s : selectionPoints)
            if (s.id == p.id)
                refreshed.push_back ({ p.id, p.x, p.y, 0.0, 0.0 });

    selectionPoints = std::move (refreshed);

    if (selectionPoints.empty())
    {
        selectionArea = defaultArea;
        return;
    }

    juce::Point<double> lo { (double) mapping.bounds().getRight(), (double) mapping.bounds().getBottom() }, hi { -1.0, -1.0 };

    for (const auto& s : selectionPoints)
    {
        const auto px = mapping.toPixel (s.x, s.y);
        lo = { std::min (lo.x, px.x), std::min (lo.y, px.y) };
        hi = { std::max (hi.x, px.x), std::max (hi.y, px.y) };
    }

    // An axis-aligned rectangle around the points, so any earlier skew is lost.
    selectionArea = { { lo, { hi.x, lo.y }, { lo.x, hi.y }, hi } };

    // Example: lo 100 and hi 200 put a point at 150 on 0.5. A zero span puts every point on 1.0.
    const auto place = [] (double v, double from, double to)
    { return to - from == 0.0 ? 1.0 : juce::jlimit (0.0, 1.0, (v - from) / (to - from)); };

    for (auto& s : selectionPoints)
    {
        const auto px = mapping.toPixel (s.x, s.y);
        s.areaX = place (px.x, lo.x, hi.x);
        s.areaY = place (px.y, lo.y, hi.y);
    }
}

void Multiselect::deleteSelectedPoints()
{
    Pattern* shown = audioProcessor.patterns.viewPattern.load();

    shown->edit (
        [this] (std::vector<PPoint>& points)
        {
            for (const auto& s : selectionPoints)
            {
                // Each selected id is looked up afresh, since erasing shifts the later points.
                const auto it = pointWithId (points, s.id);

                if (it != points.end())
                    points.erase (it);
            }
        },
        Pattern::Order::keep);

    // The deleted points' ids would match nothing afterwards, so the selection is cleared.
    clearSelection();
}

void Multiselect::clearSelection()
{
    selectionPoints.clear();
    selectionArea = defaultArea;
    hoverHandle = -1;
}

void Multiselect::selectAll()
{
    selectionPoints.clear();

    // Every point of the shown pattern, then its area and places.
    for (const auto& p : audioProcessor.patterns.viewPattern.load()->getPoints())
        selectionPoints.push_back ({ p.id, p.x, p.y, 0.0, 0.0 });

    recalcSelectionArea();
}

//==============================================================================
// Drawing

void Multiselect::drawAreaFill (juce::Graphics& g) const
{
    if (selectionPoints.empty())
        return;

    g.setColour (globals::COLOR_SELECTION_FILL);
    g.fillPath (getOutlinePath());
}

void Multiselect::drawSelection (juce::Graphics& g) const
{
    if (selectionPoints.empty())
        return;

    g.setColour (globals::COLOR_MIDI);

    for (const auto& s : selectionPoints)
    {
        const auto px = mapping.toPixel (s.x, s.y);
        g.fillEllipse ((float) px.x - 2.0f, (float) px.y - 2.0f, 4.0f, 4.0f);
    }

    g.strokePath (getOutlinePath(), juce::PathStrokeType (1.0f));

    if (! showsHandles())
        return;

    for (int h = 1; h <= 8; ++h)
    {
        if (! isHandleOffered (h))
            continue;

        const auto hp = getHandlePosition (h);
        g.setColour (h == hoverHandle ? juce::Colours::white : globals::COLOR_MIDI);
        g.fillRect (hp.x - handleHalf, hp.y - handleHalf, 2 * handleHalf, 2 * handleHalf);
    }
}

void Multiselect::addToScene (ViewScene& scene) const
{
    juce::RectangleList<int> area;

    if (! selectionPoints.empty())
    {
        // the outline's 1 px stroke and the fill's smoothed edges, and the points
        area.add (getOutlinePath().getBounds().getSmallestIntegerContainer().expanded (2));

        for (const auto& s : selectionPoints)
        {
            const auto px = mapping.toPixel (s.x, s.y);
            area.add (juce::Rectangle<double> (px.x - 2.0, px.y - 2.0, 4.0, 4.0).getSmallestIntegerContainer().expanded (2));
        }
    }

    // After the area come the point count, each point's id and position, and the four corners.
    auto& body = scene.mark (area) << selectionPoints.size();

    for (const auto& s : selectionPoints)
        body << s.id << s.x << s.y;

    for (const auto& corner : selectionArea)
        body << corner;

    // the handles are whole-pixel squares
    for (int h = 1; h <= 8; ++h)
    {
        // Each of the eight handles marks an entry every time: an empty one while hidden, with its
        // shown and hovered state.
        const bool shown = ! selectionPoints.empty() && isHandleOffered (h);
        const auto hp = getHandlePosition (h);
        const juce::Rectangle<int> square (hp.x - handleHalf, hp.y - handleHalf, 2 * handleHalf, 2 * handleHalf);
        scene.mark (shown ? juce::RectangleList<int> (square) : juce::RectangleList<int>())
            << shown << (shown && h == hoverHandle);
    }
}
