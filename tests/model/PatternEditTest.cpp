/*
 * Tests Pattern's whole-list edits (reverse, rotate, doubling, the generators, random points and
 * copy and paste), its undo history, and the in-place edit inside Pattern::UndoStep. The helpers
 * load points unsorted, compare them field by field with small P records, and compare two lists
 * including their ids. Edits that replace the list change versionID. An edit in place keeps
 * versionID and still rebuilds the segments, and undo and redo restore whole snapshots and rebuild
 * too. An UndoStep records at most one history entry, and only when its commit finds the points
 * differ from those at the step's start.
 */
#include <gtest/gtest.h>

#include "Pattern.h"
#include "PatternEditing.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
// A point without its id, used for what an edit is expected to leave.
struct P
{
    double x, y, tension;
    int type;
};

void load (Pattern& pattern, const std::vector<P>& list)
{
    // False appends without sorting, so the points stay in the order given; every list here is
    // given already sorted.
    for (const auto& p : list)
        pattern.insertPoint (p.x, p.y, p.tension, p.type, false);
}

void expectPoints (const Pattern& pattern, const std::vector<P>& expected, double tolerance = 0.0)
{
    const auto points = pattern.getPoints();
    // The count is asserted first so the loop below never indexes past the points. Only x has a
    // tolerance, for edits that compute it; y, tension and type must match exactly.
    ASSERT_EQ (points.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& got = points[i];
        EXPECT_NEAR (got.x, expected[i].x, tolerance) << "point " << i;
        EXPECT_EQ (got.y, expected[i].y) << "point " << i;
        EXPECT_EQ (got.tension, expected[i].tension) << "point " << i;
        EXPECT_EQ (got.type, expected[i].type) << "point " << i;
    }
}

// Unlike expectPoints this compares ids too, so it tells a restored snapshot from a list rebuilt
// with new ids.
bool samePoints (const std::vector<PPoint>& a, const std::vector<PPoint>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].x != b[i].x || a[i].y != b[i].y || a[i].tension != b[i].tension || a[i].type != b[i].type)
            return false;

    return true;
}
} // namespace

TEST (PatternEdits, ReverseMirrorsPointsAndMovesSegmentShapes)
{
    Pattern pattern (0);
    load (pattern, { { 0.0, 0.0, 0.5, Curve }, { 0.5, 1.0, -0.2, Hold }, { 1.0, 0.0, 0.0, Curve } });
    const auto stamp = pattern.versionID;

    pattern.reverse();

    // The segment 0.5 to 1 (Hold, -0.2) now runs 0 to 0.5, and the one from 0 to 0.5 (Curve, 0.5)
    // now runs 0.5 to 1. Each shape moves to the point that now starts it, with its tension
    // negated.
    expectPoints (pattern, { { 0.0, 0.0, 0.2, Hold }, { 0.5, 1.0, -0.5, Curve }, { 1.0, 0.0, 0.0, Curve } });
    EXPECT_NE (pattern.versionID, stamp);
}

TEST (PatternEdits, ReverseTwiceRestoresThePoints)
{
    // An empty list, a single point, and a list with two points sharing x 0.5.
    const std::vector<std::vector<P>> lists = {
        {},
        { { 0.3, 0.7, 0.4, Pulse } },
        { { 0.0, 0.1, 0.3, Curve },
          { 0.25, 0.9, -0.6, SCurve },
          { 0.5, 0.2, 0.0, Hold },
          { 0.5, 0.8, 0.1, Wave },
          { 1.0, 0.4, 0.9, Stairs } },
    };

    for (const auto& list : lists)
    {
        Pattern pattern (0);
        load (pattern, list);
        const auto before = pattern.getPoints();

        pattern.reverse();
        pattern.reverse();

        // x goes through 1 - (1 - x), exact only to the last bit
        ASSERT_EQ (pattern.getPoints().size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_EQ (pattern.getPoints()[i].id, before[i].id);
            EXPECT_NEAR (pattern.getPoints()[i].x, before[i].x, 1e-15);
            EXPECT_EQ (pattern.getPoints()[i].y, before[i].y);
            EXPECT_EQ (pattern.getPoints()[i].tension, before[i].tension);
            EXPECT_EQ (pattern.getPoints()[i].type, before[i].type);
        }
    }
}

