#pragma once

#include "PatternEditing.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <tuple>
#include <vector>

// A host transport the tests steer: it reports a fixed tempo and advances its
// song position by the samples of each processed block, wrapping at the loop end
// like a looping host.
// The processor with a switch to the plain per-sample procedure for every sample:
// the reference the chunked engine has to match.
class ReferenceSwitchProcessor : public KOLVEXAudioProcessor
{
public:
    bool perSampleReference = false;

protected:
    bool runsInChunks() const noexcept override { return ! perSampleReference; }
};

class FakePlayHead : public juce::AudioPlayHead
{
public:
    bool hasPosition = true;
    bool playing = false;
    juce::Optional<double> bpm = 120.0;
    double ppq = 0.0;
    juce::int64 timeInSamples = 0;
    bool looping = false;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    double sampleRate = 48000.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setTimeInSamples (timeInSamples);
        info.setIsPlaying (playing);
        info.setIsLooping (looping);
        info.setLoopPoints (LoopPoints { loopStart, loopEnd });
        return info;
    }

    void advance (int numSamples)
    {
        if (! playing)
            return;

        timeInSamples += numSamples;

        if (bpm.hasValue() && *bpm > 0.0)
            ppq += numSamples * *bpm / (60.0 * sampleRate);

        if (looping && ppq >= loopEnd)
            ppq = ppq - loopEnd + loopStart;
    }
};

// White noise in -1..1, the same for a given seed.
inline std::vector<double> noise (size_t length, juce::int64 seed = 1)
{
    juce::Random random (seed);
    std::vector<double> samples (length);

    for (auto& s : samples)
        s = random.nextDouble() * 2.0 - 1.0;

    return samples;
}

// 0, 1, 2, ...: each output sample then tells which input sample it came from.
inline std::vector<double> sampleIndexes (size_t length)
{
    std::vector<double> samples (length);

    for (size_t i = 0; i < length; ++i)
        samples[i] = (double) i;

    return samples;
}

// One processor with its fake transport, prepared like a host does, and the
// small conveniences the engine tests share.
class EngineHarness
{
public:
    using Point = std::tuple<double, double, double, int>; // x, y, tension, type

    explicit EngineHarness (double sampleRate = 48000.0, int blockSize = 512, bool mono = false)
        : rate (sampleRate),
          maxBlock (blockSize)
    {
        if (mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses = { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() };
            layout.outputBuses = { juce::AudioChannelSet::mono() };
            processor.setBusesLayout (layout);
        }

        head.sampleRate = sampleRate;
        processor.setPlayHead (&head);
    }

    void prepare()
    {
        processor.setRateAndBufferSizeDetails (rate, maxBlock);
        processor.prepareToPlay (rate, maxBlock);
    }

    // Sets a parameter by its real value, as host automation does.
    void set (const char* id, float value)
    {
        auto* parameter = processor.params.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void play (double bpm, double ppq = 0.0)
    {
        head.playing = true;
        head.bpm = bpm;
        head.ppq = ppq;
        head.timeInSamples = (juce::int64) (ppq * 60.0 / bpm * rate);
    }

    // Replaces the points of the first pattern, the one a new instance plays.
    void setPattern (const std::vector<Point>& points)
    {
        auto& pattern = *processor.patterns[0];
        pattern.clear();

        for (const auto& [x, y, tension, type] : points)
            pattern.insertPoint (x, y, tension, type, true);

        PatternEditing::rebuild (pattern);
    }

    // A ramp from 0 to 1 over the cycle: the envelope then equals the cycle position.
    void setRamp() { setPattern ({ { 0.0, 0.0, 0.0, Curve }, { 1.0, 1.0, 0.0, Curve } }); }

    void setFlat (double y) { setPattern ({ { 0.0, y, 0.0, Hold }, { 1.0, y, 0.0, Hold } }); }

    // Buffers carry the main input and the sidechain, as a host lays them out.
    int bufferChannels() const
    {
        return juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    }

    template <typename T>
    void process (juce::AudioBuffer<T>& buffer)
    {
        juce::MidiBuffer midi;
        process (buffer, midi);
    }

    template <typename T>
    void process (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi)
    {
        processor.processBlock (buffer, midi);
        head.advance (buffer.getNumSamples());
    }

    // Runs `input` (the same signal on every channel) through the processor in
    // blocks of the given sizes, cycled, and returns each output channel.
    template <typename T = double>
    std::vector<std::vector<double>> run (const std::vector<double>& input, const std::vector<int>& blockSizes)
    {
        const int channels = bufferChannels();
        const int outputs = processor.getTotalNumOutputChannels();
        std::vector<std::vector<double>> output ((size_t) outputs);
        size_t sizeIndex = 0;

        for (size_t start = 0; start < input.size();)
        {
            const int n = (int) std::min ((size_t) blockSizes[sizeIndex++ % blockSizes.size()], input.size() - start);
            juce::AudioBuffer<T> buffer (channels, n);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, (T) input[start + (size_t) i]);

            process (buffer);

            for (int c = 0; c < outputs; ++c)
                for (int i = 0; i < n; ++i)
                    output[(size_t) c].push_back ((double) buffer.getSample (c, i));

            start += (size_t) n;
        }

        return output;
    }

    template <typename T = double>
    std::vector<double> runLeft (const std::vector<double>& input, int blockSize = 512)
    {
        return run<T> (input, { blockSize })[0];
    }

    double rate;
    int maxBlock;
    FakePlayHead head;
    ReferenceSwitchProcessor processor;
};
