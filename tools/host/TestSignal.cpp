/*
 * Produces repeatable test signals. generate has fillChannel write channel 0, then copies it to
 * every other channel so all channels match. kindFromName maps the lower-case names to kinds and
 * returns nothing for any other name.
 */
#include "TestSignal.h"

namespace
{
constexpr double sineFrequency = 440.0;
constexpr double sweepStart = 110.0;
constexpr double sweepOctaves = 4.0;
// Scale for the sine, sweep and noise; clicks use full scale instead.
constexpr float level = 0.5f;
} // namespace

std::optional<TestSignal::Kind> TestSignal::kindFromName (const juce::String& name)
{
    if (name == "sine")
        return Kind::Sine;
    if (name == "sweep")
        return Kind::Sweep;
    if (name == "noise")
        return Kind::Noise;
    if (name == "clicks")
        return Kind::Clicks;
    if (name == "silence")
        return Kind::Silence;
    return std::nullopt;
}

juce::AudioBuffer<float> TestSignal::generate (Kind kind, int numChannels, int numSamples, double sampleRate, double bpm,
                                               juce::int64 seed)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

    // With no channels the buffer stays empty and fillChannel is not called.
    if (numChannels > 0)
    {
        fillChannel (kind, buffer.getWritePointer (0), numSamples, sampleRate, bpm, seed);

        for (int channel = 1; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
    }

    return buffer;
}

void TestSignal::fillChannel (Kind kind, float* samples, int numSamples, double sampleRate, double bpm, juce::int64 seed)
{
    switch (kind)
    {
        case Kind::Sine:
            for (int i = 0; i < numSamples; ++i)
                samples[i] = level * (float) std::sin (juce::MathConstants<double>::twoPi * sineFrequency * i / sampleRate);
            break;

        case Kind::Sweep:
        {
            // An exponential glide: the phase is the integral of the rising frequency.
            const auto seconds = numSamples / sampleRate;
            // The rate is chosen so that 110 × exp(rate × t) reaches 110 × 2^4 = 1760 Hz at t =
            // seconds. Example: 48000 samples at 48 kHz gives one second and a rate of about 2.77.
            const auto rate = sweepOctaves * std::log (2.0) / seconds;
            for (int i = 0; i < numSamples; ++i)
            {
                const auto t = i / sampleRate;
                samples[i] =
                    level
                    * (float) std::sin (juce::MathConstants<double>::twoPi * sweepStart * (std::exp (rate * t) - 1.0) / rate);
            }
            break;
        }

        case Kind::Noise:
        {
            // A fixed seed yields the same noise on every run.
            juce::Random random (seed);
            for (int i = 0; i < numSamples; ++i)
                samples[i] = level * (2.0f * random.nextFloat() - 1.0f);
            break;
        }

        case Kind::Clicks:
        {
            // Example: 48 kHz at 120 bpm gives 24000 samples per beat, so clicks fall at 0, 24000,
            // 48000 and so on. The beat stays a double, so fractional spacing does not drift, and
            // the cast only truncates each position.
            const auto samplesPerBeat = sampleRate * 60.0 / bpm;
            for (double beat = 0.0; beat < numSamples; beat += samplesPerBeat)
                samples[(int) beat] = 1.0f;
            break;
        }

        // Nothing to write, since generate already cleared the buffer.
        case Kind::Silence: break;
    }
}
