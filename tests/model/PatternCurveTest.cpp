/*
 * Checks how a Pattern turns its points into segments and how it evaluates them. The checks cover
 * each point type's curve at chosen positions, the pattern-wide and dual tensions, the wrap-around
 * segments built past both ends of the cycle, and the -1 given outside the segments or before any
 * build. Points go in through insertPoint and segments come from PatternEditing::rebuild; get_y_at
 * reads only the built segments, so a test that skips the rebuild sees none. The last test
 * compares the chunked evaluateRun with get_y_at, position by position.
 */
#include <gtest/gtest.h>

#include "Pattern.h"
#include "PatternEditing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A pattern of one segment from (0, y1) to (1, y2) inside the cycle, with the
// wrap-around segments outside it.
std::unique_ptr<Pattern> segmentPattern (double y1, double y2, double tension, int type)
{
    auto pattern = std::make_unique<Pattern> (0);
    // The point at 1 only closes the tested segment. The shape comes from the first point's type
    // and tension, so a case probed at x 1 reads y2.
    pattern->insertPoint (0.0, y1, tension, type, true);
    pattern->insertPoint (1.0, y2, 0.0, Hold, true);
    // Without this build get_y_at would answer -1, as OutsideTheSegmentsAndUnbuiltGiveMinusOne
    // shows.
    PatternEditing::rebuild (*pattern);
    return pattern;
}

// One probe of one segment: its type and stored tension, the pattern's global tension, the end
// values, the x probed and the value expected there.
struct CurveCase
{
    const char* name;
    int type;
    double tension;
    double globalTension;
    double y1, y2, x, expected;
};

// The cases fit an exponent of 1.1 raised to 50 times the effective tension. For 0.2 that gives
// about 2.594, so a rising curve at x 0.5 is 1 - 0.5^2.594, about 0.834.
const double p10 = std::pow (1.1, 10.0); // the exponent of an effective tension of 0.2

// The falling case reaches the same 0.834 because the global tension is subtracted there. The
// clamped case sums 0.8 and 0.6 to 1.4 and is held to 1, which makes the exponent 1.1^50. A pulse
// begins on y2 for positive tension and on y1 for negative. The unknown type 9 gives -1.
const CurveCase curveCases[] = {
    { "hold keeps y1", Hold, 0.7, 0.0, 0.2, 0.9, 0.6, 0.2 },
    { "straight curve", Curve, 0.0, 0.0, 0.0, 1.0, 0.3, 0.3 },
    { "curve positive tension", Curve, 0.2, 0.0, 0.0, 1.0, 0.5, 1.0 - std::pow (0.5, p10) },
    { "curve negative tension", Curve, -0.2, 0.0, 0.0, 1.0, 0.5, std::pow (0.5, p10) },
    { "curve bent by the global tension", Curve, 0.0, 0.2, 0.0, 1.0, 0.5, 1.0 - std::pow (0.5, p10) },
    { "falling curve subtracts the global tension", Curve, 0.0, 0.2, 1.0, 0.0, 0.5, 1.0 - std::pow (0.5, p10) },
    { "effective tension clamped to 1", Curve, 0.8, 0.6, 0.0, 1.0, 0.5, 1.0 - std::pow (0.5, std::pow (1.1, 50.0)) },
    { "s-curve midpoint", SCurve, 0.7, 0.0, 0.0, 1.0, 0.5, 0.5 },
    { "s-curve first half", SCurve, 0.2, 0.0, 0.0, 1.0, 0.25, 0.5 * (1.0 - std::pow (0.5, p10)) },
    { "s-curve second half", SCurve, 0.2, 0.0, 0.0, 1.0, 0.75, 0.5 + 0.5 * std::pow (0.5, p10) },
    { "pulse positive tension starts at y2", Pulse, 0.3, 0.0, 0.0, 1.0, 0.02, 1.0 },
    { "pulse second half of a period", Pulse, 0.3, 0.0, 0.0, 1.0, 0.08, 0.0 },
    { "pulse negative tension starts at y1", Pulse, -0.3, 0.0, 0.0, 1.0, 0.02, 0.0 },
    { "pulse at its end", Pulse, 0.3, 0.0, 0.0, 1.0, 1.0, 1.0 },
    { "wave start", Wave, 0.4, 0.0, 0.0, 1.0, 0.0, 0.0 },
    { "wave end", Wave, 0.4, 0.0, 0.0, 1.0, 1.0, 1.0 },
    { "wave half cosine midpoint", Wave, 0.0, 0.0, 0.0, 1.0, 0.5, 0.5 },
    { "wave three half periods", Wave, 0.1, 0.0, 0.0, 1.0, 1.0 / 3.0, 1.0 },
    { "triangle straight at zero tension", Triangle, 0.0, 0.0, 0.0, 1.0, 0.25, 0.25 },
    { "triangle end", Triangle, 0.4, 0.0, 0.0, 1.0, 1.0, 1.0 },
    { "triangle three half periods", Triangle, 0.1, 0.0, 0.0, 1.0, 1.0 / 3.0, 1.0 },
    { "stairs two levels first half", Stairs, 0.0, 0.0, 0.0, 1.0, 0.4, 0.0 },
    { "stairs two levels second half", Stairs, 0.0, 0.0, 0.0, 1.0, 0.6, 1.0 },
    { "stairs negative tension midpoint", Stairs, -0.5, 0.0, 0.0, 1.0, 0.5, 18.0 / 36.0 },
    { "stairs positive tension rounds up", Stairs, 0.5, 0.0, 0.0, 1.0, 0.01, 1.0 / 37.0 },
    { "stairs positive tension at x1", Stairs, 0.5, 0.0, 0.0, 1.0, 0.0, 0.0 },
    { "smooth stairs one s of exponent 4", SmoothStairs, 0.0, 0.0, 0.0, 1.0, 0.25, 0.5 * std::pow (0.5, 4.0) },
    { "smooth stairs positive tension", SmoothStairs, 0.1, 0.0, 0.0, 1.0, 0.25, 0.5 * (1.0 - std::pow (0.5, 4.0)) },
    { "unknown type", 9, 0.0, 0.0, 0.0, 1.0, 0.5, -1.0 },
};