TEST (PatternEdits, ReverseKeepsAVerticalJumpInPassingOrder)
{
    Pattern pattern (0);
    // The two points at 0.5 make a jump from 0.2 up to 0.8 when passed from left to right.
    load (pattern, { { 0.0, 0.0, 0.0, Curve }, { 0.5, 0.2, 0.0, Hold }, { 0.5, 0.8, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } });

    pattern.reverse();

    // mirrored, the curve now arrives at 0.8 and leaves from 0.2
    ASSERT_EQ (pattern.getPoints().size(), 4u);
    EXPECT_EQ (pattern.getPoints()[1].y, 0.8);
    EXPECT_EQ (pattern.getPoints()[2].y, 0.2);
}

TEST (PatternEdits, RotateWrapsAroundTheCycle)
{
    struct Case
    {
        const char* name;
        std::vector<double> in;
        double dx;
        std::vector<double> out; // in list order after the sort
    };

    // Rotating moves 0 and 1 onto the same x, so they are nudged 1e-9 apart to stay distinct and
    // ordered. A dx of 2 leaves the points where a whole cycle would, as does -5.
    const Case cases[] = {
        { "ends nudged apart, the point from 1 first", { 0.0, 1.0 }, 0.25, { 0.25 - 1e-9, 0.25 + 1e-9 } },
        { "backwards past the start", { 0.1, 0.6 }, -0.25, { 0.35, 0.85 } },
        { "dx of 2 acts as 1", { 0.3 }, 2.0, { 0.3 } },
        { "dx of -1 wraps once", { 0.3 }, -1.0, { 0.3 } },
        { "dx of -5 acts as -1", { 0.4, 0.7 }, -5.0, { 0.4, 0.7 } },
        { "nothing to move", {}, 0.5, {} },
    };

    for (const auto& c : cases)
    {
        Pattern pattern (0);
        for (double x : c.in)
            pattern.insertPoint (x, x, 0.0, Curve, true);
        const auto stamp = pattern.versionID;

        pattern.rotate (c.dx);

        ASSERT_EQ (pattern.getPoints().size(), c.out.size()) << c.name;
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_NEAR (pattern.getPoints()[i].x, c.out[i], 1e-12) << c.name << " point " << i;
        // Even with nothing to move, rotate counts as a replacement and changes versionID.
        EXPECT_NE (pattern.versionID, stamp) << c.name;
    }
}

TEST (PatternEdits, RotateKeepsTheTwoEndsOnTheirSides)
{
    Pattern pattern (0);
    pattern.insertPoint (0.0, 0.2, 0.0, Curve, true);
    pattern.insertPoint (1.0, 0.9, 0.0, Curve, true);

    pattern.rotate (0.25);

    EXPECT_EQ (pattern.getPoints()[0].y, 0.9); // came from 1: 0.249999999
    EXPECT_EQ (pattern.getPoints()[1].y, 0.2); // came from 0: 0.250000001
    // The ends stay ordered, so the value from 1 still comes before the value from 0 and the
    // pattern reads as before, only shifted.
    EXPECT_LT (pattern.getPoints()[0].x, pattern.getPoints()[1].x);
}

TEST (PatternEdits, DoublePlaysThePatternTwicePerCycle)
{
    Pattern pattern (0);
    load (pattern, { { 0.0, 0.0, 0.3, Curve }, { 1.0, 1.0, -0.1, Hold } });
    const auto originalIds = std::vector<std::uint64_t> { pattern.getPoints()[0].id, pattern.getPoints()[1].id };
    const auto stamp = pattern.versionID;

    pattern.doublePattern();

    // The points are squeezed into the first half and a copy of them fills the second half, so the
    // old end at 1 and the copy's start share x 0.5.
    expectPoints (pattern,
                  { { 0.0, 0.0, 0.3, Curve }, { 0.5, 1.0, -0.1, Hold }, { 0.5, 0.0, 0.3, Curve }, { 1.0, 1.0, -0.1, Hold } });
    EXPECT_EQ (pattern.getPoints()[0].id, originalIds[0]);
    EXPECT_EQ (pattern.getPoints()[1].id, originalIds[1]);
    // The originals keep their ids and the copies take new, larger ones.
    EXPECT_GT (pattern.getPoints()[2].id, originalIds[1]);
    EXPECT_GT (pattern.getPoints()[3].id, pattern.getPoints()[2].id);
    EXPECT_NE (pattern.versionID, stamp);

    Pattern empty (1);
    const auto emptyStamp = empty.versionID;
    empty.doublePattern();
    EXPECT_TRUE (empty.getPoints().empty());
    // Doubling nothing still changes versionID.
    EXPECT_NE (empty.versionID, emptyStamp);
}

