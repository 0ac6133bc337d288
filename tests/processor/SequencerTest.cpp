/*
 * Tests the sequencer that turns a list of cells into the points of the pattern it is opened on.
 * It covers building (shapes, tensions, skew, wrapping and sorting), opening and closing with the
 * pattern's own points restored, and the lock that builds share with tryClose. It also covers
 * clearing and randomizing by edit mode, doubling, and an undo history of cell snapshots. The
 * fixture gives pattern 0 a level line at 0.5 made of two Hold points and keeps a copy in
 * ownPoints, which most tests compare against after a close. Expected x positions come from at(),
 * which places a position in a cell's unit square onto the cell's x range, shrunk by `inset` at
 * both ends.
 */
#include <gtest/gtest.h>

#include "CellMaking.h"
#include "PatternEditing.h"
#include "UiTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
// Built points sit this far inside a cell's edges, so the points of neighbouring cells never share
// an x.
constexpr double inset = 1e-8;

// An expected built point: the same fields as a pattern point, without an id.
struct Pt
{
    double x, y, tension;
    int type;
};

// Compares only a cell's value fields, leaving out its x range, shape and skew. The randomize test
// uses it to check that the same seed gives the same values.
bool sameCellValues (const Cell& a, const Cell& b)
{
    return a.minY == b.minY && a.maxY == b.maxY && a.tensionAtk == b.tensionAtk && a.tensionRel == b.tensionRel
           && a.invertX == b.invertX;
}

// x of a point at u in the unit square of a cell over [minX, maxX]
double at (double minX, double maxX, double u)
{
    // Start of the cell after the inset. For example, at (0.25, 0.5, 0.5) gives 0.25 + 1e-8 + 0.5
    // × (0.5 − 1e-8 − 0.25 − 1e-8) = 0.375, the cell's middle.
    const double x0 = minX + inset;
    return x0 + u * (maxX - inset - x0);
}

class SequencerTest : public testing::Test
{
protected:
    // Pattern 0's own points: ids 801 and 802 at y = 0.5, which every later restore must bring
    // back exactly.
    SequencerTest()
    {
        PatternEditing::setPoints (pattern(), { { 801, 0.0, 0.5, 0.0, Hold }, { 802, 1.0, 0.5, 0.0, Hold } });
        ownPoints = pattern().getPoints();
    }

    Pattern& pattern() { return *processor.patterns[0]; }
    Sequencer& seq() { return *processor.sequencer; }

    // A fresh processor for each test, so cells, history and patterns never carry over from one
    // test to the next.
    KOLVEXAudioProcessor processor;
    // Pattern 0's points before any sequencer work. This is the reference for backup, close and
    // copyOwnPoints.
    std::vector<PPoint> ownPoints;
};

// One build check: a name for failure messages, the cells to build, and the points expected in
// order.
struct BuildCase
{
    const char* name;
    std::vector<Cell> cells;
    std::vector<Pt> expected;
};

// With r0 = 0.25 and r1 = 0.5, at (r0, r1, 0.5) is 0.375.
const double r0 = 0.25, r1 = 0.5; // the range of most cells below