// A fixture with no setup of its own; each instance gets one CurveCase.
class CurveEvaluation : public testing::TestWithParam<CurveCase>
{
};
} // namespace

TEST_P (CurveEvaluation, GivesTheValueOfItsType)
{
    const auto& c = GetParam();
    auto pattern = segmentPattern (c.y1, c.y2, c.tension, c.type);
    // The global tension is set after the build, and the expected values still show it, so it acts
    // when a value is read and needs no rebuild.
    pattern->tension = c.globalTension;
    EXPECT_NEAR (pattern->get_y_at (c.x), c.expected, 1e-9) << c.name;
}

// The last argument names each instance after its case name instead of an index.
INSTANTIATE_TEST_SUITE_P (AllTypes, CurveEvaluation, testing::ValuesIn (curveCases),
                          [] (const testing::TestParamInfo<CurveCase>& testInfo)
                          {
                              std::string name = testInfo.param.name;
                              // Test names may hold only letters, digits and underscores, so
                              // "s-curve midpoint" becomes "s_curve_midpoint". The cast keeps
                              // isalnum defined for chars with negative values.
                              for (auto& c : name)
                                  if (! std::isalnum ((unsigned char) c))
                                      c = '_';
                              return name;
                          });

TEST (CurveEvaluation, DualTensionBendsFallingSegmentsOnly)
{
    auto falling = segmentPattern (1.0, 0.0, 0.0, Curve);
    auto rising = segmentPattern (0.0, 1.0, 0.0, Curve);

    // Both patterns get an attack tension of 0.5 and a release tension of 0. The rising segment
    // stays straight, so only the falling one takes the 0.5, which gives an exponent of 1.1^25.
    for (auto* p : { falling.get(), rising.get() })
    {
        p->dualTension = true;
        p->tensionAtk = 0.5;
        p->tensionRel = 0.0;
    }

    // falling: e = 0 - 0.5, so y = 1 - r^p
    EXPECT_NEAR (falling->get_y_at (0.5), 1.0 - std::pow (0.5, std::pow (1.1, 25.0)), 1e-12);
    EXPECT_NEAR (rising->get_y_at (0.5), 0.5, 1e-12);
}

TEST (CurveEvaluation, ZeroWidthSegmentsGiveTheirEnd)
{
    // Every curved type is put on the zero-width segment; each must give the value before the jump
    // or the one after it, never NaN.
    for (int type : { Curve, SCurve, Pulse, Wave, Triangle, Stairs, SmoothStairs })
    {
        Pattern pattern (0);
        pattern.insertPoint (0.0, 0.0, 0.0, Hold, true);
        pattern.insertPoint (0.5, 0.2, 0.3, type, true);
        pattern.insertPoint (0.5, 0.8, 0.0, Hold, true);
        pattern.insertPoint (1.0, 0.0, 0.0, Hold, true);
        PatternEditing::rebuild (pattern);

        // the segment of the first 0.5 point has zero width; the Hold before it wins the probe or it gives y2
        const double y = pattern.get_y_at (0.5);
        EXPECT_FALSE (std::isnan (y)) << type;
        EXPECT_TRUE (y == 0.0 || y == 0.8) << type << " gave " << y;
    }
}

