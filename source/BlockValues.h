#pragma once

// What one block reads once at its start, from the parameters, the host's
// transport and the buses, and hands down to every part that runs in it.
struct BlockValues
{
    double mix, min, max, rate, phase, lowcut, highcut, threshold, sense, offset;
    int trigger, sync, algo;
    int numSamples, inputChannels, sidechainChannels, outputChannels;
    double loopStart, loopEnd;
    bool looping;
    int displayWidth;
    double sampleRate;
    double endPos;    // where an idle or finished run rests
    double rateStep;  // Rate Hz cycles per sample
    double range;     // max - min
    double cycleStep; // cycles per sample in the current sync
};