// Each cell is made as (shape, minX, maxX, minY, maxY). The ramps show a vertical jump as two
// points 1e-10 apart in u, at the start for a falling ramp and at the end for a mirrored rising
// one. The cell over the start keeps its part before 0 at the end: [−0.125, 0] reappears from
// 0.875, giving the points at 0.125 − inset and 0.875 + inset. A paint number with no paint
// pattern, or an unknown shape, falls back to a level line at maxY.
const BuildCase buildCases[] = {
    { "no cells", {}, {} },
    { "flat at maxY",
      { makeCell (CellShape::Flat, 0.0, 0.25, 0.2, 0.8) },
      { { at (0, 0.25, 0), 0.8, 0, Curve }, { at (0, 0.25, 1), 0.8, 0, Curve } } },
    { "ramp down with tensions",
      { withTensions (makeCell (CellShape::RampDown, r0, r1, 0.0, 1.0), 0.3, 0.5) },
      { { at (r0, r1, 0), 0, 0.3, Curve }, { at (r0, r1, 1e-10), 1, -0.5, Curve }, { at (r0, r1, 1), 0, -0.5, Curve } } },
    { "ramp up mirrored: the rise takes the release tension, the drop the attack one",
      { mirrored (withTensions (makeCell (CellShape::RampUp, r0, r1, 0.0, 1.0), 0.3, 0.5)) },
      { { at (r0, r1, 0), 0, 0.5, Curve }, { at (r0, r1, 1 - 1e-10), 1, -0.3, Curve }, { at (r0, r1, 1), 0, 0.5, Curve } } },
    { "triangle between minY and maxY",
      { makeCell (CellShape::Triangle, r0, r1, 0.1, 0.9) },
      { { at (r0, r1, 0), 0.1, 0, Curve }, { at (r0, r1, 0.5), 0.9, 0, Curve }, { at (r0, r1, 1), 0.1, 0, Curve } } },
    { "skew towards the start",
      { withSkew (makeCell (CellShape::Triangle, r0, r1, 0.0, 1.0), 0.5) },
      { { at (r0, r1, 0), 0, 0, Curve }, { at (r0, r1, 0.25), 1, 0, Curve }, { at (r0, r1, 1), 0, 0, Curve } } },
    { "skew towards the end",
      { withSkew (makeCell (CellShape::Triangle, r0, r1, 0.0, 1.0), -0.5) },
      { { at (r0, r1, 0), 0, 0, Curve }, { at (r0, r1, 0.75), 1, 0, Curve }, { at (r0, r1, 1), 0, 0, Curve } } },
    { "start point", { makeCell (CellShape::StartPoint, r0, r1, 0.0, 0.6) }, { { at (r0, r1, 0), 0.6, 0, Curve } } },
    { "end point", { makeCell (CellShape::EndPoint, r0, r1, 0.0, 0.6) }, { { at (r0, r1, 1), 0.6, 0, Curve } } },
    { "zero range keeps the first and last points",
      { makeCell (CellShape::Triangle, r0, r1, 0.4, 0.4) },
      { { at (r0, r1, 0), 0.4, 0, Curve }, { at (r0, r1, 1), 0.4, 0, Curve } } },
    { "empty is a level line at 0",
      { makeCell (CellShape::Empty, r0, r1, 0.3, 0.9) },
      { { at (r0, r1, 0), 0, 0, Curve }, { at (r0, r1, 1), 0, 0, Curve } } },
    { "upside down after a cleared maxY",
      { makeCell (CellShape::Triangle, r0, r1, 0.6, 0.0) },
      { { at (r0, r1, 0), 0.6, 0, Curve }, { at (r0, r1, 0.5), 0, 0, Curve }, { at (r0, r1, 1), 0.6, 0, Curve } } },
    { "a cell over the start wraps to the end",
      { makeCell (CellShape::Flat, -0.125, 0.125, 0.0, 0.7) },
      { { 0.125 - inset, 0.7, 0, Curve }, { 0.875 + inset, 0.7, 0, Curve } } },
    { "paint pattern squeezed into the cell",
      { withPaintTool (makeCell (CellShape::PaintPattern, 0.5, 1.0, 0.2, 0.6), 9) },
      { { at (0.5, 1, 0), 0.2, 0.7, Curve }, { at (0.5, 1, 1), 0.6, 0, Curve } } },
    { "paint pattern ending with a rise takes the attack tension",
      { withTensions (withPaintTool (makeCell (CellShape::PaintPattern, 0.5, 1.0, 0.0, 1.0), 9), 0.4, 0.2) },
      { { at (0.5, 1, 0), 0, 0.4, Curve }, { at (0.5, 1, 1), 1, -0.2, Curve } } },
    { "paint pattern number out of range builds a level line",
      { withPaintTool (makeCell (CellShape::PaintPattern, r0, r1, 0.0, 0.3), 40) },
      { { at (r0, r1, 0), 0.3, 0, Curve }, { at (r0, r1, 1), 0.3, 0, Curve } } },
    { "unknown shape builds a level line",
      { makeCell ((CellShape) 42, r0, r1, 0.0, 0.3) },
      { { at (r0, r1, 0), 0.3, 0, Curve }, { at (r0, r1, 1), 0.3, 0, Curve } } },
    { "cells out of order come out sorted",
      { makeCell (CellShape::StartPoint, 0.5, 0.75, 0.0, 0.2), makeCell (CellShape::StartPoint, 0.0, 0.25, 0.0, 0.4) },
      { { at (0, 0.25, 0), 0.4, 0, Curve }, { at (0.5, 0.75, 0), 0.2, 0, Curve } } },
};
} // namespace

