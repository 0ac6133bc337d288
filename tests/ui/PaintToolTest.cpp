/*
 * Tests the stamp tool through its fixture's mouse and surface. A drag sizes and mirrors the stamp
 * without touching any point. A click writes the selected paint pattern, scaled into the covered
 * range of the shown pattern, as one undo step. A right drag changes only the paint pattern's
 * tensions. Every test starts from the constructor's state: a 4-cell grid of 100 x 50 px, paint
 * tool 0, and three-point paint and shown patterns. Across these tests the drawable area maps x 15
 * .. 415 to 0 .. 1 and y 25 .. 225 to 1 .. 0.
 */
#include <gtest/gtest.h>

#include "MouseEvents.h"
#include "PaintTool.h"
#include "ToolSurface.h"
#include "UiTestSupport.h"

struct PaintToolTest : ToolFixture<PaintTool>
{
    PaintTool& stamp = tool;
    // Paint pattern 0 is the one stamped, because the constructor sets paintTool to 0.
    Pattern& paint = *processor.patterns.paintPatterns[0];

    PaintToolTest()
    {
        setRawParameter (processor, ParamId::grid, 0.0f); // 4: cells of 100 x 50 px
        processor.options.paintTool = 0;
        loadPositions (paint, { { 0.0, 0.2 }, { 0.5, 1.0 }, { 1.0, 0.4 } });
        loadPositions (shown, { { 0.0, 0.0 }, { 0.6, 0.5 }, { 1.0, 0.0 } });
    }

    void gesture (juce::Point<float> from, juce::Point<float> to,
                  juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        hoverPressDragRelease (mouse, from, to, mods);
    }

    void click (float x, float y)
    {
        // The hover places the stamp at the point first, as StampSlidesIn… shows a move alone
        // does, so the click stamps there.
        mouse.move (x, y);
        mouse.click (x, y);
    }
};

TEST_F (PaintToolTest, DraggingLeftAndUpMirrorsTheStamp)
{
    const auto before = shown.getPoints();
    // The drag (-120, -30) added to the 100 x 150 stamp gives -20 x 120: the negative width
    // mirrors it, and anchored at x 200 it spans 180 .. 200.
    gesture ({ 200, 100 }, { 80, 70 });

    EXPECT_EQ (stamp.stampWidth, 20);
    EXPECT_EQ (stamp.stampHeight, 120);
    EXPECT_TRUE (stamp.invertX);
    EXPECT_FALSE (stamp.invertY);
    EXPECT_EQ (stamp.getBounds(), juce::Rectangle<double> (180, 100, 20, 120));
    EXPECT_FALSE (stamp.dragging);
    EXPECT_TRUE (samePoints (shown.getPoints(), before)) << "a drag only sizes";
}

TEST_F (PaintToolTest, StampSlidesInAtItsAnchorsSideAndIsCutAtTheOther)
{
    struct Row
    {
        int anchorX;
        bool inverted;
        double x, w;
    };
    // Rows 2 and 3 show the area ending at x 415: 380 + 35 and 315 + 100.
    const Row rows[] = {
        { 0, false, 15, 100 },   // left of the window: pushed in, full width
        { 380, false, 380, 35 }, // past the right edge: cut
        { 430, true, 315, 100 }, // mirrored past the right edge: pushed back
        { 50, true, 15, 35 },    // mirrored past the left edge: cut
    };

    for (const auto& row : rows)
    {
        stamp.invertX = row.inverted;
        mouse.move ((float) row.anchorX, 50);
        const auto b = stamp.getBounds();
        EXPECT_EQ (b.getX(), row.x) << row.anchorX;
        EXPECT_EQ (b.getWidth(), row.w) << row.anchorX;
        EXPECT_EQ (b.getHeight(), 150);
    }
}

