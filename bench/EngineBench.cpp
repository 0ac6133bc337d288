#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include "EngineHarness.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Nanoseconds per stereo frame of processBlock at 48 kHz in 512-sample blocks,
// for a smooth sweep, for a staircase with a crossfade at every step and for the
// Audio trigger restarting the sweep on a click train, beside a reference kernel:
// JUCE's third-order Lagrange delay line on two channels with the delay changed
// every sample, plus the wet/dry mix.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
using namespace Choice;

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    const auto samples = noise ((size_t) buffer.getNumSamples());

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (float) samples[(size_t) i]);
}

// The input of each block: the same noise block over and over, or, with `signal`,
// the blocks of that signal in turn.
void runEngine (benchmark::State& state, EngineHarness& h, const std::vector<float>& signal = {})
{
    h.set (ParamId::mix, 0.5f);
    h.prepare();
    h.play (120.0);

    juce::AudioBuffer<float> buffer (h.bufferChannels(), blockSize);
    juce::MidiBuffer midi;
    fillNoise (buffer);
    size_t at = 0;
    int64_t hits = 0;

    for (auto _ : state)
    {
        if (! signal.empty())
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                std::copy_n (signal.data() + at, blockSize, buffer.getWritePointer (ch));

            at = (at + blockSize) % signal.size();
        }

        h.processor.processBlock (buffer, midi);
        h.head.advance (blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        for (const auto event : midi)
            hits += event.getMessage().isNoteOn() ? 1 : 0;

        midi.clear();
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);

    if (h.processor.options.outputATMIDI > 0) // the hit notes show that the clicks fire
        state.counters["hits/s"] = (double) hits * sampleRate / ((double) state.iterations() * blockSize);
}

void setSweep (EngineHarness& h)
{
    h.setPattern ({ { 0.0, 0.0, 0.3, Curve }, { 0.5, 1.0, -0.3, Curve }, { 1.0, 0.0, 0.0, Curve } });
}

void EngineCurveSweep (benchmark::State& state)
{
    EngineHarness h (sampleRate, blockSize);
    h.set (ParamId::sync, (float) sync1_1);
    setSweep (h);
    runEngine (state, h);
}

// Quiet noise with a click every 125 ms, so every click fires with the default
// detection settings and restarts the sweep (a 500 ms cycle) partway through.
void EngineAudioTrigger (benchmark::State& state)
{
    constexpr int clickEvery = 6000, length = blockSize * 375; // 4 s, a whole number of blocks and of clicks
    std::vector<float> signal ((size_t) length);
    const auto quiet = noise ((size_t) length);

    for (int i = 0; i < length; ++i)
        signal[(size_t) i] = i % clickEvery == 0 ? 0.9f : (float) (0.05 * quiet[(size_t) i]);

    EngineHarness h (sampleRate, blockSize);
    h.set (ParamId::trigger, (float) triggerAudio);
    h.set (ParamId::sync, (float) sync1_4);
    h.processor.options.outputATMIDI = 61;
    setSweep (h);
    runEngine (state, h, signal);
}

void EngineHoldStaircase (benchmark::State& state)
{
    EngineHarness h (sampleRate, blockSize);
    h.set (ParamId::sync, (float) sync1_16); // a step every 375 samples, each followed by a 72-sample crossfade

    std::vector<EngineHarness::Point> steps;

    for (int k = 0; k < 16; ++k)
        steps.emplace_back (k / 16.0, k / 15.0, 0.0, Hold);

    steps.emplace_back (1.0, 0.0, 0.0, Hold);
    h.setPattern (steps);
    runEngine (state, h);
}

void ReferenceLagrangeDelay (benchmark::State& state)
{
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> line (96000);
    line.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillNoise (buffer);
    const float mix = 0.5f;
    float delay = 100.0f;
    float step = 0.37f;

    for (auto _ : state)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < blockSize; ++i)
        {
            delay += step;

            if (delay > 90000.0f || delay < 100.0f)
                step = -step;

            line.setDelay (delay);
            line.pushSample (0, left[i]);
            line.pushSample (1, right[i]);
            left[i] = line.popSample (0) * mix + left[i] * (1.0f - mix);
            right[i] = line.popSample (1) * mix + right[i] * (1.0f - mix);
        }

        benchmark::DoNotOptimize (left);
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

// Keeps the processor time per frame of each benchmark (steadier than wall-clock
// time on a shared machine), the median when it is repeated,
// to print the ratio at the end.
class FrameTimeReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> nsPerFrame;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";

            if (! run.error_occurred && (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)))
                nsPerFrame[run.run_name.function_name] = run.GetAdjustedCPUTime() / blockSize;
        }
    }
};
} // namespace

BENCHMARK (EngineCurveSweep)->Unit (benchmark::kNanosecond);
BENCHMARK (EngineHoldStaircase)->Unit (benchmark::kNanosecond);
BENCHMARK (EngineAudioTrigger)->Unit (benchmark::kNanosecond);
BENCHMARK (ReferenceLagrangeDelay)->Unit (benchmark::kNanosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Without arguments: repeated and interleaved runs, so a load that comes and goes on
    // a shared machine falls on the engine and the kernel alike, and the medians.
    std::vector<char*> args { argv, argv + argc };
    char repetitions[] = "--benchmark_repetitions=9", interleaving[] = "--benchmark_enable_random_interleaving=true",
         minTime[] = "--benchmark_min_time=0.2", aggregates[] = "--benchmark_report_aggregates_only=true";

    if (argc == 1)
        args.insert (args.end(), { repetitions, interleaving, minTime, aggregates });

    int count = (int) args.size();
    benchmark::Initialize (&count, args.data());

    FrameTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    for (const auto& [name, ns] : reporter.nsPerFrame)
        std::printf ("%-24s %8.2f ns per stereo frame\n", name.c_str(), ns);

    const auto reference = reporter.nsPerFrame.find ("ReferenceLagrangeDelay");
    const std::pair<const char*, double> targets[] = { { "EngineCurveSweep", 1.2 },
                                                       { "EngineHoldStaircase", 0.7 },
                                                       { "EngineAudioTrigger", 1.6 } };

    for (const auto& [name, target] : targets)
    {
        const auto engine = reporter.nsPerFrame.find (name);

        if (engine != reporter.nsPerFrame.end() && reference != reporter.nsPerFrame.end())
            std::printf ("%s / reference: %.2f (target at most %.1f)\n", name, engine->second / reference->second, target);
    }

    benchmark::Shutdown();
    return 0;
}