TEST_F (SequencerTest, BuildTurnsCellsIntoPoints)
{
    // paint pattern 9: a rising ramp whose first point carries a tension of its own
    PatternEditing::setPoints (*processor.patterns.paintPatterns[9],
                               { { 0, 0.0, 0.0, 0.7, Curve }, { 0, 1.0, 1.0, 0.0, Curve } });
    // Opening first means each build below also writes pattern 0, so the loop can read the result
    // from the playing pattern.
    seq().open();

    for (const auto& c : buildCases)
    {
        seq().cells = c.cells;
        seq().build();

        const auto points = pattern().getPoints();
        // ASSERT rather than EXPECT, so a wrong count stops the test before the loop below indexes
        // past the expected points.
        ASSERT_EQ (points.size(), c.expected.size()) << c.name;

        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_NEAR (points[i].x, c.expected[i].x, 1e-12) << c.name << " point " << i;
            EXPECT_NEAR (points[i].y, c.expected[i].y, 1e-12) << c.name << " point " << i;
            EXPECT_NEAR (points[i].tension, c.expected[i].tension, 1e-12) << c.name << " point " << i;
            EXPECT_EQ (points[i].type, c.expected[i].type) << c.name << " point " << i;
        }

        // The points written to the playing pattern are the same ones the sequencer keeps in
        // builtPattern.
        EXPECT_TRUE (samePoints (points, seq().builtPattern.getPoints())) << c.name;
    }
}

TEST_F (SequencerTest, BuiltPointsPlayAtOnce)
{
    seq().cells = { makeCell (CellShape::Flat, 0.0, 0.5, 0.0, 0.9), makeCell (CellShape::Flat, 0.5, 1.0, 0.0, 0.1) };
    // Opening builds the cells straight away: each half of the cycle reads its own level without a
    // separate build call.
    seq().open();

    EXPECT_DOUBLE_EQ (pattern().get_y_at (0.25), 0.9);
    EXPECT_DOUBLE_EQ (pattern().get_y_at (0.75), 0.1);
}

TEST_F (SequencerTest, OpenAndCloseRoundTrips)
{
    seq().cells = { makeCell (CellShape::Flat, 0.0, 0.25, 0.0, 1.0) };

    // Three rounds show that repeated opening and closing neither adds to nor loses the pattern's
    // own points.
    for (int round = 0; round < 3; ++round)
    {
        seq().open();
        EXPECT_TRUE (seq().isOpen);
        EXPECT_EQ (seq().patternIdx, 0);
        EXPECT_EQ (pattern().getPoints().size(), 2u);
        // While the sequencer is open, backup holds the points it will restore on close.
        EXPECT_TRUE (samePoints (seq().backup, ownPoints));

        seq().close();
        EXPECT_FALSE (seq().isOpen);
        // A patternIdx of −1 marks the sequencer as not open on any pattern.
        EXPECT_EQ (seq().patternIdx, -1);
        EXPECT_TRUE (samePoints (pattern().getPoints(), ownPoints));
        EXPECT_DOUBLE_EQ (pattern().get_y_at (0.1), 0.5);
    }

    // Closing a closed sequencer must not restore from a stale backup.
    seq().close(); // closing a closed sequencer does nothing
    EXPECT_TRUE (samePoints (pattern().getPoints(), ownPoints));
}