TEST_F (PaintToolTest, SnappedSizesUnderHalfACellKeepOnlyTheEndPoints)
{
    // With snap on, a size under half a cell (50 px wide, 25 px high) becomes zero.
    setRawParameter (processor, ParamId::snap, 1.0f);
    struct Row
    {
        const char* what;
        juce::Point<float> drag;
        std::vector<std::pair<double, double>> expected;
    };
    const Row rows[] = {
        { "zero width: first and last, both at x 0.25",
          { -80, 0 },
          { { 0.0, 0.0 }, { 0.25, 0.4 }, { 0.25, 0.55 }, { 0.6, 0.5 }, { 1.0, 0.0 } } },
        { "zero height: first and last on one line",
          { 0, -130 },
          { { 0.0, 0.0 }, { 0.25, 0.25 }, { 0.5, 0.25 }, { 0.6, 0.5 }, { 1.0, 0.0 } } },
        { "both zero: the first only", { -80, -130 }, { { 0.0, 0.0 }, { 0.25, 0.25 }, { 0.6, 0.5 }, { 1.0, 0.0 } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        loadPositions (shown, { { 0.0, 0.0 }, { 0.6, 0.5 }, { 1.0, 0.0 } });
        // Each row restores the stamp size, because the previous row's drag changed it.
        stamp.stampWidth = 100;
        stamp.stampHeight = 150;
        gesture ({ 115, 75 }, juce::Point<float> (115, 75) + row.drag);
        // The click comes after the gesture, so it stamps with the snapped size.
        click (115, 75);
        expectPositions (shown.getPoints(), row.expected);
    }
}

TEST_F (PaintToolTest, ClickReplacesTheCoveredRangeAsOneUndoStep)
{
    const auto steps = shown.history().undoSteps();
    loadPositions (shown, { { 0.0, 0.0 }, { 0.3, 0.5 }, { 0.5, 1.0 }, { 1.0, 0.0 } });
    const auto loaded = shown.getPoints();

    // The y range is 0.25 + 0.75 * y: paint (0, 0.2) lands at (0.25, 0.4) and (1, 0.4) at (0.5,
    // 0.55). The shown points at x 0.3 and 0.5 are replaced.
    click (115, 75); // 100 x 150 from (115, 75): x 0.25 .. 0.5, y 0.25 .. 1
    expectPositions (shown.getPoints(), { { 0.0, 0.0 }, { 0.25, 0.4 }, { 0.375, 1.0 }, { 0.5, 0.55 }, { 1.0, 0.0 } });
    EXPECT_EQ (shown.history().undoSteps(), steps + 1);

    shown.undo();
    EXPECT_TRUE (samePoints (shown.getPoints(), loaded));

    const auto afterUndo = shown.history().undoSteps();
    // Pressing and releasing in one place would stamp, so a drag is used to show that a resize
    // adds no undo step.
    gesture ({ 115, 75 }, { 135, 95 }); // a resize changes no point
    EXPECT_EQ (shown.history().undoSteps(), afterUndo);
}

TEST_F (PaintToolTest, MirroredStampsGoInReversedOrUpsideDown)
{
    PatternEditing::setPoints (paint, { { 1, 0.0, 0.2, 0.1, Curve }, { 2, 0.5, 1.0, 0.3, SCurve }, { 3, 1.0, 0.4, -0.5, Hold } });
    // 100 px is 0.25 of the width and 0.5 of the height here.
    stamp.stampWidth = stamp.stampHeight = 100;

    struct Point
    {
        double x, y, tension;
        int type;
    };
    struct Row
    {
        bool invertX, invertY;
        std::vector<Point> expected;
    };
    const Row rows[] = {
        // x 0.25 .. 0.5, y 0.5 .. 1: reversed, each point taking the negated tension
        // and the type of the point after it
        { true,
          false,
          { { 0.0, 0.0, 0.0, Hold },
            { 0.25, 0.7, -0.3, SCurve },
            { 0.375, 1.0, -0.1, Curve },
            { 0.5, 0.6, 0.5, Hold },
            { 1.0, 0.0, 0.0, Hold } } },
        // x 0.5 .. 0.75, y 0 .. 0.5: upside down
        { false,
          true,
          { { 0.0, 0.0, 0.0, Hold },
            { 0.5, 0.4, 0.1, Curve },
            { 0.625, 0.0, 0.3, SCurve },
            { 0.75, 0.3, -0.5, Hold },
            { 1.0, 0.0, 0.0, Hold } } },
    };

    for (const auto& row : rows)
    {
        // Each row starts again from a flat two-point pattern, so only the stamped points differ
        // from the ends.
        PatternEditing::setPoints (shown, { { 10, 0.0, 0.0, 0.0, Hold }, { 11, 1.0, 0.0, 0.0, Hold } });
        stamp.invertX = row.invertX;
        stamp.invertY = row.invertY;
        // The mirrored point from paint point 1 lands last, at x 0.5; it takes point 3's tension
        // negated (0.5) and its Hold type. Upside down, y becomes 0.5 - 0.5 * y and the tensions
        // keep their sign.
        click (215, 125);

        const auto points = shown.getPoints();
        ASSERT_EQ (points.size(), row.expected.size());

        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_NEAR (points[i].x, row.expected[i].x, 1e-12) << i;
            EXPECT_NEAR (points[i].y, row.expected[i].y, 1e-12) << i;
            // Tensions and types are set values that are copied or negated, not computed, so they
            // are compared exactly.
            EXPECT_EQ (points[i].tension, row.expected[i].tension) << i;
            EXPECT_EQ (points[i].type, row.expected[i].type) << i;
        }
    }
}

TEST_F (PaintToolTest, EmptyPaintPatternErasesTheCoveredRange)
{
    paint.clear();
    PatternEditing::rebuild (paint);
    loadPositions (shown, { { 0.0, 0.0 }, { 0.3, 0.5 }, { 0.5, 1.0 }, { 1.0, 0.0 } });
    click (115, 75);
    // The erased range 0.25 .. 0.5 takes with it the point on its right edge at x 0.5.
    expectPositions (shown.getPoints(), { { 0.0, 0.0 }, { 1.0, 0.0 } });
}

TEST_F (PaintToolTest, RightDragChangesThePaintPatternsTensions)
{
    const auto shownBefore = shown.getPoints();
    const auto shiftRight = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::rightButtonModifier);
    struct Row
    {
        const char* what;
        juce::ModifierKeys mods;
        juce::Point<float> to;
        double start, expected;
    };
    const Row rows[] = {
        { "right raises", rightButton, { 140, 100 }, 0.0, 0.1 },
        { "down lowers", rightButton, { 100, 140 }, 0.0, -0.1 },
        { "Shift is ten times slower", shiftRight, { 140, 100 }, 0.0, 0.01 },
        { "held to 1", rightButton, { 140, 100 }, 0.95, 1.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        paint.edit (
            [&row] (std::vector<PPoint>& points)
            {
                for (auto& p : points)
                    p.tension = row.start;
            },
            Pattern::Order::keep);
        mouse.down (100, 100, row.mods);
        // Two 20 px steps must add 0.05 each, so the total is the same as one 40 px step and no
        // step is counted twice.
        mouse.drag ((100 + row.to.x) / 2, (100 + row.to.y) / 2); // in two steps: each adds its own share
        mouse.drag (row.to.x, row.to.y);
        mouse.up (row.to.x, row.to.y);

        for (const auto& p : paint.getPoints())
            EXPECT_NEAR (p.tension, row.expected, 1e-12);
    }

    // Tension drags change the paint pattern only, never the shown one.
    EXPECT_TRUE (samePoints (shown.getPoints(), shownBefore));

    // the view gives a right-button release to its menu, not to the stamp: the next hover ends the drag
    mouse.down (100, 100, rightButton);
    mouse.drag (120, 100);
    EXPECT_TRUE (stamp.dragging);
    mouse.move (120, 100);
    EXPECT_FALSE (stamp.dragging);

    paint.clear();
    // On an empty paint pattern a right drag adds no points, and the pattern still reads 0.
    gesture ({ 100, 100 }, { 140, 100 }, rightButton);
    EXPECT_TRUE (paint.getPoints().empty());
    EXPECT_EQ (paint.get_y_at (0.5), 0.0);
}

TEST_F (PaintToolTest, APatternReplacedOrSwitchedMidGestureIsNotWritten)
{
    Pattern& other = *processor.patterns[1];
    const auto shownBefore = shown.getPoints();
    const auto otherBefore = other.getPoints();

    // A press that would stamp at (115, 75) is released only after the view pattern changed.
    mouse.down (115, 75);
    processor.patterns.viewPattern = &other; // a pattern switch
    mouse.up (115, 75);

    processor.patterns.viewPattern = &shown;
    mouse.down (115, 75);
    shown.replacePoints (shownBefore); // an undo or a load
    mouse.up (115, 75);

    EXPECT_TRUE (samePoints (shown.getPoints(), shownBefore));
    EXPECT_TRUE (samePoints (other.getPoints(), otherBefore));

    // another paint pattern chosen during a tension drag: neither is changed
    const auto paintBefore = paint.getPoints();
    const auto nextBefore = processor.patterns.paintPatterns[1]->getPoints();
    // The tension drag starts on paint pattern 0 and continues after paintTool moves to 1.
    mouse.down (100, 100, rightButton);
    processor.options.paintTool = 1;
    mouse.drag (140, 100);
    mouse.up (140, 100);
    EXPECT_TRUE (samePoints (paint.getPoints(), paintBefore));
    EXPECT_TRUE (samePoints (processor.patterns.paintPatterns[1]->getPoints(), nextBefore));
}

TEST_F (PaintToolTest, PaintNumberOutOfRangeUsesTheLastPaintPattern)
{
    processor.options.paintTool = 99;
    // 99 is held to index 31, the last of 32 paint patterns.
    EXPECT_EQ (&stamp.selectedPaintPattern(), processor.patterns.paintPatterns[31]);
    click (115, 75); // no crash, stamps paint pattern 32
}

// The pointer itself is shared by every test on the display, so the warp target is
// checked rather than read back.
TEST_F (PaintToolTest, PointerReturnsToThePressPointThroughTheWindowScale)
{
    juce::Component window;
    window.setBounds (100, 50, 800, 600);
    window.addAndMakeVisible (surface);
    surface.setTopLeftPosition (10, 20);
    const auto pressAt = [this]
    {
        // The drag moves the pointer 100 px off the press point; the press point is what must come
        // back.
        gesture ({ 40, 30 }, { 140, 30 });
        return PaintTool::screenPositionOfPress (mouse.at ({ 140, 30 }));
    };

    // (100, 50) + scale * ((10, 20) + (40, 30))
    EXPECT_EQ (pressAt(), juce::Point<int> (150, 100));
    surface.setTransform (juce::AffineTransform::scale (1.5f));
    EXPECT_EQ (pressAt(), juce::Point<int> (175, 125));
    surface.setTransform (juce::AffineTransform::scale (2.0f));
    EXPECT_EQ (pressAt(), juce::Point<int> (200, 150));
}

TEST_F (PaintToolTest, PreviewDrawsTheMirroredStamp)
{
    loadPositions (paint, { { 0.0, 0.0 }, { 1.0, 1.0 } }); // a rising line
    stamp.invertX = true;                                  // mirrored: falls from the left
    mouse.move (215, 25);
    // The image starts black, so any red above zero comes from drawPreview.
    juce::Image image (juce::Image::RGB, surface.getWidth(), surface.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        stamp.drawPreview (g);
    }
    writePng (image, juce::File ("/tmp/kolvex-stamp.png"));
    const auto brightness = [&image] (int x, int y) { return image.getPixelAt (x, y).getRed(); };
    const auto brightestInColumn = [&] (int x, int y0, int y1)
    {
        // Taking the brightest pixel over a few rows allows for where the anti-aliased line falls.
        int most = 0;
        for (int y = y0; y <= y1; ++y)
            most = std::max (most, (int) brightness (x, y));
        return most;
    };

    // 100 x 150 from (115, 25): from (115, 175) up to (215, 25)
    EXPECT_GT (brightness (115, 175), 0xa0) << "first-point dot";
    EXPECT_GT (brightness (214, 26), 0xa0) << "last-point dot";
    // Column 165 and row 100 are the centre of the stamp, where the line passes.
    EXPECT_GT (brightestInColumn (165, 98, 102), 0x80) << "the line";
    EXPECT_EQ (brightestInColumn (140, 30, 60), 0) << "the unmirrored line is not drawn";
}
