/*
 * Tests of the Multiselect tool on a pattern surface driven through ToolFixture's mouse. Pattern
 * coordinates map to pixels as x = 15 + 400·x and y = 25 + 200·y, so the two points loaded by the
 * fixture sit at (115, 75) and (215, 175). Selection is made either with makeSelection directly
 * (band) or with full hover–press–drag–release sequences. Handles are numbered 1 to 8, row by row
 * from the top left: 2 is the top, 4 left, 5 right, 7 bottom, 8 bottom-right, and each sits 8 px
 * outside the area. The tests cover band selection with modifiers, moving, mirroring, scaling,
 * skewing, snapping, clamping, deletion as one undo step, a pattern replaced mid-drag, and
 * drawing.
 */
#include <gtest/gtest.h>

#include "MouseEvents.h"
#include "Multiselect.h"
#include "ToolSurface.h"
#include "UiTestSupport.h"
#include "globals.h"

struct SelectionTest : ToolFixture<Multiselect>
{
    // Another name for the fixture's tool.
    Multiselect& selection = tool;

    SelectionTest()
    {
        // A at pixel (115, 75), B at (215, 175)
        loadPositions (shown, { { 0.25, 0.25 }, { 0.5, 0.75 } });
    }

    // Calls makeSelection directly with an event carrying `mods`; no mouse events pass through the
    // surface.
    void band (juce::Point<int> start, juce::Point<int> end, juce::ModifierKeys mods = {})
    {
        selection.makeSelection (mouse.at ({}, mods), start, end);
    }

    // (0, 0)–(430, 240) covers the whole 15..415 × 25..225 surface, so every point is selected.
    void selectAllByBand() { band ({ 0, 0 }, { 430, 240 }); }

    void dragFrom (juce::Point<float> from, juce::Point<float> to,
                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        hoverPressDragRelease (mouse, from, to, mods);
    }

    // Returns the handle under the pointer after a move; 0 means inside the area rather than on a
    // handle.
    int hoverAt (float x, float y)
    {
        mouse.move (x, y);
        return selection.hoverHandle;
    }

    std::vector<int> offeredHandles() const
    {
        std::vector<int> offered;

        for (int h = 1; h <= 8; ++h)
            if (selection.isHandleOffered (h))
                offered.push_back (h);

        return offered;
    }
};

// A single point gets area fractions of 1.0 and no handles. The drag moves it +20 px and −30 px,
// i.e. +0.05 and −0.15, from (0.5, 0.75) to (0.55, 0.6).
TEST_F (SelectionTest, OnePointHasNoHandlesAndMovesFromInside)
{
    band ({ 200, 160 }, { 230, 190 }); // only B
    ASSERT_EQ (selection.selectionPoints.size(), 1u);
    EXPECT_EQ (selection.selectionPoints[0].areaX, 1.0);
    EXPECT_EQ (selection.selectionPoints[0].areaY, 1.0);
    EXPECT_TRUE (offeredHandles().empty());
    EXPECT_EQ (hoverAt (209, 169), 0) << "near the corner handle's place is inside the area";

    dragFrom ({ 215, 175 }, { 235, 145 });
    expectPositions (shown.getPoints(), { { 0.25, 0.25 }, { 0.55, 0.6 } });
}

// An area with no height offers only the left and right handles (4, 5), and one with no width only
// the top and bottom (2, 7). In those cases the spot 7 px beyond the edge, where the missing
// handle would be, counts as inside (0).
TEST_F (SelectionTest, OfferedHandlesFollowTheSpans)
{
    struct Row
    {
        std::vector<std::pair<double, double>> points;
        std::vector<int> offered;
        juce::Point<int> probe;
        int hover;
    };
    const Row rows[] = {
        { { { 0.25, 0.5 }, { 0.5, 0.5 } }, { 4, 5 }, { 165, 118 }, 0 },    // shared y: by the top handle's place is inside
        { { { 0.25, 0.25 }, { 0.25, 0.75 } }, { 2, 7 }, { 108, 125 }, 0 }, // shared x: by the left handle's place is inside
        { { { 0.25, 0.25 }, { 0.5, 0.75 } }, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 165, 67 }, 2 },
    };

    for (const auto& row : rows)
    {
        loadPositions (shown, row.points);
        selectAllByBand();
        EXPECT_EQ (offeredHandles(), row.offered);
        EXPECT_EQ (hoverAt ((float) row.probe.x, (float) row.probe.y), row.hover);
    }
}