TEST_F (SequencerTest, ClosingAfterASwitchRestoresThePatternItWasOpenedOn)
{
    seq().cells = { makeCell (CellShape::Flat, 0.0, 0.25, 0.0, 1.0) };
    seq().open();
    const auto other = processor.patterns[3]->getPoints();

    // The playing pattern is switched without closing the sequencer, as a pattern switch would do.
    processor.patterns.pattern = processor.patterns[3];
    seq().close();

    EXPECT_FALSE (seq().isOpen);
    // The close restores pattern 0, the one it was opened on, and leaves the newly playing pattern
    // 3 untouched.
    EXPECT_TRUE (samePoints (pattern().getPoints(), ownPoints));
    EXPECT_TRUE (samePoints (processor.patterns[3]->getPoints(), other));
}

TEST_F (SequencerTest, BuildWritesThePlayingPatternOnlyWhileOpenOnIt)
{
    seq().cells = { makeCell (CellShape::Flat, 0.0, 0.25, 0.0, 1.0) };

    // While closed, a build updates only builtPattern; the pattern keeps its own points.
    seq().build(); // closed
    EXPECT_TRUE (samePoints (pattern().getPoints(), ownPoints));
    EXPECT_EQ (seq().builtPattern.getPoints().size(), 2u);

    // a switch closes it on the audio thread; a late edit from the window follows
    seq().open();
    // tryClose succeeds when no build holds the sequencer's lock.
    ASSERT_TRUE (seq().tryClose());
    processor.patterns.pattern = processor.patterns[3];
    const auto switchedTo = processor.patterns[3]->getPoints();
    seq().cells.push_back (makeCell (CellShape::Flat, 0.5, 0.75, 0.0, 0.3));
    // A build that arrives after the close, with pattern 3 now playing, must write neither pattern
    // 3 nor pattern 0.
    seq().build();

    EXPECT_TRUE (samePoints (processor.patterns[3]->getPoints(), switchedTo));
    EXPECT_TRUE (samePoints (pattern().getPoints(), ownPoints));
}

TEST_F (SequencerTest, TryCloseGivesUpWhileTheLockIsHeld)
{
    // a build that stalls on the paint pattern it reads holds the sequencer's lock
    seq().cells = { withPaintTool (makeCell (CellShape::PaintPattern, 0.0, 0.5, 0.0, 1.0), 2) };
    seq().open();
    auto& paint = *processor.patterns.paintPatterns[2];

    // Holding paint pattern 2's points lock makes the build on the other thread block while
    // reading it, with the sequencer's lock already taken.
    PatternEditing::PointsLockHolder stall (paint);
    std::thread window ([&] { seq().build(); });

    // tryClose succeeds (and closes) only until the build has taken the lock
    bool gaveUp = false;
    // The deadline keeps the test from spinning forever if tryClose never gives up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (! gaveUp && std::chrono::steady_clock::now() < deadline)
    {
        // Any attempt that succeeds before the build takes the lock closes the sequencer; the loop
        // ends at the first attempt that finds the lock held.
        gaveUp = ! seq().tryClose();
        std::this_thread::yield();
    }

    EXPECT_TRUE (gaveUp);
    stall.release();
    window.join();

    // Once the stall is released the build finishes and frees the lock, so tryClose succeeds.
    // Pattern 0 then holds its own points, not the build's.
    EXPECT_TRUE (seq().tryClose());
    EXPECT_FALSE (seq().isOpen);
    EXPECT_TRUE (samePoints (pattern().getPoints(), ownPoints));
}

