#include "RenderTest.h"

namespace
{
constexpr int stairsProgram = 19; // "Stairs 1": 0 over the first half of the cycle, 0.5 over the second
constexpr double sampleRate = 48000.0;
constexpr int halfCycle = 48000; // sync "1/1" at 120 bpm: a cycle of 4 beats, 96000 samples
constexpr int margin = 100;      // room for the 1.5 ms fade and rounding at each jump
} // namespace

// The playing pattern follows the host's song position: its second half delays
// the input by half a cycle, its first half passes it through.
class TransportTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ASSERT_TRUE (plugin->selectProgram (stairsProgram));
        ASSERT_EQ (plugin->programNames()[stairsProgram], "Stairs 1");
    }

    OfflineRenderer::Result renderFrom (double startPpq, std::optional<Transport::Loop> loop = std::nullopt)
    {
        auto s = settings (sampleRate, BlockSizes::random (21));
        s.transport.startPpq = startPpq;
        s.transport.loop = loop;
        return OfflineRenderer::render (*plugin, input, s);
    }

    const juce::AudioBuffer<float> input = noise (2, 3.0, sampleRate); // a cycle and a half
};

TEST_F (TransportTest, PatternFollowsTheSongPosition)
{
    const auto fromStart = renderFrom (0.0);
    EXPECT_EQ (firstDifference (fromStart.audio, input, 0, halfCycle - margin, 0), std::nullopt);
    EXPECT_EQ (firstDifference (fromStart.audio, input, halfCycle + margin, 2 * halfCycle - margin, halfCycle), std::nullopt);
    EXPECT_EQ (firstDifference (fromStart.audio, input, 2 * halfCycle + margin, 3 * halfCycle, 0), std::nullopt);

    // From beat 2 the second half plays first, over a delay line still empty.
    const auto fromMiddle = renderFrom (2.0);
    EXPECT_EQ (firstNonSilent (fromMiddle.audio, margin, halfCycle - margin), std::nullopt);
    EXPECT_EQ (firstDifference (fromMiddle.audio, input, halfCycle + margin, 2 * halfCycle - margin, 0), std::nullopt);
}

TEST_F (TransportTest, LoopKeepsThePatternInItsFirstHalf)
{
    const auto looped = renderFrom (0.0, Transport::Loop { 0.0, 2.0 });
    EXPECT_EQ (firstDifference (looped.audio, input, 0, input.getNumSamples(), 0), std::nullopt);
}