// The right edge is dragged from 215 to 15, past the left edge at 115, so B goes to x 15 (0.0)
// while A stays. The area is then 15..115 with its right edge at A; dragging that edge +50 px puts
// A at 165, i.e. 0.375.
TEST_F (SelectionTest, RightEdgePastTheLeftMirrorsAndTheNextDragContinuesMirrored)
{
    selectAllByBand();
    ASSERT_EQ (hoverAt (223, 125), 5);
    dragFrom ({ 223, 125 }, { 23, 125 }); // right edge from 215 to 15, past the left at 115
    expectPositions (shown.getPoints(), { { 0.0, 0.75 }, { 0.25, 0.25 } });

    // the area is now 15..115; its right edge carries A
    ASSERT_EQ (hoverAt (123, 125), 5);
    dragFrom ({ 123, 125 }, { 173, 125 });
    expectPositions (shown.getPoints(), { { 0.0, 0.75 }, { 0.375, 0.25 } });
}

// With Ctrl the centre (165, 125) stays fixed, and the 10 px corner drag grows each half-span from
// 50 to 60 px. A goes to (105, 65), i.e. (0.225, 0.2); B goes to (225, 185), i.e. (0.525, 0.8).
TEST_F (SelectionTest, CtrlCornerScalesAboutTheCentre)
{
    selectAllByBand();
    ASSERT_EQ (hoverAt (223, 183), 8);
    dragFrom ({ 223, 183 }, { 233, 193 }, ctrlLeft);
    expectPositions (shown.getPoints(), { { 0.225, 0.2 }, { 0.525, 0.8 } });
}

