#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "AudioTriggerDetector.h"
#include "BlockValues.h"
#include "DisplayLevels.h"
#include "HandOff.h"
#include "MidiInOut.h"
#include "Options.h"
#include "PatternBank.h"
#include "StateCodec.h"
#include "RelaxedAtomic.h"
#include "model/Delay.h"
#include "model/DelayReserve.h"
#include "model/Pattern.h"
#include "ui/PatternManager.h"
#include "ui/Sequencer.h"

enum class UIMode
{
    Normal = 0,
    Paint,
    PaintEdit,
    Seq
};

// One-pole envelope smoother with separate rise and fall coefficients.
struct Smoother
{
    double rise = 0.0;
    double fall = 0.0;
    double value = 0.0;
};

class KOLVEXAudioProcessor : public juce::AudioProcessor,
                             public juce::AudioProcessorParameter::Listener,
                             public juce::ChangeBroadcaster,
                             private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr std::array<int, 9> GRID_SIZES { 4, 8, 16, 32, 64, 6, 12, 24, 48 };
    static constexpr int displayBufferSize = DisplayLevels::maxColumns;

    KOLVEXAudioProcessor();
    ~KOLVEXAudioProcessor() override;

    // Per-user window settings (settings file), held to what the window can show
    static constexpr double minScale = 1.0, maxScale = 2.0;
    static constexpr int minWindowSize = 640, maxWindowSize = displayBufferSize;
    float scale = 1.0f;
    int width = 640;
    int height = 640;

    Options options;

    PatternBank patterns;
    AudioTriggerDetector detector;
    std::unique_ptr<Sequencer> sequencer;

    // Engine running state
    double xpos = 0.0;
    double ypos = 0.0;
    double prevYpos = 0.0;
    double midiRunPos = 0.0;
    double audioRunPos = 1.0;
    double runPhase = 0.0;
    double syncQN = 1.0;
    int lastTrigger = -1;
    bool midiRunActive = false;
    int displayColumn = 0;
    int prevDisplayColumn = 0;
    int lastSync = -1;
    double lastTension = -10.0;
    double lastTensionAtk = -10.0;
    double lastTensionRel = -10.0;
    Smoother smoother;
    RelaxedAtomic<bool> showLatencyWarning { false };   // set and cleared by the audio thread, shown by the window
    Delay delayL;
    Delay delayR;
    DelayReserve delayReserve;   // longer buffers for the lines, made on the message thread
    int xfadeCountdown = 0;
    int xfadeLength = 0;          // crossfade length taken when the running crossfade started
    double xfadeOldDelay = 0.0;
    std::atomic<int> hostLatency { 0 };   // the latency last reported to the host, on the message thread
    bool audioRunActive = false;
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

    // State shared with the window
    DisplayLevels preSamples;
    DisplayLevels postSamples;
    std::atomic<int> displayWidth { 1 };   // written by the window
    std::atomic<double> playheadX { 0.0 };
    std::atomic<double> playheadY { 0.0 };
    std::atomic<bool> showPlayhead { false };
    int uiMode = (int) UIMode::Normal;
    int prevUIMode = (int) UIMode::Normal;
    std::atomic<bool> showAudioKnobs { false };   // both knob flags are also written by the audio thread
    bool showPaintWidget = false;
    bool showSequencer = false;
    std::atomic<bool> showKnobs { false };

    // Owned sub-objects
    juce::AudioProcessorValueTreeState params;
    std::atomic<bool> paramChanged { false };
    StateCodec codec { *this };   // the plug-in state and the settings file
    MidiInOut midiInOut;
    PatternManager patternManager { *this };   // last: its dialogs and boxes close before anything else goes

    // juce::AudioProcessor
    const juce::String getName() const override { return "KOL-VEX"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // juce::AudioProcessorParameter::Listener
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    // Engine
    void onPlay();
    void onStop();
    void onSlider();
    void resizeDelays (double sampleRate, bool reset);
    // The longest cycle the parameters allow at a tempo (none known: 0 or below).
    static int longestDelay (double sampleRate, double tempo);
    void setAntiNoise (int mode);
    void clearLatencyBuffers();
    void queuePattern (int number);
    // Samples from the current song position to the next boundary of the "patsync" grid
    // (0 while stopped or with "Off"). Audio thread: it reads the transport.
    juce::int64 samplesToNextSwitch() const;
    void startMidiTrigger();

    // Services for the window
    void setUIMode (UIMode mode);
    void toggleShowKnobs();
    // Hands the tension parameters to the playing pattern and the paint patterns.
    void onTensionChange();
    // Copies the tension parameters and the dual-tension option into a pattern,
    // whose evaluation reads them; its segments do not depend on them.
    void handTensionsTo (Pattern& target);
    Tensions tensions() const;
    int getCurrentGrid();
    // Records the step (the points it began from) as one undo step of its pattern
    // when they changed since, and then tells the window.
    void createUndoPointFromSnapshot (Pattern::UndoStep& step);

    // Posts fn to the message thread; it runs only while this processor lives.
    // It allocates: the audio thread hands work over through requestChangeMessage.
    void postToMessageThread (std::function<void()> fn);
    // A change message, sent on the message thread; from any thread, without allocating.
    void requestChangeMessage();

    // Programs and settings
    void loadProgram (int index);
    void restorePaintPatterns();
    void loadSettings();
    void saveSettings();

    // Raw (unnormalised) value of a parameter, by id.
    float getParam (const juce::String& id) const { return params.getRawParameterValue (id)->load(); }

protected:
    // False runs every sample through the plain per-sample procedure, which the
    // chunked engine matches: to the bit where the curve's powers come from std::pow,
    // within 1e-7 of full scale with the vector powers.
    virtual bool runsInChunks() const noexcept { return true; }

private:
    // juce::AudioProcessorValueTreeState::Listener, registered for "pattern"
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The shared options as the current block reads them, taken at its start.
    // Audio thread only.
    Options::Block blockOptions {};

    template <typename T> void processBlockByType (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi);
    void readTransport (BlockValues& v);
    bool readChannels (BlockValues& v, int bufferChannels) const;
    void startAtSongPosition (const BlockValues& v);
    template <typename T> void processSamples (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, const BlockValues& v);
    void readBlockOptions();
    void updateTempo (double hostBpm);
    void readBlockValues (BlockValues& v, int numSamples);
    template <typename T> void processSample (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int i, const BlockValues& v);
    template <typename T> void syncStep (juce::AudioBuffer<T>& buffer, int i, const BlockValues& v);
    template <typename T> void midiStep (juce::AudioBuffer<T>& buffer, int i, const BlockValues& v);
    template <typename T> void audioStep (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int i, const BlockValues& v);
    double syncPosition (int sync, double phase) const;
    void restOrEndRun (bool& runActive, double endPos);
    double runDisplayPhase (bool runActive) const;
    template <typename T> void applyDelay (juce::AudioBuffer<T>& buffer, int i, double value, double inL, double inR, const BlockValues& v);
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
    static constexpr int chunkLength = AudioTriggerDetector::maxChunk;
    bool chunkCanRun (int n) const;
    template <typename T> void processChunk (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int start, int n,
                                             const BlockValues& v);
    template <typename T> void audioChunk (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int start, int n,
                                           const BlockValues& v);
    // Positions, envelope, delay (or monitor) and display over n samples from `start`;
    // `restarts`: a hit takes effect on the first of them.
    template <typename T> void chunkSpan (juce::AudioBuffer<T>& buffer, int start, int n, const double* inL, const double* inR,
                                          const double* detL, const double* detR, bool restarts, const BlockValues& v);
    void chunkPositions (double* xs, double* phases, int n, bool restarts, const BlockValues& v);
    void advanceTransport (double* xs, int n, const BlockValues& v);
    void syncPositions (double* xs, double* phases, int n, const BlockValues& v);
    void runPositions (double* xs, double* phases, int n, bool restarts, const BlockValues& v);
    void chunkTargets (const double* xs, double* ys, int n, const BlockValues& v);   // the smoother's target of each position
    void chunkSmooth (double* ys, int n);
    template <typename T> void chunkDelay (const double* inL, const double* inR, T* outL, T* outR, int n, const double* ys,
                                           const BlockValues& v);
    template <typename T> void chunkMonitor (const double* detL, const double* detR, T* outL, T* outR, int n);
    template <typename T> void chunkDisplay (const double* beforeL, const double* beforeR, const T* outL, const T* outR,
                                             const double* phases, int n, int columns);
    Pattern::RunCursor runCursor;   // where the evaluation of the playing pattern stands
    // Crossfade weights by countdown for one length and kind, filled when either changes
    std::vector<double> xfadeNewWeights, xfadeOldWeights;
    int xfadeTableLength = 0;
    bool xfadeTableLinear = false;
    template <typename T> void writeOutput (juce::AudioBuffer<T>& buffer, int i, double value, double inL, double inR,
                                            double wetL, double wetR, const BlockValues& v);
    void updateEnvelope (const BlockValues& v);
    template <typename T> void updateDisplay (const juce::AudioBuffer<T>& buffer, int i, double phase, double beforeL, double beforeR,
                                              const BlockValues& v);
    static int displayColumnAt (double phase, int width);
    void updateSmoothing (double sampleRate);
    void updateTrigger (double sampleRate);
    void handOverTensions();
    void updateSync (double sampleRate);

    // What a hit does, at the sample where it takes effect: its note, and the restart rule
    void takeHitEffect (juce::MidiBuffer& midi, int i, const BlockValues& v);
    void restartOnHit (double phase);

    // The notes and the pattern switch due at the current sample
    void processDueNotes (const BlockValues& v);
    void processDueSwitch();
    void restartRun (double phase);
    void activatePattern (Pattern& next);
    void loadPaintPresets();   // the factory shapes into the first paint patterns
    void sendHitNote (juce::MidiBuffer& midi, int i, int numSamples, double level)   // level: of the hit
    {
        midiInOut.sendHitNote (midi, i, numSamples, level, blockOptions.outputATMIDI, getSampleRate());
    }

    // UI state: the posted body of setUIMode
    void applyUIMode (UIMode mode);


    // Shared with every posted function; the destructor marks it dead under its lock,
    // so a posted function either runs completely before destruction or not at all.
    struct Lifetime
    {
        std::mutex mutex;
        bool alive = true;
    };
    std::shared_ptr<Lifetime> lifetime = std::make_shared<Lifetime>();

    // Work the audio thread hands to the message thread: flags set without
    // allocating or locking, served by one run there. Nothing runs once the
    // processor is destroyed.
    class MessageThreadWork
    {
    public:
        explicit MessageThreadWork (KOLVEXAudioProcessor& p) : processor (p) {}

        void changeMessage() { changePending = true; wake.request(); }
        void latency (int samples) { latencyPending = samples; wake.request(); }
        void dropLatency() { latencyPending = -1; }
        void growDelays() { growPending = true; wake.request(); }
        void normalMode() { normalModePending = true; wake.request(); }

    private:
        void run();

        KOLVEXAudioProcessor& processor;
        std::atomic<bool> changePending { false };
        std::atomic<bool> normalModePending { false };
        std::atomic<int> latencyPending { -1 };   // -1: none
        std::atomic<bool> growPending { false };
        HandOff wake { [this] { run(); } };
    };
    MessageThreadWork handOff { *this };

    // Cached parameter values, read on the audio thread without string lookups
    struct ParameterValues
    {
        std::atomic<float>* pattern; std::atomic<float>* mix; std::atomic<float>* patsync; std::atomic<float>* trigger;
        std::atomic<float>* sync; std::atomic<float>* rate; std::atomic<float>* phase; std::atomic<float>* min;
        std::atomic<float>* max; std::atomic<float>* smooth; std::atomic<float>* attack; std::atomic<float>* release;
        std::atomic<float>* tension; std::atomic<float>* tensionatk; std::atomic<float>* tensionrel;
        std::atomic<float>* snap; std::atomic<float>* grid; std::atomic<float>* seqstep; std::atomic<float>* algo;
        std::atomic<float>* threshold; std::atomic<float>* sense; std::atomic<float>* lowcut; std::atomic<float>* highcut;
        std::atomic<float>* offset;
    };
    ParameterValues p {};

    int blockSize = 0;   // the maximum block size given to prepareToPlay

    // Tells the host a new latency: from the audio thread through the message thread.
    void reportLatency (int samples);
    void reportLatencyNow (int samples);   // message thread
    void takeLongerDelays();
    bool delaysHeldShort = false;   // the cycle is longer than the lines hold
    int delayRoom() const { return std::min (delayL.capacity(), delayR.capacity()); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KOLVEXAudioProcessor)
};
