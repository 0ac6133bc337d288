#include "Transport.h"

#include <cmath>
#include <limits>

Transport::Transport (const Settings& s)
    : settings (s),
      anchorPpq (s.startPpq),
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
    const auto ppq = ppqPosition();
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
    const auto ppq = ppqPosition();

    if (! settings.playing || ! settings.loop || ppq >= settings.loop->endPpq)
        return std::numeric_limits<juce::int64>::max();

    // The first sample at or past the loop end, where the host sends the position back.
    return std::max<juce::int64> (1, (juce::int64) std::ceil ((settings.loop->endPpq - ppq) * samplesPerQuarterNote() - 1.0e-6));
}

void Transport::advance (int numSamples)
{
    if (! settings.playing)
        return;

    const auto wrapsAtLoopEnd = samplesUntilLoopEnd() <= numSamples;
    samples += numSamples;
    sinceAnchor += numSamples;

    if (wrapsAtLoopEnd)
    {
        // Back to the loop start plus the overshoot; never before the start, which
        // rounding could otherwise give when the block ends right at the loop end.
        const auto& loop = *settings.loop;
        anchorPpq = loop.startPpq + std::max (0.0, ppqPosition() - loop.endPpq);
        sinceAnchor = 0;
        samples -= (juce::int64) std::llround ((loop.endPpq - loop.startPpq) * samplesPerQuarterNote());
    }
}