TEST (CurveEvaluation, HugeStoredTensionsStayFinite)
{
    // Stored tensions far past any case above, of either sign, must still give finite values
    // between the ends 0 and 1 at every probe.
    for (int type : { Pulse, Wave, Triangle, Stairs, SmoothStairs, Curve, SCurve })
        for (double t : { 1e12, -1e300, 46341.0 })
        {
            auto pattern = segmentPattern (0.0, 1.0, t, type);

            for (double x : { 0.0, 0.1234, 0.5, 0.999 })
            {
                const double y = pattern->get_y_at (x);
                EXPECT_TRUE (std::isfinite (y)) << type << " t " << t << " x " << x;
                EXPECT_GE (y, 0.0);
                EXPECT_LE (y, 1.0);
            }
        }
}

TEST (Segments, BuiltWithWrapAroundAtBothEnds)
{
    Pattern empty (0);
    // With no points, one flat segment from -1 to 2 covers the cycle and one cycle on each side,
    // and it reads 0 even at its ends.
    PatternEditing::rebuild (empty);
    const auto emptySegments = empty.getSegments();
    ASSERT_EQ (emptySegments.size(), 1u);
    EXPECT_EQ (emptySegments[0].x1, -1.0);
    EXPECT_EQ (emptySegments[0].x2, 2.0);
    for (double x : { -1.0, 0.0, 0.5, 2.0 })
        EXPECT_EQ (empty.get_y_at (x), 0.0);

    Pattern single (0);
    // One point gives a segment on each side of it, both at its y, so every x reads 0.7.
    single.insertPoint (0.3, 0.7, 0.0, Hold, true);
    PatternEditing::rebuild (single);
    EXPECT_EQ (single.getSegments().size(), 2u);
    for (double x : { -1.0, 0.0, 0.3, 0.9, 2.0 })
        EXPECT_DOUBLE_EQ (single.get_y_at (x), 0.7);

    Pattern initial (0);
    initial.insertPoint (0.0, 0.0, 0.0, Hold, true);
    initial.insertPoint (1.0, 0.0, 0.0, Hold, true);
    PatternEditing::rebuild (initial);
    // Two points give three segments: the wrap-in, the one between them, and the one after the
    // point at 1. With the points sitting on 0 and 1, the outer two have zero width.
    const auto segments = initial.getSegments();
    ASSERT_EQ (segments.size(), 3u);
    EXPECT_EQ (segments[0].x1, 0.0); // the copy of the point at 1, moved to 0
    EXPECT_EQ (segments[0].x2, 0.0);
    EXPECT_EQ (segments[2].x1, 1.0);
    EXPECT_EQ (segments[2].x2, 1.0);
}

TEST (Segments, OutsideTheSegmentsAndUnbuiltGiveMinusOne)
{
    // Inserted but never built: no segments, so any probe gives -1.
    Pattern unbuilt (0);
    unbuilt.insertPoint (0.5, 0.5, 0.0, Curve, true);
    EXPECT_EQ (unbuilt.get_y_at (0.5), -1.0);
    EXPECT_TRUE (unbuilt.getSegments().empty());

    // The built segments reach only from -1 to 2, so -1.5 and 2.5 fall outside them.
    auto pattern = segmentPattern (0.0, 1.0, 0.0, Curve);
    EXPECT_EQ (pattern->get_y_at (-1.5), -1.0);
    EXPECT_EQ (pattern->get_y_at (2.5), -1.0);
}

TEST (Segments, HoldBoundaryGivesEitherSide)
{
    Pattern pattern (0);
    pattern.insertPoint (0.0, 0.2, 0.0, Hold, true);
    pattern.insertPoint (0.5, 0.8, 0.0, Hold, true);
    pattern.insertPoint (1.0, 0.2, 0.0, Hold, true);
    PatternEditing::rebuild (pattern);

    EXPECT_EQ (pattern.get_y_at (0.4999), 0.2);
    EXPECT_EQ (pattern.get_y_at (0.5001), 0.8);
    // Exactly on a jump either side's value is accepted.
    const double atBoundary = pattern.get_y_at (0.5);
    EXPECT_TRUE (atBoundary == 0.2 || atBoundary == 0.8);
}