TEST_F (SequencerTest, OwnPointsAndApplyUnderTheLock)
{
    seq().cells = { makeCell (CellShape::Flat, 0.0, 0.25, 0.0, 1.0) };
    std::vector<PPoint> copy;
    // A closed sequencer has no own points to give.
    EXPECT_FALSE (seq().copyOwnPoints (0, copy));

    seq().open();
    // Open on pattern 0 only, so asking for pattern 1's own points fails.
    EXPECT_FALSE (seq().copyOwnPoints (1, copy));
    ASSERT_TRUE (seq().copyOwnPoints (0, copy));
    EXPECT_TRUE (samePoints (copy, ownPoints));

    const auto built = pattern().getPoints();
    // applyBuild hands back the own points. After it, closing leaves the built points in the
    // pattern instead of restoring ownPoints.
    EXPECT_TRUE (samePoints (seq().applyBuild(), ownPoints));
    seq().close();
    EXPECT_TRUE (samePoints (pattern().getPoints(), built));
}

TEST_F (SequencerTest, ClearResetsOneAttributePerMode)
{
    // A cell with every clearable value set. `flipped` is its mirror, so modes that depend on
    // invertX pick the other tension for it.
    auto full = withTensions (makeCell (CellShape::Flat, 0.0, 0.25, 0.3, 0.8), 0.4, 0.6);
    full.skew = 0.2;
    auto flipped = mirrored (full);
    auto rampUp = makeCell (CellShape::RampUp, 0.5, 0.75, 0.3, 0.8);

    struct Case
    {
        SeqEditMode mode;
        // Builds the cell clear() is expected to leave from the cell before it.
        Cell (*change) (Cell);
    };

    const Case cases[] = {
        { SeqEditMode::EditMin,
          [] (Cell c)
          {
              c.minY = 0;
              return c;
          } },
        { SeqEditMode::EditMax,
          [] (Cell c)
          {
              c.maxY = 0;
              return c;
          } },
        { SeqEditMode::Tension,
          [] (Cell c)
          {
              c.tensionAtk = c.tensionRel = 0;
              return c;
          } },
        { SeqEditMode::TensionAtk,
          [] (Cell c)
          {
              (c.invertX ? c.tensionRel : c.tensionAtk) = 0;
              return c;
          } },
        { SeqEditMode::TensionRel,
          [] (Cell c)
          {
              (c.invertX ? c.tensionAtk : c.tensionRel) = 0;
              return c;
          } },
        { SeqEditMode::FlipX,
          [] (Cell c)
          {
              // Clearing FlipX does not simply reset invertX: the expected result leaves invertX
              // set only on RampUp cells.
              c.invertX = c.shape == (int) CellShape::RampUp;
              return c;
          } },
        { SeqEditMode::EditAuto, [] (Cell c) { return c; } },
        { SeqEditMode::Skew, [] (Cell c) { return c; } },
    };

    seq().open();

    for (const auto& c : cases)
    {
        // The cells and history are reset for each mode, so the undo count below belongs to this
        // one clear alone.
        const std::vector<Cell> before { full, flipped, rampUp };
        seq().cells = before;
        seq().history.clear();

        seq().clear (c.mode);

        ASSERT_EQ (seq().cells.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            const Cell want = c.change (before[i]);
            const Cell& got = seq().cells[i];
            EXPECT_EQ (got.minY, want.minY) << (int) c.mode << " cell " << i;
            EXPECT_EQ (got.maxY, want.maxY) << (int) c.mode << " cell " << i;
            EXPECT_EQ (got.tensionAtk, want.tensionAtk) << (int) c.mode << " cell " << i;
            EXPECT_EQ (got.tensionRel, want.tensionRel) << (int) c.mode << " cell " << i;
            EXPECT_EQ (got.invertX, want.invertX) << (int) c.mode << " cell " << i;
            EXPECT_EQ (got.skew, want.skew) << (int) c.mode << " cell " << i;
        }

        // EditAuto and Skew leave every checked field as it was and record no undo step; every
        // other mode records exactly one.
        const bool changed = c.mode != SeqEditMode::EditAuto && c.mode != SeqEditMode::Skew;
        EXPECT_EQ (seq().history.undoSteps(), changed ? 1u : 0u) << (int) c.mode;
        // The sequencer is open, so each clear's rebuild reaches the playing pattern.
        EXPECT_TRUE (samePoints (pattern().getPoints(), seq().builtPattern.getPoints()));
    }

    // a cleared maxY under a raised minY runs the shape upside down
    seq().cells = { makeCell (CellShape::Flat, 0.0, 0.25, 0.3, 0.8) };
    // With minY at 0.3 and maxY cleared to 0, the flat cell plays at 0.0, its maxY, even though
    // that is below minY.
    seq().clear (SeqEditMode::EditMax);
    EXPECT_EQ (seq().cells[0].maxY, 0.0);
    EXPECT_DOUBLE_EQ (pattern().get_y_at (0.1), 0.0);
}