// Traced on the first row: the top-left corner moving 50 px down takes A to y 125 (0.5) and C,
// halfway along the top, by half as much to 0.375. In the second row the 150 px drag stops A at
// the bottom, 0.75, and C at 0.5.
TEST_F (SelectionTest, AltSkewsCornersAndSidesButScalesTopAndBottom)
{
    // A top-left, C in the middle of the top edge, B bottom-right
    struct Row
    {
        const char* what;
        juce::Point<float> from, to;
        std::vector<std::pair<double, double>> expected;
    };
    const Row rows[] = {
        { "top-left corner: trapezoid", { 107, 67 }, { 107, 117 }, { { 0.25, 0.5 }, { 0.375, 0.375 }, { 0.5, 0.75 } } },
        { "top-left corner stops at the opposite extreme",
          { 107, 67 },
          { 107, 217 },
          { { 0.25, 0.75 }, { 0.375, 0.5 }, { 0.5, 0.75 } } },
        { "left side: shear", { 107, 125 }, { 107, 105 }, { { 0.25, 0.15 }, { 0.375, 0.2 }, { 0.5, 0.75 } } },
        { "top edge: scale", { 165, 67 }, { 165, 87 }, { { 0.25, 0.35 }, { 0.375, 0.35 }, { 0.5, 0.75 } } },
        { "inside: nothing", { 165, 125 }, { 195, 155 }, { { 0.25, 0.25 }, { 0.375, 0.25 }, { 0.5, 0.75 } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        loadPositions (shown, { { 0.25, 0.25 }, { 0.375, 0.25 }, { 0.5, 0.75 } });
        // Each row starts from a fresh selection, as the previous row's drag has changed the
        // points.
        selection.clearSelection();
        selectAllByBand();
        dragFrom (row.from, row.to, altLeft);
        expectPositions (shown.getPoints(), row.expected);
    }
}

// Row 1: A at 0.255 is at x 117, 2 px right of the line at 115; it is pulled onto 115 and then
// moved 100 px, to 215 (0.5). Row 2: A at 115.8 moves by exactly 100 px, to 0.502. Rows 3 and 4:
// A's top is at y 77; only the top-left handle aligns it to 75 before the 50 px move.
TEST_F (SelectionTest, SnappedEdgesLandOnGridLinesUnlessUnderOnePixelOff)
{
    // Grid 4: cells of 100 x 50 px, lines at x = 15, 115, 215 ... and y = 25, 75, 125 ...
    setRawParameter (processor, ParamId::snap, 1.0f);
    setRawParameter (processor, ParamId::grid, 0.0f);

    struct Row
    {
        const char* what;
        std::pair<double, double> a;
        juce::Point<float> from, to;
        std::pair<double, double> movedA;
    };
    const Row rows[] = {
        // left edge 2 px right of a line: pulled onto it, then a cell on
        { "left edge 2 px off", { 0.255, 0.25 }, { 109, 125 }, { 209, 125 }, { 0.5, 0.25 } },
        // 0.8 px off: stays off by that much
        { "left edge 0.8 px off", { 0.252, 0.25 }, { 109, 125 }, { 209, 125 }, { 0.502, 0.25 } },
        // top edge 2 px below a line: the top-left handle aligns it, the top-right one does not
        { "top-left handle", { 0.25, 0.26 }, { 107, 69 }, { 107, 119 }, { 0.25, 0.5 } },
        { "top-right handle", { 0.25, 0.26 }, { 323, 69 }, { 323, 119 }, { 0.25, 0.51 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        loadPositions (shown, { row.a, { 0.75, 0.75 } });
        selectAllByBand();
        dragFrom (row.from, row.to, juce::ModifierKeys::leftButtonModifier);
        expectPositions (shown.getPoints(), { row.movedA, { 0.75, 0.75 } });
    }
}

// A 150 px move would put the left edge at −35; the area stops at 15, so both points move only 100
// px (−0.25). In the Ctrl case, moving the right handle 300 px makes the half-width 350 px,
// centred on 165; the result is cut to the window, with the right point just under 1.
TEST_F (SelectionTest, AreaSlidesAtAnEdgeAndIsCutToTheWindow)
{
    selectAllByBand();
    dragFrom ({ 165, 125 }, { 15, 125 }); // 150 px left: the left edge would be at -35
    expectPositions (shown.getPoints(), { { 0.0, 0.25 }, { 0.25, 0.75 } });

    // Ctrl widening to 700 px: cut to the 400 px window, kept just inside x = 1
    selectAllByBand();
    dragFrom ({ 123, 125 }, { 423, 125 }, ctrlLeft);
    const auto points = shown.getPoints();
    EXPECT_EQ (points[0].x, 0.0);
    EXPECT_LT (points[1].x, 1.0);
    EXPECT_GT (points[1].x, 1.0 - 1e-9);
}

// Points at x 55, 135, 215 and 295, all at y 125. A plain band replaces the selection, Shift adds
// to it and Ctrl removes from it; ids are compared in selection order.
TEST_F (SelectionTest, ShiftBandAddsAndCtrlBandRemoves)
{
    loadPositions (shown, { { 0.1, 0.5 }, { 0.3, 0.5 }, { 0.5, 0.5 }, { 0.7, 0.5 } }); // x at 55, 135, 215, 295
    const auto pts = shown.getPoints();
    const auto selectedIds = [this]
    {
        std::vector<std::uint64_t> ids;
        for (auto& s : selection.selectionPoints)
            ids.push_back (s.id);
        return ids;
    };

    band ({ 40, 100 }, { 150, 150 });
    EXPECT_EQ (selectedIds(), (std::vector<std::uint64_t> { pts[0].id, pts[1].id }));
    band ({ 200, 100 }, { 230, 150 }, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (selectedIds(), (std::vector<std::uint64_t> { pts[0].id, pts[1].id, pts[2].id }));
    band ({ 40, 100 }, { 60, 150 }, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (selectedIds(), (std::vector<std::uint64_t> { pts[1].id, pts[2].id }));
    band ({ 280, 100 }, { 300, 150 });
    EXPECT_EQ (selectedIds(), (std::vector<std::uint64_t> { pts[3].id }));
    band ({ 300, 0 }, { 420, 20 }, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (selectedIds(), (std::vector<std::uint64_t> { pts[3].id })) << "an empty band leaves it";
}

// The band covers the first three points; the Delete key's UndoStep wrapping makes the removal one
// history entry, and a single undo brings every point back.
TEST_F (SelectionTest, DeleteRemovesTheSelectionAsOneUndoStep)
{
    loadPositions (shown, { { 0.1, 0.5 }, { 0.3, 0.5 }, { 0.5, 0.5 }, { 0.7, 0.5 } });
    const auto before = shown.getPoints();
    const auto undoSteps = shown.history().undoSteps();
    band ({ 40, 100 }, { 230, 150 });

    Pattern::UndoStep step (shown); // as the Delete key does around it
    selection.deleteSelectedPoints();
    EXPECT_TRUE (step.commit());
    expectPositions (shown.getPoints(), { { 0.7, 0.5 } });
    EXPECT_TRUE (selection.isEmpty());
    EXPECT_EQ (shown.get_y_at (0.2), 0.5);
    EXPECT_EQ (shown.history().undoSteps(), undoSteps + 1);

    shown.undo();
    EXPECT_TRUE (samePoints (shown.getPoints(), before));
}

// Mid-drag, the pattern's points are replaced either by the same ids, as an undo does, or the view
// switches to another pattern. The rest of the drag must write to neither the shown pattern nor
// pattern 1.
TEST_F (SelectionTest, APatternReplacedMidDragIsNotWritten)
{
    const auto original = shown.getPoints();
    struct Row
    {
        const char* what;
        std::function<void()> replace;
    };
    const Row rows[] = {
        { "undo restores the same ids", [&] { shown.replacePoints (original); } },
        { "another pattern shown", [&] { processor.patterns.viewPattern = processor.patterns[1]; } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Reset on every row, since the second row points the view elsewhere.
        processor.patterns.viewPattern = &shown;
        shown.replacePoints (original);
        selectAllByBand();
        const auto other = processor.patterns[1]->getPoints();

        mouse.move (165, 125);
        mouse.down (165, 125);
        mouse.drag (175, 125);
        row.replace();
        const auto replaced = shown.getPoints();
        mouse.drag (215, 125);
        mouse.up (215, 125);

        EXPECT_TRUE (samePoints (shown.getPoints(), replaced));
        EXPECT_TRUE (samePoints (processor.patterns[1]->getPoints(), other));
    }
}

// After the mirrored drag is overtaken by a replacement and a resync, a later plain 10 px move
// shifts both points by +0.025 the normal way (A 0.275, B 0.525), so the mirroring is not carried
// over.
TEST_F (SelectionTest, MirroringOfADragWhosePatternWasReplacedIsDropped)
{
    const auto original = shown.getPoints();
    selectAllByBand();
    mouse.move (223, 125);
    mouse.down (223, 125);
    mouse.drag (23, 125);            // mirrored while held
    shown.replacePoints (original);  // an undo meanwhile
    selection.recalcSelectionArea(); // the view's resync takes the places afresh
    mouse.up (23, 125);

    dragFrom ({ 165, 125 }, { 175, 125 }); // a plain move afterwards
    expectPositions (shown.getPoints(), { { 0.275, 0.25 }, { 0.525, 0.75 } });
}

// The first point (A) is erased under a selection of both; after the refresh only B remains
// selected.
TEST_F (SelectionTest, SelectedPointsThatWereErasedDropOut)
{
    selectAllByBand();
    shown.edit ([] (std::vector<PPoint>& points) { points.erase (points.begin()); }, Pattern::Order::keep);
    selection.updatePointsToSelection(); // the missing id is skipped
    selection.recalcSelectionArea();
    ASSERT_EQ (selection.selectionPoints.size(), 1u);
    EXPECT_EQ (selection.selectionPoints[0].id, shown.getPoints()[0].id);
}

// Handle 8 is hovered, so it is drawn white while the top handle keeps COLOR_MIDI. The fill's
// alpha must match exactly, its blue only within 2 to allow for blending, and the image is also
// written out as a PNG for viewing.
TEST_F (SelectionTest, DrawsPointsOutlineAndHandlesWithTheHoveredOneWhite)
{
    selectAllByBand();
    hoverAt (223, 183);
    juce::Image image (juce::Image::ARGB, surface.getWidth(), surface.getHeight(), true);
    {
        juce::Graphics g (image);
        selection.drawAreaFill (g);
        selection.drawSelection (g);
    }
    writePng (image, juce::File ("/tmp/kolvex-selection.png"));

    EXPECT_EQ (image.getPixelAt (165, 67).getARGB(), globals::COLOR_MIDI.getARGB()) << "top handle";
    EXPECT_EQ (image.getPixelAt (223, 183).getARGB(), juce::Colours::white.getARGB()) << "hovered handle";
    EXPECT_EQ (image.getPixelAt (115, 75).getARGB(), globals::COLOR_MIDI.getARGB()) << "selected point";
    const auto fill = image.getPixelAt (165, 125);
    EXPECT_EQ (fill.getAlpha(), globals::COLOR_SELECTION_FILL.getAlpha()) << "area fill";
    EXPECT_NEAR (fill.getBlue(), globals::COLOR_SELECTION_FILL.getBlue(), 2);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0) << "outside";
}
