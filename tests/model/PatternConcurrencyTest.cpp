#include <gtest/gtest.h>

#include "Pattern.h"
#include "PatternEditing.h"

#include <atomic>
#include <string>
#include <thread>

// A second thread rebuilds the segments (an edit that changes nothing still
// rebuilds them) while the first one replaces the points, as two editors of
// one pattern may.
namespace
{
template <typename Edit, typename Check>
void rebuildWhileEditing (Pattern& pattern, int rounds, Edit edit, Check check)
{
    std::atomic<bool> done { false };
    std::thread rebuilder ([&]
    {
        while (! done)
        {
            pattern.edit ([] (std::vector<PPoint>&) {}, Pattern::Order::keep);
            check (pattern.getSegments());
        }
    });

    for (int i = 0; i < rounds; ++i)
        edit (i);

    done = true;
    rebuilder.join();
}
} // namespace

TEST (PatternConcurrency, ARebuildNeverSeesAHalfLoadedPattern)
{
    std::string tenPoints;
    for (int i = 0; i < 10; ++i)
        tenPoints += std::to_string (i / 10.0) + " 0.5 0 1 ";

    Pattern pattern (0);
    pattern.loadText (tenPoints);

    std::atomic<int> partial { 0 };
    rebuildWhileEditing (pattern, 3000,
                         [&] (int i)
                         {
                             if (i % 2 == 0)
                                 pattern.loadRandom (8);
                             else
                                 pattern.loadText (tenPoints);
                         },
                         [&] (const std::vector<Segment>& segments)
                         {
                             if (segments.size() != 11)
                                 ++partial;
                         });

    EXPECT_EQ (partial.load(), 0);
}

TEST (PatternConcurrency, AnOlderCopyNeverOverwritesANewerBuild)
{
    constexpr int rounds = 20000;
    Pattern pattern (0);
    int stale = 0;

    rebuildWhileEditing (pattern, rounds,
                         [&] (int k)
                         {
                             PatternEditing::setPoints (pattern, { { 0, 0.5, (double) k / rounds, 0.0, Hold } });

                             // other builds may have run since, but only from this list
                             if (pattern.getSegments().front().y1 != (double) k / rounds)
                                 ++stale;
                         },
                         [] (const std::vector<Segment>&) {});

    EXPECT_EQ (stale, 0);
}
