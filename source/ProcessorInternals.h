#pragma once

// What the processor's source files share: the "trigger" choices, "Rate Hz", the audio
// trigger's look-ahead and the mark of a thread running a block.
namespace ProcessorInternals
{
constexpr int triggerSync = 0;
constexpr int triggerMidi = 1;
constexpr int triggerAudio = 2;
constexpr int syncRateHz = 0;   // the "sync" choice whose cycle "rate" sets
constexpr double audioLookaheadMs = 5.0;

// Set while this thread runs a block: only there may the transport be read directly.
inline thread_local bool inAudioBlock = false;

inline int latencyFor (int trigger, double sampleRate)
{
    return trigger == triggerAudio ? (int) (audioLookaheadMs / 1000.0 * sampleRate) : 0;
}
} // namespace ProcessorInternals
