#include "Transport.h"

#include <cmath>
#include <limits>

Transport::Transport (const Settings& s)
    : settings (s),
      ppq (s.startPpq),
      samples ((juce::int64) std::llround (s.startPpq * samplesPerQuarterNote()))
{
    jassert (s.sampleRate > 0.0 && s.bpm > 0.0);
    jassert (! s.loop || s.loop->endPpq > s.loop->startPpq);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Transport::getPosition() const
{
    PositionInfo info;
    info.setBpm (settings.bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (samples);
    info.setTimeInSeconds ((double) samples / settings.sampleRate);
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
    info.setIsPlaying (settings.playing);
    info.setIsLooping (settings.loop.has_value());

    if (settings.loop)
        info.setLoopPoints (LoopPoints { settings.loop->startPpq, settings.loop->endPpq });

    return info;
}

juce::int64 Transport::samplesUntilLoopEnd() const
{
    if (! settings.playing || ! settings.loop || ppq >= settings.loop->endPpq)
        return std::numeric_limits<juce::int64>::max();

    return std::max<juce::int64> (1, (juce::int64) std::ceil ((settings.loop->endPpq - ppq) * samplesPerQuarterNote() - 1.0e-6));
}

void Transport::advance (int numSamples)
{
    if (! settings.playing)
        return;

    const auto wrapsAtLoopEnd = samplesUntilLoopEnd() <= numSamples;
    samples += numSamples;
    ppq += numSamples / samplesPerQuarterNote();

    if (wrapsAtLoopEnd)
    {
        const auto loopLength = settings.loop->endPpq - settings.loop->startPpq;
        ppq -= loopLength;
        samples -= (juce::int64) std::llround (loopLength * samplesPerQuarterNote());
    }
}
