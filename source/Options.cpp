/*
 * Keeps the anti-noise mode and its crossfade length in samples set together.
 */
#include "Options.h"

void Options::setAntiNoise (int mode, double sampleRate)
{
    antiNoise = mode;
    antiNoiseSamples = antiNoiseLength (mode, sampleRate);
}

int Options::antiNoiseLength (int mode, double sampleRate)
{
    switch (mode)
    {
        case (int) AntiNoiseMode::Off: return 0;
        case (int) AntiNoiseMode::Normal:
        case (int) AntiNoiseMode::Linear: return (int) (sampleRate * 0.0015);
        // High and any unknown mode take 4 ms, 192 samples at 48000 Hz; Normal and Linear take 72.
        default: return (int) (sampleRate * 0.004);
    }
}
