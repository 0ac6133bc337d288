#include <gtest/gtest.h>

#include "Pattern.h"

#include <cstdlib>
#include <vector>

namespace
{
struct P
{
    double x, y, tension;
    int type;
};

void load (Pattern& pattern, const std::vector<P>& list)
{
    for (const auto& p : list)
        pattern.insertPoint (p.x, p.y, p.tension, p.type, false);
}

void expectPoints (const Pattern& pattern, const std::vector<P>& expected, double tolerance = 0.0)
{
    ASSERT_EQ (pattern.points.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& got = pattern.points[i];
        EXPECT_NEAR (got.x, expected[i].x, tolerance) << "point " << i;
        EXPECT_EQ (got.y, expected[i].y) << "point " << i;
        EXPECT_EQ (got.tension, expected[i].tension) << "point " << i;
        EXPECT_EQ (got.type, expected[i].type) << "point " << i;
    }
}

bool samePoints (const std::vector<PPoint>& a, const std::vector<PPoint>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].x != b[i].x || a[i].y != b[i].y
            || a[i].tension != b[i].tension || a[i].type != b[i].type)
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

    expectPoints (pattern, { { 0.0, 0.0, 0.2, Hold }, { 0.5, 1.0, -0.5, Curve }, { 1.0, 0.0, 0.0, Curve } });
    EXPECT_NE (pattern.versionID, stamp);
}

TEST (PatternEdits, ReverseTwiceRestoresThePoints)
{
    const std::vector<std::vector<P>> lists = {
        {},
        { { 0.3, 0.7, 0.4, Pulse } },
        { { 0.0, 0.1, 0.3, Curve }, { 0.25, 0.9, -0.6, SCurve }, { 0.5, 0.2, 0.0, Hold }, { 0.5, 0.8, 0.1, Wave },
          { 1.0, 0.4, 0.9, Stairs } },
    };

    for (const auto& list : lists)
    {
        Pattern pattern (0);
        load (pattern, list);
        const auto before = pattern.points;

        pattern.reverse();
        pattern.reverse();

        // x goes through 1 - (1 - x), exact only to the last bit
        ASSERT_EQ (pattern.points.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_EQ (pattern.points[i].id, before[i].id);
            EXPECT_NEAR (pattern.points[i].x, before[i].x, 1e-15);
            EXPECT_EQ (pattern.points[i].y, before[i].y);
            EXPECT_EQ (pattern.points[i].tension, before[i].tension);
            EXPECT_EQ (pattern.points[i].type, before[i].type);
        }
    }
}

TEST (PatternEdits, ReverseKeepsAVerticalJumpInPassingOrder)
{
    Pattern pattern (0);
    load (pattern, { { 0.0, 0.0, 0.0, Curve }, { 0.5, 0.2, 0.0, Hold }, { 0.5, 0.8, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } });

    pattern.reverse();

    // mirrored, the curve now arrives at 0.8 and leaves from 0.2
    ASSERT_EQ (pattern.points.size(), 4u);
    EXPECT_EQ (pattern.points[1].y, 0.8);
    EXPECT_EQ (pattern.points[2].y, 0.2);
}

TEST (PatternEdits, RotateWrapsAroundTheCycle)
{
    struct Case
    {
        const char* name;
        std::vector<double> in;
        double dx;
        std::vector<double> out;   // in list order after the sort
    };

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

        ASSERT_EQ (pattern.points.size(), c.out.size()) << c.name;
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_NEAR (pattern.points[i].x, c.out[i], 1e-12) << c.name << " point " << i;
        EXPECT_NE (pattern.versionID, stamp) << c.name;
    }
}

TEST (PatternEdits, RotateKeepsTheTwoEndsOnTheirSides)
{
    Pattern pattern (0);
    pattern.insertPoint (0.0, 0.2, 0.0, Curve, true);
    pattern.insertPoint (1.0, 0.9, 0.0, Curve, true);

    pattern.rotate (0.25);

    EXPECT_EQ (pattern.points[0].y, 0.9);   // came from 1: 0.249999999
    EXPECT_EQ (pattern.points[1].y, 0.2);   // came from 0: 0.250000001
    EXPECT_LT (pattern.points[0].x, pattern.points[1].x);
}

TEST (PatternEdits, DoublePlaysThePatternTwicePerCycle)
{
    Pattern pattern (0);
    load (pattern, { { 0.0, 0.0, 0.3, Curve }, { 1.0, 1.0, -0.1, Hold } });
    const auto originalIds = std::vector<std::uint64_t> { pattern.points[0].id, pattern.points[1].id };
    const auto stamp = pattern.versionID;

    pattern.doublePattern();

    expectPoints (pattern, { { 0.0, 0.0, 0.3, Curve }, { 0.5, 1.0, -0.1, Hold }, { 0.5, 0.0, 0.3, Curve }, { 1.0, 1.0, -0.1, Hold } });
    EXPECT_EQ (pattern.points[0].id, originalIds[0]);
    EXPECT_EQ (pattern.points[1].id, originalIds[1]);
    EXPECT_GT (pattern.points[2].id, originalIds[1]);
    EXPECT_GT (pattern.points[3].id, pattern.points[2].id);
    EXPECT_NE (pattern.versionID, stamp);

    Pattern empty (1);
    const auto emptyStamp = empty.versionID;
    empty.doublePattern();
    EXPECT_TRUE (empty.points.empty());
    EXPECT_NE (empty.versionID, emptyStamp);
}

