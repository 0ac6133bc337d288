#pragma once

#include "Parameters.h"

// What the processor's source files share: the audio trigger's look-ahead and
// the mark of a thread running a block.
namespace ProcessorInternals
{
constexpr double audioLookaheadMs = 5.0;

// Set while this thread runs a block: only there may the transport be read directly.
inline thread_local bool inAudioBlock = false;

inline int latencyFor (int trigger, double sampleRate)
{
    return trigger == Choice::triggerAudio ? (int) (audioLookaheadMs / 1000.0 * sampleRate) : 0;
}
} // namespace ProcessorInternals
