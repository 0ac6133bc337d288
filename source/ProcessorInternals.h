#pragma once

// What the processor's parts share: the mark of a thread running a block.
namespace ProcessorInternals
{
// Set while this thread runs a block: only there may the transport be read directly.
inline thread_local bool inAudioBlock = false;
} // namespace ProcessorInternals
