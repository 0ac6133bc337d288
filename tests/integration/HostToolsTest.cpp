/*
 * Checks the host tools the render tests rely on: the block-size sequences a render is cut into,
 * and the transport that gives a plug-in its play position, looping and tempo.
 */
#include "BlockSizes.h"
#include "Transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace
{
// Draws `count` sizes from a by-value copy of the sequence, so two sequences with the same seed
// can be compared draw for draw.
std::vector<int> take (BlockSizes sizes, int count)
{
    std::vector<int> result;

    for (int i = 0; i < count; ++i)
        result.push_back (sizes.next());

    return result;
}
} // namespace

TEST (HostBlockSizes, RandomSequenceIsSeededBoundedAndKeepsHittingZeroAndOne)
{
    const auto sizes = take (BlockSizes::random (42, 300), 2000);
    EXPECT_EQ (sizes[0], 0);
    EXPECT_EQ (sizes[1], 1);
    EXPECT_EQ (sizes, take (BlockSizes::random (42, 300), 2000));
    EXPECT_NE (sizes, take (BlockSizes::random (43, 300), 2000));

    EXPECT_EQ (*std::min_element (sizes.begin(), sizes.end()), 0);
    EXPECT_EQ (*std::max_element (sizes.begin(), sizes.end()), 300);
    // Past the first two, zero and one each come back over 100 times in 2000 draws.
    EXPECT_GT (std::count (sizes.begin() + 2, sizes.end(), 0), 100);
    EXPECT_GT (std::count (sizes.begin() + 2, sizes.end(), 1), 100);
}

TEST (HostBlockSizes, CycleRepeatsAndNeedsASizeAboveZero)
{
    EXPECT_EQ (take (BlockSizes::cycle ({ 0, 7 }), 5), (std::vector<int> { 0, 7, 0, 7, 0 }));
    EXPECT_EQ (BlockSizes::cycle ({ 0, 7 }).maximum(), 7);
    EXPECT_THROW (BlockSizes::fixed (0), std::invalid_argument);
    EXPECT_THROW (BlockSizes::cycle ({ 4, -1 }), std::invalid_argument);
}

TEST (HostTransport, LoopSendsThePositionBackAtItsEnd)
{
    // 120 bpm at 48 kHz: 24000 samples a beat; the loop covers beats 1 to 3.
    Transport transport ({ 48000.0, 120.0, 0.5, true, Transport::Loop { 1.0, 3.0 } });
    EXPECT_EQ (transport.samplePosition(), 12000);
    // The loop end at beat 3 is 72000 samples, and 72000 - 12000 = 60000.
    EXPECT_EQ (transport.samplesUntilLoopEnd(), 60000);

    // Reaching the loop end exactly wraps back to beat 1, sample 24000.
    transport.advance (60000);
    EXPECT_DOUBLE_EQ (transport.ppqPosition(), 1.0);
    EXPECT_EQ (transport.samplePosition(), 24000);

    const auto position = transport.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_TRUE (position->getIsLooping());
    EXPECT_EQ (position->getLoopPoints()->ppqEnd, 3.0);
    EXPECT_EQ (*position->getBpm(), 120.0);

    Transport stopped ({ 48000.0, 120.0, 2.0, false, std::nullopt });
    // A stopped transport keeps its position whatever it is advanced by.
    stopped.advance (5000);
    EXPECT_EQ (stopped.ppqPosition(), 2.0);
    EXPECT_FALSE (stopped.getPosition()->getIsPlaying());
}
