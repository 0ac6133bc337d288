#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "AudioTriggerDetector.h"
#include "MessageThreadWork.h"
#include "RelaxedAtomic.h"

// The latency the host is told, the Audio trigger's look-ahead and none in the
// other modes, and the detector's rings, which follow it from the first block
// after the host was told. A change while the host plays is not corrected: the
// window shows a warning until the transport stops.
//
// JUCE's VST3 layer tells the host of a new latency on the thread that sets it,
// and from the audio thread it posts a message to do so, which allocates and
// locks: from a block the report goes through the message thread.
class LatencyReport
{
public:
    LatencyReport (juce::AudioProcessor& processor, AudioTriggerDetector& detector, MessageThreadWork& handOff);

    // The latency of a trigger mode at a sample rate.
    static int latencyFor (int trigger, double sampleRate);

    // From either thread.
    void report (int samples);
    void reportNow (int samples); // message thread
    // A report the audio thread handed over and the message thread has not made yet is dropped.
    void dropHandedOver() { handOff.dropLatency(); }

    // The rings take the latency the host was told, cleared; when it changed
    // while the transport plays, the warning shows.
    void clearRings (bool playing, double sampleRate);
    bool ringsFollowHost() const noexcept { return detector.latencySize() == hostLatency.load(); }
    // The transport stopped: the warning goes.
    void transportStopped();

    RelaxedAtomic<bool> showLatencyWarning { false }; // set and cleared by the audio thread, shown by the window

private:
    juce::AudioProcessor& processor;
    AudioTriggerDetector& detector;
    MessageThreadWork& handOff;
    std::atomic<int> hostLatency { 0 }; // the latency last reported to the host, on the message thread
};
