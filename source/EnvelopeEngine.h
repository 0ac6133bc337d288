#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

#include "AudioTriggerDetector.h"
#include "BlockValues.h"
#include "DisplayLevels.h"
#include "MidiInOut.h"
#include "Options.h"
#include "ParameterValues.h"
#include "PatternBank.h"
#include "model/Delay.h"
#include "model/DelayReserve.h"
#include "model/Pattern.h"

// One-pole envelope smoother with separate rise and fall coefficients.
struct Smoother
{
    double rise = 0.0;
    double fall = 0.0;
    double value = 0.0;
};

// The envelope engine: the transport and the cycle positions, the envelope and
// its smoothing, the delay lines with their reserve and crossfades, and what the
// window shows of them (the playhead and the level columns). It reads the
// parameters, the options, the playing pattern, the detector and the notes of
// MIDI in; what it needs done elsewhere (the notes and the switch due at a
// sample, a hit's note, longer lines) it asks of its Host.
//
// Audio thread, except prepare and serveLongerLines (message thread).
class EnvelopeEngine
{
public:
    // What the engine hands back to the processor while it runs a block.
    struct Host
    {
        virtual void processDueNotes (const BlockValues& v) = 0; // at a sample with notes of this block
        virtual void processDueSwitch() = 0;                     // at a sample with a queued switch
        virtual void sendHitNote (juce::MidiBuffer& midi, int i, int numSamples, double level) = 0;
        virtual void growLines() = 0; // the reserve asks for longer lines: the message thread makes them

    protected:
        ~Host() = default;
    };

    // The running values, which only the engine writes; read them through state().
    struct State
    {
        double xpos = 0.0;
        double ypos = 0.0;
        double prevYpos = 0.0;
        double midiRunPos = 0.0;
        double audioRunPos = 1.0;
        double runPhase = 0.0;
        double syncQN = 1.0;
        bool midiRunActive = false;
        bool audioRunActive = false;
        int displayColumn = 0;
        int prevDisplayColumn = 0;
        int lastSync = -1;
        Smoother smoother;
        Delay delayL;
        Delay delayR;
        int xfadeCountdown = 0;
        int xfadeLength = 0; // crossfade length taken when the running crossfade started
        double xfadeOldDelay = 0.0;
        bool isPlaying = false;
        juce::int64 samplePos = 0;
        double beatPos = 0.0;
        double ratePos = 0.0;
        double ppqPos = 0.0;
        double beatsPerSample = 0.00005;
        double beatsPerSecond = 1.0;
        int samplesPerBeat = 44100;
        double secondsPerBeat = 0.1;
        double bpm = 60.0;
        double lastBpm = -1.0;
        bool delaysHeldShort = false; // the cycle is longer than the lines hold
    };

    enum class TransportChange
    {
        none,
        started,
        stopped
    };

    EnvelopeEngine (const ParameterValues& parameters, Options& options, PatternBank& patterns, AudioTriggerDetector& detector,
                    MidiInOut& midiInOut, Host& host);

    const State& state() const noexcept { return s; }

    // Shared with the window
    DisplayLevels preSamples;
    DisplayLevels postSamples;
    std::atomic<int> displayWidth { 1 }; // written by the window
    std::atomic<double> playheadX { 0.0 };
    std::atomic<double> playheadY { 0.0 };
    std::atomic<bool> showPlayhead { false };

    // Message thread: room for the longest cycle at the tempo last seen, the lines at
    // their length, and the crossfade table's room.
    void prepare (double sampleRate);
    void serveLongerLines() { delayReserve.serve(); }

    // The block's steps
    void takeLongerLines (double sampleRate);
    TransportChange readTransport (juce::AudioPlayHead* head, double sampleRate, BlockValues& v);
    void startAtSongPosition (const BlockValues& v);
    double cycleStep (const BlockValues& v) const; // cycles per sample in the current sync
    template <typename T>
    void processSamples (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, const BlockValues& v,
                         const Options::Block& blockOptions, bool inChunks);
    void updatePlayheadShown (const BlockValues& v);

    // The parameters, when they changed
    void updateSmoothing (double sampleRate);
    void stopRunsFor (int trigger); // a run of another trigger mode ends
    // The cycle length of "sync". When the choice changed the lines take its length,
    // and it is returned; else -1.
    int updateSync (double sampleRate);
    void resizeDelays (double sampleRate, bool reset);
    // The longest cycle the parameters allow at a tempo (none known: 0 or below).
    static int longestDelay (double sampleRate, double tempo);

    // Samples from the current song position to the next boundary of the "patsync" grid
    // (0 while stopped or with "Off"). Audio thread: it reads the transport.
    juce::int64 samplesToNextSwitch() const;
    static juce::int64 samplesToNextSwitch (bool playing, juce::int64 samplePos, int samplesPerBeat, int patsync);

    // A MIDI run from the start, as a note (or a switch it waited for) starts it.
    void startMidiTrigger();

private:
    static constexpr int chunkLength = AudioTriggerDetector::maxChunk;
    static constexpr int displayBufferSize = DisplayLevels::maxColumns;