TEST (PatternEdits, SineAndTriangleGenerators)
{
    Pattern pattern (0);
    pattern.insertPoint (0.4, 0.4, 0.0, Hold, true);

    pattern.loadSine();
    // The point at 0.4 is replaced. The x tolerance allows the generated points to sit slightly
    // off 0.25 and 0.75.
    expectPoints (pattern, { { 0.25, 1.0, 0.2, SCurve }, { 0.75, 0.0, 0.2, SCurve } }, 2e-9);
    PatternEditing::rebuild (pattern);
    // At 0 the S-curve wrapping from 0.75 back round to 1.25 is half way up, at 0.5.
    EXPECT_NEAR (pattern.get_y_at (0.0), 0.5, 1e-6);
    EXPECT_NEAR (pattern.get_y_at (0.25), 1.0, 1e-6);
    EXPECT_NEAR (pattern.get_y_at (0.75), 0.0, 1e-6);

    const auto stamp = pattern.versionID;
    pattern.loadTriangle();
    expectPoints (pattern, { { 0.0, 1.0, 0.0, Curve }, { 0.5, 0.0, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } });
    EXPECT_NE (pattern.versionID, stamp);
}

TEST (PatternEdits, RandomPutsOnePointInEverySlice)
{
    constexpr double randMax = 2147483647.0;

    for (int n : { 1, 4, 16 })
    {
        // Seeding the same way before building the expected list and before loadRandom makes both
        // use the same draws, in the same order: the start y, then for each slice an offset in x
        // and a y.
        std::srand (1234);
        const double y0 = std::rand() / randMax;
        std::vector<P> expected { { 0.0, y0, 0.0, Curve } };
        for (int i = 0; i < n; ++i)
        {
            const double r1 = std::rand() / randMax;
            const double r2 = std::rand() / randMax;
            expected.push_back ({ (double) i / n + r1 / n, r2, 0.0, Curve });
        }
        // The end at 1 reuses the start's y, so the cycle closes without a jump.
        expected.push_back ({ 1.0, y0, 0.0, Curve });

        Pattern pattern (0);
        std::srand (1234);
        pattern.loadRandom (n);

        expectPoints (pattern, expected, 1e-6);
        for (int i = 0; i < n; ++i)
        {
            // Point i + 1 is the one drawn for slice i; the first point is the fixed start at 0.
            const double x = pattern.getPoints()[(size_t) i + 1].x;
            EXPECT_GE (x, (double) i / n) << "slice " << i << " of " << n;
            EXPECT_LE (x, (double) (i + 1) / n) << "slice " << i << " of " << n;
        }
    }
}

TEST (PatternEdits, PasteGivesAnotherPatternTheCopiedPointsWithTheirIds)
{
    Pattern source (0), target (1);
    load (source, { { 0.0, 0.3, 0.1, Curve }, { 0.6, 0.9, -0.4, Wave } });
    load (target, { { 0.2, 0.2, 0.0, Hold } });

    // copy fills Pattern::copy_pattern, a static member that every Pattern shares, which is why
    // target can paste what source copied.
    source.copy();
    source.insertPoint (0.8, 0.1, 0.0, Hold, true); // the clipboard is a copy, not a view
    const auto stamp = target.versionID;
    target.paste();

    ASSERT_EQ (target.getPoints().size(), 2u);
    EXPECT_TRUE (samePoints (target.getPoints(), Pattern::copy_pattern));
    EXPECT_EQ (target.getPoints()[1].id, source.getPoints()[1].id);
    EXPECT_NE (target.versionID, stamp);

    // Clearing the static clipboard also empties it for any test that runs later. Pasting an empty
    // clipboard must leave the points and versionID alone.
    Pattern::copy_pattern.clear();
    const auto before = target.getPoints();
    const auto stampBefore = target.versionID;
    target.paste();
    EXPECT_TRUE (samePoints (target.getPoints(), before));
    EXPECT_EQ (target.versionID, stampBefore);
}

