#include "RenderTest.h"

#include <cmath>

namespace
{
struct NamedBlocks
{
    const char* name;
    BlockSizes sizes;
};

std::vector<NamedBlocks> blockPatterns()
{
    return { { "an empty block before each of 64", BlockSizes::cycle ({ 0, 64 }) },
             { "1", BlockSizes::fixed (1) },
             { "7", BlockSizes::fixed (7) },
             { "64", BlockSizes::fixed (64) },
             { "512", BlockSizes::fixed (512) },
             { "4096", BlockSizes::fixed (4096) },
             { "random", BlockSizes::random (11) } };
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (c, i)))
                return false;

    return true;
}
} // namespace

using ProcessingTest = RenderTest;

// With the initial flat patterns and "min" 0 the delay is one sample, which reads
// the sample just written: the output is the input itself, whatever the blocks.
TEST_F (ProcessingTest, DefaultsGiveTheInputBackAtEveryRateBlockSizeAndPrecision)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto input = noise (2, 0.25, sampleRate);

        for (auto& blocks : blockPatterns())
            for (const auto doublePrecision : { false, true })
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks " + blocks.name
                              + (doublePrecision ? ", 64-bit" : ", 32-bit"));
                const auto result =
                    OfflineRenderer::render (*plugin, input, settings (sampleRate, blocks.sizes, doublePrecision));

                ASSERT_EQ (result.audio.getNumChannels(), 2);
                ASSERT_EQ (result.audio.getNumSamples(), input.getNumSamples());
                EXPECT_TRUE (allFinite (result.audio));
                EXPECT_EQ (firstDifference (result.audio, input, 0, input.getNumSamples(), 0), std::nullopt);
            }
    }
}

TEST_F (ProcessingTest, MonoLayoutGivesOneChannelBack)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses = { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() };
    mono.outputBuses = { juce::AudioChannelSet::mono() };
    ASSERT_TRUE (plugin->setLayout (mono));

    const auto input = noise (1, 0.25, 48000.0);
    const auto result = OfflineRenderer::render (*plugin, input, settings (48000.0, BlockSizes::random (5)));

    ASSERT_EQ (result.audio.getNumChannels(), 1);
    EXPECT_EQ (firstDifference (result.audio, input, 0, input.getNumSamples(), 0), std::nullopt);
}

// "min" 0.5 with sync "1/4" at 120 bpm and 48 kHz: half a cycle of 24000 samples
// plus one, so the input of 12000 samples earlier. The delay line starts empty, and
// the jump from the resting 0 to 0.5 at the start is faded over 1.5 ms (72 samples).
TEST_F (ProcessingTest, MinDelaysByItsShareOfTheCycle)
{
    constexpr int delay = 12000;
    constexpr int fade = 72;
    const auto input = noise (2, 0.5, 48000.0);

    for (const auto doublePrecision : { false, true })
    {
        ASSERT_TRUE (plugin->setParameterFromText (ParamId::sync, "1/4"));
        ASSERT_TRUE (plugin->setParameterFromText (ParamId::min, "0.5"));
        const auto result = OfflineRenderer::render (*plugin, input, settings (48000.0, BlockSizes::random (3), doublePrecision));

        EXPECT_EQ (firstNonSilent (result.audio, fade, delay), std::nullopt);
        EXPECT_EQ (firstDifference (result.audio, input, delay, input.getNumSamples(), delay), std::nullopt);
    }
}

// 5 ms in the Audio trigger mode, none in the others; known once prepared.
TEST_F (ProcessingTest, LatencyFollowsTheTriggerMode)
{
    const std::pair<double, int> audioLatencies[] = { { 44100.0, 220 }, { 48000.0, 240 }, { 96000.0, 480 } };

    for (const auto& [sampleRate, samples] : audioLatencies)
    {
        ASSERT_TRUE (plugin->setParameterFromText (ParamId::trigger, "Audio"));
        plugin->prepare (sampleRate, 512, false);
        EXPECT_EQ (plugin->latencySamples(), samples) << sampleRate;

        plugin->release();
        ASSERT_TRUE (plugin->setParameterFromText (ParamId::trigger, "Sync"));
        plugin->prepare (sampleRate, 512, false);
        EXPECT_EQ (plugin->latencySamples(), 0) << sampleRate;
        plugin->release();
    }
}

// With the controller and hit-note outputs off (their defaults), the MIDI that
// comes in goes out unchanged, at the same sample positions, across any blocks.
TEST_F (ProcessingTest, MidiPassesThroughAtItsSamplePositions)
{
    auto s = settings (48000.0, BlockSizes::random (9));
    const juce::int64 positions[] = { 0, 1, 100, 4095, 4096, 9000, 23999 };

    for (const auto position : positions)
        s.midiIn.push_back ({ position, juce::MidiMessage::noteOn (1 + (int) (position % 16), 60, (juce::uint8) 100) });

    const auto result = OfflineRenderer::render (*plugin, noise (2, 0.5, 48000.0), s);

    ASSERT_EQ (result.midiOut.size(), s.midiIn.size());

    for (size_t i = 0; i < s.midiIn.size(); ++i)
    {
        EXPECT_EQ (result.midiOut[i].sample, s.midiIn[i].sample);
        EXPECT_EQ (result.midiOut[i].message.getDescription(), s.midiIn[i].message.getDescription());
    }
}
