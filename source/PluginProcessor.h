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
#include "EnvelopeEngine.h"
#include "LatencyReport.h"
#include "MessageThreadWork.h"
#include "MidiInOut.h"
#include "Options.h"
#include "ParameterValues.h"
#include "Parameters.h"
#include "PatternBank.h"
#include "Programs.h"
#include "RelaxedAtomic.h"
#include "StateCodec.h"
#include "WindowState.h"
#include "model/Pattern.h"
#include "ui/PatternManager.h"
#include "ui/Sequencer.h"

class KOLVEXAudioProcessor : public juce::AudioProcessor,
                             public juce::AudioProcessorParameter::Listener,
                             public juce::ChangeBroadcaster,
                             private EnvelopeEngine::Host,
                             private MessageThreadWork::Jobs,
                             private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr const auto& GRID_SIZES = Choice::gridSizes; // the sizes "grid" and "seqstep" choose
    static constexpr int displayBufferSize = DisplayLevels::maxColumns;

    KOLVEXAudioProcessor();
    ~KOLVEXAudioProcessor() override;

    WindowState windowState; // the window's mode, panels, scale and size, which outlive it
    Options options;

    PatternBank patterns;
    Programs programs { patterns };
    AudioTriggerDetector detector;
    std::unique_ptr<Sequencer> sequencer;

    // Owned sub-objects
    juce::AudioProcessorValueTreeState params;
    std::atomic<bool> paramChanged { false };
    StateCodec codec { *this }; // the plug-in state and the settings file
    MidiInOut midiInOut;
    LatencyReport latency { *this, detector, handOff };
    // The envelope, the delay lines and what the window shows of them
    EnvelopeEngine engine { p, options, patterns, detector, midiInOut, *this };
    PatternManager patternManager { *this }; // last: its dialogs and boxes close before anything else goes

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
    void onSlider();
    void setAntiNoise (int mode);
    void queuePattern (int number);

    // Services for the window
    // Switches the window's mode on the message thread, later, from any thread:
    // the sequencer opens or closes, the shown pattern and the panels follow.
    void setUIMode (UIMode mode);
    // The knob row flips (WindowState::toggleKnobs), and the window hears of it.
    void toggleShowKnobs();
    // Hands the tension parameters to the playing pattern and the paint patterns.
    void onTensionChange();
    // Copies the tension parameters and the dual-tension option into a pattern,
    // whose evaluation reads them; its segments do not depend on them.
    void handTensionsTo (Pattern& target);
    // The tension parameters and the dual-tension option as they stand.
    TensionParameters tensions() const;
    int getCurrentGrid();
    // Records the step (the points it began from) as one undo step of its pattern
    // when they changed since, and then tells the window and the host.
    void createUndoPointFromSnapshot (Pattern::UndoStep& step);

    // Tells the host that the user changed what the state holds beside the
    // parameters, so that it marks its session unsaved: once per user action, at
    // its end. Message thread only. A host's own setStateInformation or
    // setCurrentProgram needs none (the host made that change); nor does a
    // parameter, which the host follows itself.
    void tellHostStateChanged();
    // The same after an edit of `edited`, unless it is a paint pattern (those
    // live in the settings file, not in the state).
    void tellHostStateChanged (const Pattern& edited);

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

    template <typename T>
    void processBlockByType (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi);
    void readTransport (BlockValues& v);
    bool readChannels (BlockValues& v, int bufferChannels) const;
    void readBlockOptions();
    void readBlockValues (BlockValues& v, int numSamples);
    void updateTrigger (double sampleRate);
    void handOverTensions();
    void updateSync (double sampleRate);

    // EnvelopeEngine::Host: the notes and the pattern switch due at the current sample,
    // a hit's note, longer lines
    void processDueNotes (const BlockValues& v) override;
    void processDueSwitch() override;
    void sendHitNote (juce::MidiBuffer& midi, int i, int numSamples, double level) override // level: of the hit
    {
        midiInOut.sendHitNote (midi, i, numSamples, level, blockOptions.outputATMIDI, getSampleRate());
    }
    void growLines() override { handOff.growDelays(); }
    void activatePattern (Pattern& next);

    // UI state: the posted body of setUIMode
    void applyUIMode (UIMode mode);

    // MessageThreadWork::Jobs, on the message thread: segments a close on the
    // audio thread replaced are freed first.
    void reclaimReplaced() override { patterns.reclaim(); }
    void tellHostLatency (int samples) override { latency.reportNow (samples); }
    void growDelays() override { engine.serveLongerLines(); }
    void enterNormalMode() override { applyUIMode (UIMode::Normal); }
    void sendChange() override { sendChangeMessage(); }

    // Nothing it posts runs once the processor is destroyed.
    MessageThreadWork handOff { *this };

    ParameterValues p {}; // read on the audio thread without string lookups

    // The parameters as onSlider last saw them; the tensions at -10 so that the
    // first read hands them to the patterns.
    int lastTrigger = -1;
    double lastTension = -10.0;
    double lastTensionAtk = -10.0;
    double lastTensionRel = -10.0;

    int blockSize = 0; // the maximum block size given to prepareToPlay

    // The detector's rings take the latency the host was told.
    void clearLatencyBuffers();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KOLVEXAudioProcessor)
};