TEST (PatternUndo, UndoAndRedoStepThroughSnapshots)
{
    Pattern pattern (0);
    load (pattern, { { 0.0, 0.0, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } });
    PatternEditing::rebuild (pattern);
    const auto original = pattern.getPoints();

    // The appended point has id 77 and is a Hold at x 0.5 and y 0.
    ASSERT_TRUE (PatternEditing::editWithUndo (pattern,
                                               [] (std::vector<PPoint>& points) {
                                                   points.push_back ({ 77, 0.5, 0.0, 0.0, Hold });
                                               }));
    const auto edited = pattern.getPoints();

    auto stamp = pattern.versionID;
    pattern.undo();
    EXPECT_TRUE (samePoints (pattern.getPoints(), original));
    EXPECT_NE (pattern.versionID, stamp);
    // The straight curve from 0 to 1 is back, and it gives 0.5 at the middle.
    EXPECT_DOUBLE_EQ (pattern.get_y_at (0.5), 0.5); // undo rebuilds the segments
    EXPECT_FALSE (pattern.history().canUndo());
    ASSERT_EQ (pattern.history().redoSteps(), 1u);

    stamp = pattern.versionID;
    pattern.redo();
    EXPECT_TRUE (samePoints (pattern.getPoints(), edited));
    EXPECT_NE (pattern.versionID, stamp);
    // After redo the Hold at 0.5 keeps y 0 until 1, so 0.75 reads 0.
    EXPECT_EQ (pattern.get_y_at (0.75), 0.0);
    EXPECT_EQ (pattern.history().undoSteps(), 1u);
    EXPECT_FALSE (pattern.history().canRedo());
}

TEST (PatternUndo, EmptyStacksChangeNothing)
{
    Pattern pattern (0);
    pattern.insertPoint (0.3, 0.3, 0.0, Curve, true);
    const auto points = pattern.getPoints();
    const auto stamp = pattern.versionID;

    pattern.undo();
    pattern.redo();

    EXPECT_TRUE (samePoints (pattern.getPoints(), points));
    EXPECT_EQ (pattern.versionID, stamp);
    EXPECT_TRUE (pattern.getSegments().empty());
}

TEST (PatternUndo, TheStackKeepsTheNewest101Snapshots)
{
    Pattern pattern (0);

    PatternEditing::setPoints (pattern, { { 0, 0.0, 0.0, 0.0, Curve } });

    // step i records the point at x = i / 1000 and leaves it at (i + 1) / 1000
    for (int i = 0; i < 105; ++i)
        PatternEditing::editWithUndo (pattern, [i] (std::vector<PPoint>& points) { points[0].x = (i + 1) / 1000.0; });

    // 105 steps were made and 101 kept: the snapshots of steps 0 to 3 were dropped.
    ASSERT_EQ (pattern.history().undoSteps(), 101u);
    pattern.undo();
    EXPECT_EQ (pattern.getPoints()[0].x, 104.0 / 1000.0); // the newest

    for (int i = 1; i < 101; ++i)
        pattern.undo();

    // After 101 undos the oldest snapshot left is the one step 4 recorded, x 4 / 1000.
    EXPECT_EQ (pattern.getPoints()[0].x, 4.0 / 1000.0); // the oldest kept
    EXPECT_FALSE (pattern.history().canUndo());
}

TEST (PatternUndo, ANewStepEmptiesRedo)
{
    Pattern pattern (0);
    PatternEditing::addPointWithUndo (pattern, 0.5, 0.5);
    pattern.undo();
    ASSERT_EQ (pattern.history().redoSteps(), 1u);

    PatternEditing::addPointWithUndo (pattern, 0.25, 0.5);
    EXPECT_FALSE (pattern.history().canRedo());

    const auto points = pattern.getPoints();
    pattern.redo();
    // Redo has nothing left, so the points stay as they are.
    EXPECT_TRUE (samePoints (pattern.getPoints(), points));
}