TEST_F (SequencerTest, RandomValuesStayInTheirBoundsAndSnap)
{
    struct Case
    {
        SeqEditMode mode;
        double min, max;
        int gridIndex; // 2 is 16 steps, 6 is 12 steps
        bool snap;
    };

    const Case cases[] = {
        { SeqEditMode::EditMax, 0.0, 1.0, 2, true },     { SeqEditMode::EditMax, 0.2, 0.7, 6, true },
        { SeqEditMode::EditMin, 0.0, 1.0, 2, false },    { SeqEditMode::EditMin, 0.1, 0.6, 6, true },
        { SeqEditMode::Tension, 0.25, 0.75, 2, false },  { SeqEditMode::TensionAtk, 0.0, 1.0, 6, true },
        { SeqEditMode::TensionRel, 0.0, 1.0, 2, false }, { SeqEditMode::FlipX, 0.0, 1.0, 2, false },
    };

    for (const auto& c : cases)
    {
        setRawParameter (processor, ParamId::grid, (float) c.gridIndex);
        setRawParameter (processor, ParamId::snap, c.snap ? 1.0f : 0.0f);
        // The number of steps for the grid index: 16 for index 2, 12 for index 6.
        const double q = c.gridIndex == 6 ? 12.0 : 16.0;
        // With snapping on, rounding to the grid may move a value by up to half a step, 0.5 / 16 =
        // 0.03125 at index 2, beyond the range's ends.
        const double slack = c.snap ? 0.5 / q : 1e-12; // rounding may step just outside the range

        std::vector<Cell> cells;
        // Sixteen cells, each 1/16 wide, whose maxY alternates between 1.0 and 0.5, so the bounds
        // that depend on maxY differ from one cell to the next.
        for (int i = 0; i < 16; ++i)
            cells.push_back (makeCell (CellShape::Flat, i / 16.0, (i + 1) / 16.0, 0.0, i % 2 == 0 ? 1.0 : 0.5));

        seq().cells = cells;
        // Reseeding with std::srand before each of the two runs makes their results comparable
        // cell by cell.
        std::srand (99);
        seq().randomize (c.mode, c.min, c.max);
        const auto first = seq().cells;

        seq().cells = cells;
        std::srand (99);
        seq().randomize (c.mode, c.min, c.max);

        int flipped = 0;
        for (size_t i = 0; i < first.size(); ++i)
        {
            const Cell& cell = seq().cells[i];
            EXPECT_TRUE (sameCellValues (cell, first[i])) << "the same seed gives the same cells";
            flipped += cell.invertX ? 1 : 0;

            const auto expectSnapped = [&] (double v)
            {
                if (c.snap)
                {
                    EXPECT_NEAR (v * q, std::round (v * q), 1e-9) << (int) c.mode << " " << v;
                }
            };

            switch (c.mode)
            {
                case SeqEditMode::EditMax:
                {
                    // For EditMax, the top is capped at 1 − minY. For min 0.2, max 0.7 and minY 0,
                    // hi = 0.7 and lo = min (0.2, 0.7 − 0.7 × 0.5) = 0.2.
                    const double hi = std::min (1.0 - cell.minY, c.max);
                    const double lo = std::min (c.min, hi - hi * (c.max - c.min));
                    EXPECT_GE (cell.maxY, lo - slack);
                    EXPECT_LE (cell.maxY, hi + slack);
                    expectSnapped (cell.maxY);
                    break;
                }
                case SeqEditMode::EditMin:
                {
                    // For EditMin, the floor rises to 1 − maxY. For maxY 0.5, min 0.1 and max 0.6,
                    // lo = 0.5 and hi = max (0.6, 0.5 + 0.5 × 0.5) = 0.75.
                    const double lo = std::max (1.0 - cell.maxY, c.min);
                    const double hi = std::max (c.max, lo + (1.0 - lo) * (c.max - c.min));
                    EXPECT_LE (cell.minY, cell.maxY);
                    // A minY equal to maxY is left out of the range checks; only minY ≤ maxY is
                    // required of it.
                    if (cell.minY != cell.maxY)
                    {
                        EXPECT_GE (cell.minY, lo - slack);
                        EXPECT_LE (cell.minY, hi + slack);
                        expectSnapped (cell.minY);
                    }
                    break;
                }
                case SeqEditMode::Tension:
                    EXPECT_EQ (cell.tensionAtk, cell.tensionRel);
                    EXPECT_GE (cell.tensionAtk, -0.5);
                    EXPECT_LE (cell.tensionAtk, 0.5);
                    break;
                case SeqEditMode::TensionAtk:
                    EXPECT_EQ (cell.tensionRel, 0.0);
                    EXPECT_GE (cell.tensionAtk, -1.0);
                    EXPECT_LE (cell.tensionAtk, 1.0);
                    // The attack tension in [−1, 1] is snapped as (1 − t) / 2, a value in [0, 1];
                    // t = 0.5 maps to 0.25.
                    expectSnapped ((1.0 - cell.tensionAtk) / 2.0);
                    break;
                case SeqEditMode::TensionRel:
                    EXPECT_EQ (cell.tensionAtk, 0.0);
                    EXPECT_GE (cell.tensionRel, -1.0);
                    EXPECT_LE (cell.tensionRel, 1.0);
                    break;
                case SeqEditMode::EditAuto:
                case SeqEditMode::FlipX:
                case SeqEditMode::Skew: break; // no bounds of their own: the flips are counted below
            }
        }

        // Out of sixteen cells, a random flip must turn some but not all.
        if (c.mode == SeqEditMode::FlipX)
        {
            EXPECT_GT (flipped, 0);
            EXPECT_LT (flipped, 16);
        }
        // randomize itself records no undo step.
        EXPECT_FALSE (seq().history.canUndo()) << "randomize leaves undo to its callers";
    }
}