TEST (Points, EqualXKeepsTheOrderOfEntry)
{
    Pattern pattern (0);
    pattern.insertPoint (0.5, 0.0, 0.0, Hold, true);
    pattern.insertPoint (0.5, 1.0, 0.0, Hold, true);
    pattern.insertPoint (0.2, 0.3, 0.0, Hold, true);

    ASSERT_EQ (pattern.getPoints().size(), 3u);
    EXPECT_EQ (pattern.getPoints()[0].x, 0.2);
    EXPECT_EQ (pattern.getPoints()[1].y, 0.0); // arrives at 0
    EXPECT_EQ (pattern.getPoints()[2].y, 1.0); // leaves from 1

    // With false the point is only appended, so 0.9 stays ahead of 0.1.
    Pattern unsorted (1);
    unsorted.insertPoint (0.9, 0.0, 0.0, Hold, false);
    unsorted.insertPoint (0.1, 0.0, 0.0, Hold, false);
    EXPECT_EQ (unsorted.getPoints()[0].x, 0.9);
}

TEST (Points, IdsGrowAcrossPatternsAndClearKeepsTheOldCurve)
{
    Pattern a (0), b (1);
    a.insertPoint (0.0, 0.4, 0.0, Hold, true);
    b.insertPoint (0.0, 0.4, 0.0, Hold, true);
    // The ids come from a counter shared by all patterns, so b's point, made later, has the larger
    // id.
    EXPECT_GT (b.getPoints()[0].id, a.getPoints()[0].id);

    PatternEditing::rebuild (a);
    const auto stamp = a.versionID;
    // clear empties the points and changes versionID but leaves the built segments as they were.
    a.clear();
    EXPECT_TRUE (a.getPoints().empty());
    EXPECT_NE (a.versionID, stamp);
    EXPECT_EQ (a.get_y_at (0.5), 0.4); // until the segments are rebuilt
}

// The run evaluation the engine uses gives what get_y_at gives for each position,
// whether the positions rise, fall back, repeat, sit on point boundaries or lie
// outside the cycle, with runs inside every point type; the cursor carries over.
TEST (CurveEvaluation, RunEvaluationGivesTheValueOfEachPosition)
{
    Pattern pattern (0);
    // One point of every type, with two points at 0.8 making a jump, so runs cross each kind of
    // segment and a zero-width one.
    const double points[][4] = { { 0.0, 0.1, 0.0, Hold },   { 0.1, 0.8, 0.4, Curve },         { 0.25, 0.3, -0.6, SCurve },
                                 { 0.4, 0.9, 0.3, Pulse },  { 0.5, 0.2, 0.5, Wave },          { 0.6, 0.7, 0.2, Triangle },
                                 { 0.7, 0.0, 0.4, Stairs }, { 0.8, 1.0, -0.3, SmoothStairs }, { 0.8, 0.4, 0.0, Curve },
                                 { 0.9, 0.6, -0.8, Curve }, { 1.0, 0.1, 0.0, Hold } };
    for (const auto& p : points)
        pattern.insertPoint (p[0], p[1], p[2], (int) p[3], true);
    PatternEditing::rebuild (pattern);
    // The tension is set after the build, as in the cases above; both paths must apply it the same
    // way.
    pattern.tension = 0.25;

    std::vector<double> xs;
    for (int k = 0; k <= 3000; ++k) // rising, through every segment and onto its boundaries
        xs.push_back (k / 3000.0);
    // These positions fall back, repeat, sit on boundaries, and lie outside the cycle at -0.1 and
    // 1.5, though still inside the segments.
    for (const double x : { 0.95, 0.2, 0.8, 0.8, 0.1, -0.1, 1.5, 0.0, 1.0, 0.33, 0.32, 0.31 })
        xs.push_back (x);

    std::vector<double> ys (xs.size());
    // The cursor carries the segment found across calls; starting it on an arbitrary segment shows
    // the result does not depend on where it starts.
    Pattern::RunCursor cursor;
    cursor.segment = 7; // any segment to start with

    for (size_t done = 0, run = 0; done < xs.size(); ++run) // in runs of uneven length, as chunks and spans come
    {
        // Runs of 20, 27 and 34 positions in turn, the last one cut to what is left of the 3013
        // positions.
        const int n = (int) std::min<size_t> (20 + 7 * (run % 3), xs.size() - done);
        pattern.evaluateRun (xs.data() + done, ys.data() + done, n, cursor);
        done += (size_t) n;
    }

    for (size_t k = 0; k < xs.size(); ++k)
    {
#if KOLVEX_VECTOR_POW
        ASSERT_NEAR (ys[k], pattern.get_y_at (xs[k]), 1e-12) << "x " << xs[k];
#else
        ASSERT_EQ (ys[k], pattern.get_y_at (xs[k])) << "x " << xs[k];
#endif
    }
}