    void onPlay (double sampleRate);
    void onStop();
    void updateTempo (double hostBpm, double sampleRate);
    int delayRoom() const { return std::min (s.delayL.capacity(), s.delayR.capacity()); }

    template <typename T>
    void processSample (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int i, const BlockValues& v);
    template <typename T>
    void syncStep (juce::AudioBuffer<T>& buffer, int i, const BlockValues& v);
    template <typename T>
    void midiStep (juce::AudioBuffer<T>& buffer, int i, const BlockValues& v);
    template <typename T>
    void audioStep (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int i, const BlockValues& v);
    double syncPosition (int sync, double phase) const;
    void restOrEndRun (bool& runActive, double endPos);
    double runDisplayPhase (bool runActive) const;
    template <typename T>
    void applyDelay (juce::AudioBuffer<T>& buffer, int i, double value, double inL, double inR, const BlockValues& v);
    void crossfadeFromOldTap (double& wetL, double& wetR);
    // The weights of the new and the old tap c samples before a crossfade of n samples ends.
    void crossfadeWeights (int c, int n, double& newWeight, double& oldWeight)
    {
        if (n == xfadeTableLength && (blockOptions.antiNoise == (int) AntiNoiseMode::Linear) == xfadeTableLinear)
        {
            newWeight = xfadeNewWeights[(size_t) c];
            oldWeight = xfadeOldWeights[(size_t) c];
            return;
        }

        crossfadeWeightsAnew (c, n, newWeight, oldWeight);
    }

    // The same without the table of this length and kind: it is filled first when there is room.
    void crossfadeWeightsAnew (int c, int n, double& newWeight, double& oldWeight);
    void reserveCrossfadeTable (double sampleRate);

    // The block in chunks: positions, then the envelope, then the delay, each over
    // the whole chunk, with the per-sample procedure's arithmetic (the curve's powers
    // may come four at a time from the vector library, within 1e-7). In the
    // Audio trigger mode the detection runs over the chunk first, and the rest over
    // the spans between the samples where a hit takes effect. The per-sample
    // procedure still serves each sample where a note or a switch may act.
    bool chunkCanRun (int n) const;
    template <typename T>
    void processChunk (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int start, int n, const BlockValues& v);
    template <typename T>
    void audioChunk (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int start, int n, const BlockValues& v);
    // Positions, envelope, delay (or monitor) and display over n samples from `start`;
    // `restarts`: a hit takes effect on the first of them.
    template <typename T>
    void chunkSpan (juce::AudioBuffer<T>& buffer, int start, int n, const double* inL, const double* inR, const double* detL,
                    const double* detR, bool restarts, const BlockValues& v);
    void chunkPositions (double* xs, double* phases, int n, bool restarts, const BlockValues& v);
    void advanceTransport (double* xs, int n, const BlockValues& v);
    void syncPositions (double* xs, double* phases, int n, const BlockValues& v);
    void runPositions (double* xs, double* phases, int n, bool restarts, const BlockValues& v);
    void chunkTargets (const double* xs, double* ys, int n, const BlockValues& v); // the smoother's target of each position
    void chunkSmooth (double* ys, int n);
    template <typename T>
    void chunkDelay (const double* inL, const double* inR, T* outL, T* outR, int n, const double* ys, const BlockValues& v);
    template <typename T>
    void chunkMonitor (const double* detL, const double* detR, T* outL, T* outR, int n);
    template <typename T>
    void chunkDisplay (const double* beforeL, const double* beforeR, const T* outL, const T* outR, const double* phases, int n,
                       int columns);
    template <typename T>
    void writeOutput (juce::AudioBuffer<T>& buffer, int i, double value, double inL, double inR, double wetL, double wetR,
                      const BlockValues& v);
    void updateEnvelope (const BlockValues& v);
    template <typename T>
    void updateDisplay (const juce::AudioBuffer<T>& buffer, int i, double phase, double beforeL, double beforeR,
                        const BlockValues& v);
    static int displayColumnAt (double phase, int width);

    // What a hit does, at the sample where it takes effect: its note, and the restart rule
    void takeHitEffect (juce::MidiBuffer& midi, int i, const BlockValues& v);
    void restartOnHit (double phase);
    void restartRun (double phase);

    const ParameterValues& p;
    Options& options;
    PatternBank& patterns;
    AudioTriggerDetector& detector;
    MidiInOut& midiInOut;
    Host& host;

    State s;
    // The shared options as the current block reads them, taken at its start.
    Options::Block blockOptions {};
    DelayReserve delayReserve;    // longer buffers for the lines, made on the message thread
    Pattern::RunCursor runCursor; // where the evaluation of the playing pattern stands
    // Crossfade weights by countdown for one length and kind, filled when either changes
    std::vector<double> xfadeNewWeights, xfadeOldWeights;
    int xfadeTableLength = 0;
    bool xfadeTableLinear = false;

    JUCE_DECLARE_NON_COPYABLE (EnvelopeEngine)
};