TEST_F (SequencerTest, DoublePlaysTheCellsTwicePerCycle)
{
    seq().open();
    seq().cells = { makeCell (CellShape::Flat, 0.0, 0.25, 0.0, 1.0), makeCell (CellShape::StartPoint, 0.25, 0.5, 0.0, 0.5) };

    seq().doublePattern();

    // Each cell is halved in width, and a copy of the halved cells follows from 0.5: [0, 0.25]
    // becomes [0, 0.125] and [0.5, 0.625].
    const double expected[][2] = { { 0, 0.125 }, { 0.125, 0.25 }, { 0.5, 0.625 }, { 0.625, 0.75 } };
    ASSERT_EQ (seq().cells.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ (seq().cells[i].minX, expected[i][0]);
        EXPECT_DOUBLE_EQ (seq().cells[i].maxX, expected[i][1]);
    }
    EXPECT_EQ (seq().history.undoSteps(), 1u);
    // Six points: two for each of the two flat cells and one for each of the two start points.
    EXPECT_EQ (pattern().getPoints().size(), 6u);
    seq().undo();
    // The single undo step brings back the two cells that existed before the doubling.
    EXPECT_EQ (seq().cells.size(), 2u) << "the step holds the cells before";
    seq().redo();

    seq().cells.clear();
    seq().history.clear();
    // The built pattern's versionID is read before doubling an empty list, to see whether a build
    // still happens.
    const auto stamp = seq().builtPattern.versionID;
    seq().doublePattern();
    EXPECT_TRUE (seq().cells.empty());
    EXPECT_FALSE (seq().history.canUndo());
    // With no cells, doubling records no undo step, yet the pattern is still rebuilt and comes out
    // empty.
    EXPECT_NE (seq().builtPattern.versionID, stamp); // built all the same
    EXPECT_TRUE (pattern().getPoints().empty());
}

