#include <gtest/gtest.h>

#include "Pattern.h"

#include <cmath>
#include <limits>

// The repeat counts of the counting types come from the stored tension; a
// non-finite one must still give a finite value inside the segment's range.
TEST (CurveCounts, NonFiniteStoredTensionsGiveFiniteValues)
{
    const double inf = std::numeric_limits<double>::infinity();

    for (int type : { Pulse, Wave, Triangle, Stairs, SmoothStairs })
        for (double t : { inf, -inf, std::nan ("") })
        {
            Pattern pattern (0);
            pattern.replacePoints ({ { 1, 0.0, 0.0, t, type }, { 2, 1.0, 1.0, 0.0, Hold } });

            for (double x : { 0.0, 0.1234, 0.5, 0.999 })
            {
                const double y = pattern.get_y_at (x);
                EXPECT_TRUE (std::isfinite (y)) << type << " t " << t << " x " << x;
                EXPECT_GE (y, 0.0);
                EXPECT_LE (y, 1.0);
            }
        }
}