// The one edit of the points in place, inside one undo step as the window
// makes it: a step is recorded exactly when the points end up different.
TEST (PatternEditOperation, RecordsOneUndoStepOnlyWhenThePointsChanged)
{
    using Change = std::function<void (std::vector<PPoint>&)>;
    struct Case
    {
        const char* name;
        std::vector<Change> changes; // all inside one step
        Pattern::Order order;
        bool records;
        std::vector<P> after;
    };
    const auto moveMiddle = [] (std::vector<PPoint>& points) { points[1].y = 0.9; };
    const std::vector<P> start { { 0.0, 0.0, 0.0, Curve }, { 0.5, 0.5, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } };

    // commit compares the points with those at the step's start, not the number of edits made.
    // Changes that cancel record nothing, and several changes record a single step.
    const Case cases[] = {
        { "nothing", { [] (std::vector<PPoint>&) {} }, Pattern::Order::sort, false, start },
        { "a value written back as it was",
          { [] (std::vector<PPoint>& points) { points[1].y = 0.5; } },
          Pattern::Order::keep,
          false,
          start },
        { "a change and its reverse",
          { moveMiddle, [] (std::vector<PPoint>& points) { points[1].y = 0.5; } },
          Pattern::Order::keep,
          false,
          start },
        { "an already sorted list sorted", { [] (std::vector<PPoint>&) {} }, Pattern::Order::sort, false, start },
        { "a moved point",
          { moveMiddle },
          Pattern::Order::keep,
          true,
          { { 0.0, 0.0, 0.0, Curve }, { 0.5, 0.9, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } } },
        { "three edits of one gesture",
          { moveMiddle, moveMiddle, [] (std::vector<PPoint>& points) { points[0].tension = 0.3; } },
          Pattern::Order::keep,
          true,
          { { 0.0, 0.0, 0.3, Curve }, { 0.5, 0.9, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } } },
        { "a point dragged past its neighbour, then sorted",
          { [] (std::vector<PPoint>& points) { points[0].x = 0.75; } },
          Pattern::Order::sort,
          true,
          { { 0.5, 0.5, 0.0, Curve }, { 0.75, 0.0, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } } },
        { "a point added at the end, sorted in",
          { [] (std::vector<PPoint>& points) {
              // An arbitrary id; the point is pushed at the end and the sort puts it between 0 and
              // 0.5.
              points.push_back ({ 90, 0.25, 0.2, 0.0, Hold });
          } },
          Pattern::Order::sort,
          true,
          { { 0.0, 0.0, 0.0, Curve }, { 0.25, 0.2, 0.0, Hold }, { 0.5, 0.5, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } } },
        { "a point erased",
          { [] (std::vector<PPoint>& points) { points.erase (points.begin() + 1); } },
          Pattern::Order::keep,
          true,
          { { 0.0, 0.0, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Pattern pattern (0);
        load (pattern, start);
        PatternEditing::rebuild (pattern);
        const auto before = pattern.getPoints();
        const auto stamp = pattern.versionID;

        // The step takes the points as they stand now as its start.
        Pattern::UndoStep step (pattern);
        for (const auto& change : c.changes)
            pattern.edit (change, c.order);
        // commit reports whether it recorded a step, and it records only once.
        EXPECT_EQ (step.commit(), c.records);
        EXPECT_FALSE (step.commit()) << "a step records once";

        expectPoints (pattern, c.after);
        EXPECT_EQ (pattern.history().undoSteps(), c.records ? 1u : 0u);
        EXPECT_EQ (pattern.versionID, stamp) << "an edit in place is no replacement";
        const auto segments = pattern.getSegments(); // the wrap-around one, then one from each point
        ASSERT_EQ (segments.size(), c.after.size() + 1);
        for (size_t i = 0; i < c.after.size(); ++i)
        {
            // Segment i + 1 starts at point i, so a sort, an insertion or an erasure shows up here
            // without a separate rebuild.
            EXPECT_EQ (segments[i + 1].x1, c.after[i].x) << "segment " << i + 1;
            EXPECT_EQ (segments[i + 1].y1, c.after[i].y) << "segment " << i + 1;
        }

        if (c.records)
        {
            pattern.undo();
            EXPECT_TRUE (samePoints (pattern.getPoints(), before)) << "undo gives the points of the step's start";
        }
    }
}

TEST (PatternEditOperation, AStepLeftUncommittedOrRedoneRecordsNothing)
{
    Pattern pattern (0);
    load (pattern, { { 0.0, 0.2, 0.0, Curve }, { 1.0, 0.8, 0.0, Curve } });

    {
        Pattern::UndoStep abandoned (pattern);
        // The step is destroyed here without a commit, so the change stays but no history entry is
        // made.
        pattern.edit ([] (std::vector<PPoint>& points) { points[0].y = 0.4; });
    }
    EXPECT_FALSE (pattern.history().canUndo());

    // an undo inside a step puts back points the step did not begin from
    PatternEditing::addPointWithUndo (pattern);
    // The step begins after the added point. The undo and redo inside it bring the points back to
    // that start, so only the one entry from addPointWithUndo remains.
    Pattern::UndoStep step (pattern);
    pattern.undo();
    pattern.redo();
    EXPECT_FALSE (step.commit()) << "back where the step began";
    EXPECT_EQ (pattern.history().undoSteps(), 1u);
}