TEST_F (SequencerTest, UndoAndRedoStepThroughCellSnapshots)
{
    seq().open();
    ChangeCounter changes (processor);

    const std::vector<Cell> before { makeCell (CellShape::Flat, 0.0, 0.25, 0.0, 1.0) };
    const std::vector<Cell> after { makeCell (CellShape::Flat, 0.0, 0.25, 0.0, 0.4) };

    seq().cells = after;
    // Undo with an empty history changes nothing and posts no change, as the count after the pump
    // shows.
    seq().undo(); // empty: nothing, and nothing posted
    pumpMessages();
    EXPECT_EQ (changes.count, 0);

    // Records `before` as the step to return to while the cells hold `after`; one change is
    // posted.
    seq().createUndo (before);
    pumpMessages();
    EXPECT_EQ (changes.count, 1);
    ASSERT_EQ (seq().history.undoSteps(), 1u);

    // Undo restores the recorded cells and rebuilds, so the pattern plays 1.0 again, and the cells
    // it replaced become the redo step.
    seq().undo();
    EXPECT_EQ (seq().cells[0].maxY, 1.0);
    EXPECT_DOUBLE_EQ (pattern().get_y_at (0.1), 1.0);
    ASSERT_EQ (seq().history.redoSteps(), 1u);
    pumpMessages();
    EXPECT_EQ (changes.count, 2);

    // A snapshot equal to the current cells is dropped and leaves the redo step in place.
    seq().createUndo (seq().cells); // equal to the cells: nothing, redo kept
    EXPECT_EQ (seq().history.redoSteps(), 1u);
    EXPECT_FALSE (seq().history.canUndo());

    seq().redo();
    EXPECT_EQ (seq().cells[0].maxY, 0.4);
    EXPECT_DOUBLE_EQ (pattern().get_y_at (0.1), 0.4);
    EXPECT_EQ (seq().history.undoSteps(), 1u);
    pumpMessages();
    EXPECT_EQ (changes.count, 3);

    seq().undo();
    // Recording a new step after an undo discards the redo step.
    seq().createUndo (after); // a new step empties redo
    EXPECT_FALSE (seq().history.canRedo());
}

TEST_F (SequencerTest, TheUndoHistoryKeepsTheNewest101Entries)
{
    // 103 snapshots with maxY i / 1000; the history keeps 101, so the snapshots for i = 0 and i =
    // 1 are dropped.
    for (int i = 0; i < 103; ++i)
        seq().createUndo ({ makeCell (CellShape::Flat, 0.0, 0.25, 0.0, i / 1000.0) });

    ASSERT_EQ (seq().history.undoSteps(), 101u);
    seq().undo();
    // The first undo restores the newest snapshot, 102 / 1000.
    EXPECT_EQ (seq().cells[0].maxY, 102 / 1000.0); // the newest

    for (int i = 1; i < 101; ++i)
        seq().undo();

    // After 101 undos the oldest snapshot still kept, 2 / 1000, is in place and no undo step
    // remains.
    EXPECT_EQ (seq().cells[0].maxY, 2 / 1000.0); // the oldest kept
    EXPECT_FALSE (seq().history.canUndo());
}