TEST (PatternEdits, SineAndTriangleGenerators)
{
    Pattern pattern (0);
    pattern.insertPoint (0.4, 0.4, 0.0, Hold, true);

    pattern.loadSine();
    expectPoints (pattern, { { 0.25, 1.0, 0.2, SCurve }, { 0.75, 0.0, 0.2, SCurve } }, 2e-9);
    pattern.buildSegments();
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
        std::srand (1234);
        const double y0 = std::rand() / randMax;
        std::vector<P> expected { { 0.0, y0, 0.0, Curve } };
        for (int i = 0; i < n; ++i)
        {
            const double r1 = std::rand() / randMax;
            const double r2 = std::rand() / randMax;
            expected.push_back ({ (double) i / n + r1 / n, r2, 0.0, Curve });
        }
        expected.push_back ({ 1.0, y0, 0.0, Curve });

        Pattern pattern (0);
        std::srand (1234);
        pattern.loadRandom (n);

        expectPoints (pattern, expected, 1e-6);
        for (int i = 0; i < n; ++i)
        {
            const double x = pattern.points[(size_t) i + 1].x;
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

    source.copy();
    source.insertPoint (0.8, 0.1, 0.0, Hold, true);   // the clipboard is a copy, not a view
    const auto stamp = target.versionID;
    target.paste();

    ASSERT_EQ (target.points.size(), 2u);
    EXPECT_TRUE (samePoints (target.points, Pattern::copy_pattern));
    EXPECT_EQ (target.points[1].id, source.points[1].id);
    EXPECT_NE (target.versionID, stamp);

    Pattern::copy_pattern.clear();
    const auto before = target.points;
    const auto stampBefore = target.versionID;
    target.paste();
    EXPECT_TRUE (samePoints (target.points, before));
    EXPECT_EQ (target.versionID, stampBefore);
}

TEST (PatternUndo, UndoAndRedoStepThroughSnapshots)
{
    Pattern pattern (0);
    load (pattern, { { 0.0, 0.0, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } });
    pattern.buildSegments();
    const auto original = pattern.points;

    pattern.createUndo();
    pattern.insertPoint (0.5, 0.0, 0.0, Hold, true);
    pattern.buildSegments();
    const auto edited = pattern.points;

    auto stamp = pattern.versionID;
    pattern.undo();
    EXPECT_TRUE (samePoints (pattern.points, original));
    EXPECT_NE (pattern.versionID, stamp);
    EXPECT_DOUBLE_EQ (pattern.get_y_at (0.5), 0.5);   // undo rebuilds the segments
    EXPECT_TRUE (pattern.undoStack.empty());
    ASSERT_EQ (pattern.redoStack.size(), 1u);

    stamp = pattern.versionID;
    pattern.redo();
    EXPECT_TRUE (samePoints (pattern.points, edited));
    EXPECT_NE (pattern.versionID, stamp);
    EXPECT_EQ (pattern.get_y_at (0.75), 0.0);
    EXPECT_EQ (pattern.undoStack.size(), 1u);
    EXPECT_TRUE (pattern.redoStack.empty());
}

TEST (PatternUndo, EmptyStacksChangeNothing)
{
    Pattern pattern (0);
    pattern.insertPoint (0.3, 0.3, 0.0, Curve, true);
    const auto points = pattern.points;
    const auto stamp = pattern.versionID;

    pattern.undo();
    pattern.redo();

    EXPECT_TRUE (samePoints (pattern.points, points));
    EXPECT_EQ (pattern.versionID, stamp);
    EXPECT_TRUE (pattern.getSegments().empty());
}

TEST (PatternUndo, TheStackKeepsTheNewest101Snapshots)
{
    Pattern pattern (0);

    for (int i = 0; i < 105; ++i)
    {
        pattern.setPoints ({ { 0, (double) i / 1000.0, 0.0, 0.0, Curve } });
        pattern.createUndo();
    }

    ASSERT_EQ (pattern.undoStack.size(), 101u);
    EXPECT_EQ (pattern.undoStack.front()[0].x, 4.0 / 1000.0);
    EXPECT_EQ (pattern.undoStack.back()[0].x, 104.0 / 1000.0);
}

TEST (PatternUndo, ANewStepEmptiesRedo)
{
    Pattern pattern (0);
    pattern.createUndo();
    pattern.insertPoint (0.5, 0.5, 0.0, Curve, true);
    pattern.undo();
    ASSERT_EQ (pattern.redoStack.size(), 1u);

    pattern.createUndo();
    EXPECT_TRUE (pattern.redoStack.empty());

    const auto points = pattern.points;
    pattern.redo();
    EXPECT_TRUE (samePoints (pattern.points, points));
}
