#pragma once

#include <atomic>

#include "RelaxedAtomic.h"
#include "model/Pattern.h"

enum class AntiNoiseMode
{
    Off = 0,
    Normal,
    High,
    Linear
};

// The user's options, saved with the plug-in state.
//
// The shared ones are written on the message thread (the window, the settings
// menu, a restored state) and read by the audio thread once per block through
// forBlock(), so every sample of a block works with one set; `alwaysPlaying` is
// also cleared there when the Sync trigger is chosen. The mode of the anti-noise
// crossfade and its length are set together (setAntiNoise). The others belong
// to the message thread.
class Options
{
public:
    RelaxedAtomic<bool> alwaysPlaying { false };
    RelaxedAtomic<bool> dualSmooth { true };
    RelaxedAtomic<bool> dualTension { false };
    RelaxedAtomic<int> midiTriggerChn { 0 };
    RelaxedAtomic<int> triggerChn { 9 };
    static constexpr int anyChannel = 16; // a channel setting that takes notes on every channel
    RelaxedAtomic<bool> useMonitor { false };
    RelaxedAtomic<bool> useSidechain { false };
    RelaxedAtomic<bool> audioIgnoreHitsWhilePlaying { false };
    RelaxedAtomic<int> outputCC { 0 };
    RelaxedAtomic<int> outputCCChan { 0 };
    RelaxedAtomic<int> outputATMIDI { 0 };
    RelaxedAtomic<bool> bipolarCC { false };
    RelaxedAtomic<bool> outputCV { false };
    RelaxedAtomic<int> antiNoise { (int) AntiNoiseMode::Normal };
    RelaxedAtomic<int> antiNoiseSamples { 0 }; // the crossfade's length at the current sample rate

    // Message thread
    int currentProgram = -1;
    int paintTool = 0;
    int paintPage = 0;
    static constexpr int numPaintPages = 4;
    int pointMode = Hold;
    std::atomic<int> linkSeqToGrid { 1 };

    // The window's switches, message thread: each flips its option.
    void toggleSidechain() noexcept { useSidechain = ! useSidechain; }
    void toggleMonitor() noexcept { useMonitor = ! useMonitor; }
    void toggleAlwaysPlaying() noexcept { alwaysPlaying = ! alwaysPlaying; }
    void toggleDualTension() noexcept { dualTension = ! dualTension; }
    void toggleIgnoreHitsWhilePlaying() noexcept { audioIgnoreHitsWhilePlaying = ! audioIgnoreHitsWhilePlaying; }
    void toggleLinkSeqToGrid() noexcept { linkSeqToGrid = linkSeqToGrid == 0 ? 1 : 0; }

    void setAntiNoise (int mode, double sampleRate);
    // The crossfade length of the current mode at a new sample rate.
    void setSampleRate (double sampleRate) { antiNoiseSamples = antiNoiseLength (antiNoise, sampleRate); }
    static int antiNoiseLength (int mode, double sampleRate);

    // The shared options as one block reads them, taken at its start.
    struct Block
    {
        bool alwaysPlaying, useMonitor, useSidechain, ignoreHitsWhilePlaying, outputCV, bipolarCC;
        int triggerChn, midiTriggerChn, outputCC, outputCCChan, outputATMIDI, antiNoise, antiNoiseSamples;
    };

    Block forBlock() const
    {
        return { alwaysPlaying,   useMonitor,   useSidechain, audioIgnoreHitsWhilePlaying,
                 outputCV,        bipolarCC,    triggerChn,   midiTriggerChn,
                 outputCC,        outputCCChan, outputATMIDI, antiNoise,
                 antiNoiseSamples };
    }
};
