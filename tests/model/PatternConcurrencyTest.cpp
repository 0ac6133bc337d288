#include <gtest/gtest.h>

#include "Pattern.h"
#include "PatternEditing.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// A second thread rebuilds the segments (an edit that changes nothing still
// rebuilds them) while the first one replaces the points, as two editors of
// one pattern may.
namespace
{
template <typename Edit, typename Check>
void rebuildWhileEditing (Pattern& pattern, int rounds, Edit edit, Check check)
{
    std::atomic<bool> done { false };
    std::thread rebuilder (
        [&]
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
    rebuildWhileEditing (
        pattern, 3000,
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

    rebuildWhileEditing (
        pattern, rounds,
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

// The audio thread reads the published segments while the window edits the
// points in place: every list it meets is a whole one, of the points before an
// edit or after it.
TEST (PatternConcurrency, AReaderNeverSeesAHalfBuiltListDuringEdits)
{
    constexpr int rounds = 3000;
    const auto points = [] (int n, double y)
    {
        std::vector<PPoint> list;
        for (int i = 0; i < n; ++i)
            list.push_back ({ (std::uint64_t) i + 1, (double) i / (n - 1), y, 0.0, Curve });
        return list;
    };

    Pattern pattern (0);
    PatternEditing::setPoints (pattern, points (3, 0.25));

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 }, partial { 0 };
    std::thread audio (
        [&]
        {
            const TensionParameters flat { 0.0, 0.0, 0.0, false };

            while (! done)
            {
                const Pattern::SegmentsView view (pattern);
                const auto& list = view.list();
                const auto n = list.segments.size();
                const double y = Pattern::evaluate (list, 0.5, flat);

                // 3 points give 4 segments at y 0.25, 9 give 10 at y 0.75
                if (! list.ordered || ! ((n == 4 && y == 0.25) || (n == 10 && y == 0.75)))
                    ++partial;

                ++reads;
            }
        });

    while (reads.load() == 0) // the reader runs before the edits begin
        std::this_thread::yield();

    for (int k = 0; k < rounds; ++k)
    {
        const bool grow = k % 2 == 0;
        pattern.edit ([&] (std::vector<PPoint>& list) { list = points (grow ? 9 : 3, grow ? 0.75 : 0.25); });
    }

    done = true;
    audio.join();

    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (partial.load(), 0);
}
