/*
 * The audio processor: it builds the parameter layout with the texts a host shows, caches raw
 * parameter pointers for the audio thread, and runs each block through a fixed sequence of
 * transport, channels, parameters, options, values, MIDI and then the envelope engine. Any
 * parameter change only raises paramChanged, and the next block consumes it through onSlider,
 * which refreshes smoothing, trigger latency, tensions, sync and the detector's filters. The
 * pattern parameter and MIDI notes queue a pattern switch, which processDueSwitch performs once
 * the engine says it is due. Work for the message thread goes through handOff. State, settings and
 * programs are delegated to codec and programs.
 */
#include "PluginProcessor.h"
#include "EditorFactory.h"
#include "ParameterText.h"
#include "Parameters.h"
#include "ProcessorInternals.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

using namespace ProcessorInternals;

namespace
{
// What a host shows for a value, `scale` times the stored one with its unit, and
// the value it reads from a typed text, with or without the unit.
juce::AudioParameterFloatAttributes texts (double scale, int decimals, const juce::String& unit = {})
{
    // The space goes in only when a unit is given, so a unitless amount gets no trailing blank.
    const auto suffix = unit.isEmpty() ? juce::String() : " " + unit;

    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction (
            [=] (float v, int length)
            {
                // The stored value times scale: mix 0.5 with the percent texts becomes 50 before
                // formatting to one decimal and adding " %".
                const auto text = ParameterText::fixed (v * scale, decimals) + suffix;
                // A positive length is the host's character limit and truncates the text; zero or
                // less means no limit.
                return length > 0 ? text.substring (0, length) : text;
            })
        .withValueFromStringFunction ([=] (const juce::String& text)
                                      { return (float) (ParameterText::leadingNumber (text) / scale); });
}

// The grid sizes by name, as the grid selector lists them, for an index into GRID_SIZES.
juce::AudioParameterIntAttributes gridSizeTexts()
{
    // Refers to the namespace-level array, which the lambdas below keep using after this function
    // returns.
    const auto& sizes = Choice::gridSizes;

    // The index shows as the grid size stored at it; typed text maps to the index of the nearest
    // listed size.
    return juce::AudioParameterIntAttributes()
        .withStringFromValueFunction ([&sizes] (int index, int) { return juce::String (sizes[(size_t) index]); })
        .withValueFromStringFunction ([&sizes] (const juce::String& text)
                                      { return ParameterText::nearestIndex (text, sizes.data(), (int) sizes.size()); });
}

template <size_t N>
juce::StringArray textsOf (const std::array<const char*, N>& names)
{
    // The names keep their array order, so a choice parameter's index equals the matching Choice
    // constant.
    return juce::StringArray (names.data(), (int) N);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace juce;
    // A plain range with no interval and no skew.
    const auto linear = [] (float lo, float hi) { return NormalisableRange<float> (lo, hi); };
    const auto amount = texts (1.0, 3); // the 0..1 and -1..1 amounts, to a thousandth
    const auto percent = texts (100.0, 1, "%");
    const auto cutoff = texts (1.0, 0, "Hz"); // whole hertz, the cutoffs' interval
    // Every parameter shares ID version 0.
    const auto id = [] (const char* name) { return ParameterID { name, 0 }; };

    AudioProcessorValueTreeState::ParameterLayout layout;
    // Pattern numbers are 1-based, 1..12. A change reaches parameterChanged, which queues a switch
    // instead of switching at once.
    layout.add (std::make_unique<AudioParameterInt> (id (ParamId::pattern), "Pattern", 1, 12, 1));
    layout.add (std::make_unique<AudioParameterFloat> (id (ParamId::mix), "Mix", linear (0.0f, 1.0f), 1.0f, percent));
    layout.add (std::make_unique<AudioParameterChoice> (id (ParamId::patsync), "Pattern Sync", textsOf (Choice::patSyncNames),
                                                        Choice::patSyncOff));
    layout.add (std::make_unique<AudioParameterChoice> (id (ParamId::trigger), "Trigger", textsOf (Choice::triggerNames),
                                                        Choice::triggerSync));
    layout.add (
        std::make_unique<AudioParameterChoice> (id (ParamId::sync), "Sync", textsOf (Choice::syncNames), Choice::sync1_1));
    // The skew of 0.2 gives the low rates most of the knob's travel across 0.1..5000 Hz, in steps
    // of 0.01.
    layout.add (std::make_unique<AudioParameterFloat> (
        id (ParamId::rate), "Rate Hz", NormalisableRange<float> (0.1f, 5000.0f, 0.01f, 0.2f), 1.0f, texts (1.0, 2, "Hz")));
    layout.add (std::make_unique<AudioParameterFloat> (id (ParamId::phase), "Phase", linear (0.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (id (ParamId::min), "Min", linear (0.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (id (ParamId::max), "Max", linear (0.0f, 1.0f), 1.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (id (ParamId::smooth), "Smooth", linear (0.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (id (ParamId::attack), "Attack", linear (0.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (id (ParamId::release), "Release", linear (0.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (id (ParamId::tension), "Tension", linear (-1.0f, 1.0f), 0.0f, amount));
    layout.add (
        std::make_unique<AudioParameterFloat> (id (ParamId::tensionatk), "Attack Tension", linear (-1.0f, 1.0f), 0.0f, amount));
    layout.add (
        std::make_unique<AudioParameterFloat> (id (ParamId::tensionrel), "Release Tension", linear (-1.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterBool> (id (ParamId::snap), "Snap", false));
    // Stored as an index 0..8 into GRID_SIZES rather than as a size; getCurrentGrid turns it back
    // into a size.
    layout.add (std::make_unique<AudioParameterInt> (id (ParamId::grid), "Grid", 0, 8, Choice::grid16, gridSizeTexts()));
    // Defaults to the third entry of antiNoiseNames.
    layout.add (std::make_unique<AudioParameterChoice> (id (ParamId::anoise), "Anti-Noise", textsOf (Choice::antiNoiseNames), 2));
    layout.add (
        std::make_unique<AudioParameterInt> (id (ParamId::seqstep), "Sequencer Step", 0, 8, Choice::grid16, gridSizeTexts()));
    layout.add (std::make_unique<AudioParameterChoice> (id (ParamId::algo), "Audio Algorithm", textsOf (Choice::algoNames),
                                                        Choice::algoSimple));
    layout.add (
        std::make_unique<AudioParameterFloat> (id (ParamId::threshold), "Audio Threshold", linear (0.0f, 1.0f), 0.5f, amount));
    layout.add (
        std::make_unique<AudioParameterFloat> (id (ParamId::sense), "Audio Sensitivity", linear (0.0f, 1.0f), 0.5f, amount));
    // Both cutoffs span 20..20000 Hz in whole hertz with skew 0.3. The low cut defaults to the
    // bottom of the range and the high cut to the top.
    layout.add (std::make_unique<AudioParameterFloat> (id (ParamId::lowcut), "Audio LowCut",
                                                       NormalisableRange<float> (20.0f, 20000.0f, 1.0f, 0.3f), 20.0f, cutoff));
    layout.add (std::make_unique<AudioParameterFloat> (id (ParamId::highcut), "Audio HighCut",
                                                       NormalisableRange<float> (20.0f, 20000.0f, 1.0f, 0.3f), 20000.0f, cutoff));
    layout.add (std::make_unique<AudioParameterFloat> (id (ParamId::offset), "Audio Offset", linear (-1.0f, 1.0f), 0.0f, amount));
    // The order of the add calls fixes each parameter's index in getParameters().
    return layout;
}
} // namespace

//==============================================================================
// Construction and lifetime

KOLVEXAudioProcessor::KOLVEXAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      params (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // Seeds std::rand from the clock each time a processor is constructed.
    std::srand ((unsigned) std::time (nullptr));

    // Brace initialisation is positional, so this list must follow ParameterValues' field order,
    // or a field would point at the wrong parameter.
    p = { params.getRawParameterValue (ParamId::pattern),    params.getRawParameterValue (ParamId::mix),
          params.getRawParameterValue (ParamId::patsync),    params.getRawParameterValue (ParamId::trigger),
          params.getRawParameterValue (ParamId::sync),       params.getRawParameterValue (ParamId::rate),
          params.getRawParameterValue (ParamId::phase),      params.getRawParameterValue (ParamId::min),
          params.getRawParameterValue (ParamId::max),        params.getRawParameterValue (ParamId::smooth),
          params.getRawParameterValue (ParamId::attack),     params.getRawParameterValue (ParamId::release),
          params.getRawParameterValue (ParamId::tension),    params.getRawParameterValue (ParamId::tensionatk),
          params.getRawParameterValue (ParamId::tensionrel), params.getRawParameterValue (ParamId::snap),
          params.getRawParameterValue (ParamId::grid),       params.getRawParameterValue (ParamId::seqstep),
          params.getRawParameterValue (ParamId::algo),       params.getRawParameterValue (ParamId::threshold),
          params.getRawParameterValue (ParamId::sense),      params.getRawParameterValue (ParamId::lowcut),
          params.getRawParameterValue (ParamId::highcut),    params.getRawParameterValue (ParamId::offset) };

    // Every parameter reports to parameterValueChanged, which only raises paramChanged for the
    // next block.
    for (auto* parameter : getParameters())
        parameter->addListener (this);

    // The pattern parameter also reaches parameterChanged, which queues the switch.
    params.addParameterListener (ParamId::pattern, this);

    programs.loadPaintPresets(); // the first paint patterns take their factory shapes

    // Made after the paint presets are loaded and before loadSettings runs.
    sequencer = std::make_unique<Sequencer> (*this);

    loadSettings();
}

KOLVEXAudioProcessor::~KOLVEXAudioProcessor()
{
    // Stopped first, so that nothing already posted runs while the members below are torn down.
    handOff.end();

    params.removeParameterListener (ParamId::pattern, this);

    for (auto* parameter : getParameters())
        parameter->removeListener (this);
}

juce::AudioProcessorEditor* KOLVEXAudioProcessor::createEditor()
{
    return createPluginEditor (*this);
}

bool KOLVEXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    // Only a mono or stereo main output is accepted.
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // The main input must match the output; the sidechain bus is not checked here.
    return layouts.getMainInputChannelSet() == output;
}

void KOLVEXAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    blockSize = samplesPerBlock;

    latency.dropHandedOver(); // a report the audio thread left is older than this one
    // Reported at once for the current trigger at the new rate.
    latency.reportNow (LatencyReport::latencyFor ((int) p.trigger->load(), sampleRate));
    // The rings are cleared after the report, so they take the latency just told to the host.
    clearLatencyBuffers();

    detector.resetFilters();
    detector.resetDetectors (sampleRate);

    engine.prepare (sampleRate);
    options.setSampleRate (sampleRate);
    // Re-derives the rate-dependent values even when no parameter changed.
    onSlider();
}

//==============================================================================
// The block, as its steps

namespace
{
// Marks the span of a block, so that queuePattern knows it runs on the audio thread. The
// destructor also clears the flag on the early return in processBlockByType.
struct AudioBlockScope
{
    AudioBlockScope() { inAudioBlock = true; }
    ~AudioBlockScope() { inAudioBlock = false; }
};
} // namespace

void KOLVEXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Both precisions share one templated body.
    processBlockByType (buffer, midi);
}

void KOLVEXAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processBlockByType (buffer, midi);
}

template <typename T>
void KOLVEXAudioProcessor::processBlockByType (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // Lives until the block ends, including the early return after readChannels.
    const AudioBlockScope audioBlock;

    engine.takeLongerLines (getSampleRate());

    // When the rings no longer match the latency the host follows, they are rebuilt before the
    // detector reads them.
    if (! latency.ringsFollowHost())
        clearLatencyBuffers();

    // Zero-initialised, then filled step by step; cycleStep reads fields set before it.
    BlockValues v {};
    readTransport (v);

    // Without input or output channels the buffer is left untouched and the engine does not run.
    if (! readChannels (v, buffer.getNumChannels()))
        return;

    // Cleared before the parameters are read, so a change arriving meanwhile triggers the next read.
    if (paramChanged.exchange (false))
        onSlider();

    // Options are captured before the values and the MIDI setup, so the whole block reads one
    // copy.
    readBlockOptions();
    readBlockValues (v, buffer.getNumSamples());
    midiInOut.beginBlock (midi, v.numSamples, blockOptions, engine.state().ypos);
    engine.startAtSongPosition (v);
    // runsInChunks() is virtual: a subclass returning false takes the per-sample path.
    engine.processSamples (buffer, midi, v, blockOptions, runsInChunks());
    engine.updatePlayheadShown (v);
}

// The host's transport; a start or a stop also clears the latency rings.
void KOLVEXAudioProcessor::readTransport (BlockValues& v)
{
    const auto change = engine.readTransport (getPlayHead(), getSampleRate(), v);

    // Nothing to do unless the transport started or stopped.
    if (change == EnvelopeEngine::TransportChange::none)
        return;

    clearLatencyBuffers();

    if (change == EnvelopeEngine::TransportChange::stopped)
        latency.transportStopped();
}

// The channels of the buses that the buffer holds; false when there is no input or no output.
bool KOLVEXAudioProcessor::readChannels (BlockValues& v, int bufferChannels) const
{
    // With 4 buffer channels, a 2-channel main input and a 2-channel sidechain bus, input is 2 and
    // the sidechain gets jlimit(0, 4 - 2, 2) = 2; with a 2-channel buffer, the sidechain gets 0.
    v.inputChannels = juce::jmin (getMainBusNumInputChannels(), bufferChannels);
    v.outputChannels = juce::jmin (getTotalNumOutputChannels(), bufferChannels);
    v.sidechainChannels = juce::jlimit (0, bufferChannels - v.inputChannels, getChannelCountOfBus (true, 1));
    return v.inputChannels > 0 && v.outputChannels > 0;
}

void KOLVEXAudioProcessor::readBlockOptions()
{
    // A per-block copy, so changes made by the window during the block apply only from the next
    // block.
    blockOptions = options.forBlock();
}

void KOLVEXAudioProcessor::readBlockValues (BlockValues& v, int numSamples)
{
    v.mix = p.mix->load();
    v.min = p.min->load();
    v.max = p.max->load();
    v.rate = p.rate->load();
    v.phase = p.phase->load();
    v.lowcut = p.lowcut->load();
    v.highcut = p.highcut->load();
    v.threshold = p.threshold->load();
    v.sense = p.sense->load();
    v.offset = p.offset->load();
    v.trigger = (int) p.trigger->load();
    v.sync = (int) p.sync->load();
    v.algo = (int) p.algo->load();
    v.numSamples = numSamples;
    v.displayWidth = engine.displayWidth;
    v.sampleRate = getSampleRate();

    // A phase of 0 means a full cycle: endPos becomes 1.0, while phase 0.25 gives 0.25.
    v.endPos = v.phase == 0.0 ? 1.0 : v.phase;
    // The cycle advance per sample, e.g. 1 Hz at 48000 Hz is about 2.08e-5.
    v.rateStep = v.rate / getSampleRate();
    // e.g. min 0.2 and max 0.8 give 0.6; min above max makes it negative.
    v.range = v.max - v.min;
    v.cycleStep = engine.cycleStep (v);
}

void KOLVEXAudioProcessor::onSlider()
{
    // Runs from prepareToPlay and from the audio thread whenever paramChanged was set.
    const double sampleRate = getSampleRate();
    engine.updateSmoothing (sampleRate);
    updateTrigger (sampleRate);
    handOverTensions();
    updateSync (sampleRate);

    // The filters take the cutoffs last, at the current rate.
    detector.setFilters (p.lowcut->load(), p.highcut->load(), sampleRate);
}

void KOLVEXAudioProcessor::updateTrigger (double sampleRate)
{
    const int trigger = (int) p.trigger->load();

    // lastTrigger starts at -1, so the first call always reports a latency and clears the rings;
    // after that, only a change of trigger does.
    if (trigger != lastTrigger)
    {
        latency.report (LatencyReport::latencyFor (trigger, sampleRate));
        clearLatencyBuffers();
        lastTrigger = trigger;
    }

    // The sync trigger always drops the always-playing option.
    if (trigger == Choice::triggerSync)
        options.alwaysPlaying = false;

    engine.stopRunsFor (trigger);
}

void KOLVEXAudioProcessor::handOverTensions()
{
    const double tension = p.tension->load();
    const double tensionAtk = p.tensionatk->load();
    const double tensionRel = p.tensionrel->load();

    // The stored -10 values lie outside every tension's range, so the first call always hands the
    // tensions over.
    if (tension != lastTension || tensionAtk != lastTensionAtk || tensionRel != lastTensionRel)
    {
        onTensionChange();
        lastTension = tension;
        lastTensionAtk = tensionAtk;
        lastTensionRel = tensionRel;
    }
}

void KOLVEXAudioProcessor::updateSync (double sampleRate)
{
    const int sync = engine.updateSync (sampleRate);

    // A negative result from updateSync skips this. Otherwise the knob row flips when windowState
    // says it follows whether sync is now Rate Hz.
    if (sync >= 0 && windowState.knobRowFollows (sync == Choice::syncRateHz))
        toggleShowKnobs();
}

void KOLVEXAudioProcessor::clearLatencyBuffers()
{
    // The rings are rebuilt for whether the engine is playing and for the current rate.
    latency.clearRings (engine.state().isPlaying, getSampleRate());
}

void KOLVEXAudioProcessor::setAntiNoise (int mode)
{
    options.setAntiNoise (mode, getSampleRate());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's entry point for a new plug-in instance.
    return new KOLVEXAudioProcessor();
}

//==============================================================================
// Listeners, the window's mode, tensions, undo and the hand-offs

void KOLVEXAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Only the pattern parameter is listened to here.
    if (parameterID != ParamId::pattern)
        return;

    const int number = (int) newValue;

    // patterns.pattern->index is 0-based, so index + 1 is the playing number. A value already
    // playing or already queued is ignored, so a host repeating 3 while 3 is queued does not
    // requeue it.
    if (number == patterns.pattern->index + 1 || number == patterns.queuedPattern)
        return;

    queuePattern (number);
}

void KOLVEXAudioProcessor::parameterValueChanged (int, float)
{
    // May run on any thread, so it only raises the flag that processBlock consumes.
    paramChanged = true;
}

// Posted from every thread, so the mode changes in posting order after whatever
// the caller posted before.
void KOLVEXAudioProcessor::setUIMode (UIMode mode)
{
    // Captures this; handOff drops the job once the processor is gone.
    postToMessageThread ([this, mode] { applyUIMode (mode); });
}

void KOLVEXAudioProcessor::applyUIMode (UIMode mode)
{
    // Every mode except PaintEdit and Seq closes the sequencer; Seq alone opens it.
    if (mode != UIMode::PaintEdit && mode != UIMode::Seq)
        sequencer->close();

    if (mode == UIMode::Seq)
        sequencer->open();

    if (mode == UIMode::PaintEdit)
        patterns.viewPattern = &patterns.paintPattern (options.paintTool); // a stored state may hold any number here
    else
        patterns.showPlayingPattern();

    // The panels follow the mode and whether the sequencer's selected shape is a paint pattern.
    windowState.enter (mode, sequencer->selectedShape == CellShape::PaintPattern);
    // Sent directly, since this body runs on the message thread.
    sendChangeMessage();
}

void KOLVEXAudioProcessor::toggleShowKnobs()
{
    windowState.toggleKnobs();
    // requestChangeMessage rather than sendChangeMessage, since updateSync calls this from the
    // audio thread.
    requestChangeMessage();
}

void KOLVEXAudioProcessor::onTensionChange()
{
    patterns.handTensionsToPlayingAndPaint (tensions());
}

void KOLVEXAudioProcessor::handTensionsTo (Pattern& target)
{
    target.takeTensions (tensions());
}

TensionParameters KOLVEXAudioProcessor::tensions() const
{
    return { (double) p.tension->load(), (double) p.tensionatk->load(), (double) p.tensionrel->load(), options.dualTension };
}

int KOLVEXAudioProcessor::getCurrentGrid()
{
    // The stored index is clamped, so an out-of-range value still picks an entry: 12 gives the
    // last size.
    return GRID_SIZES[(size_t) juce::jlimit (0, (int) GRID_SIZES.size() - 1, (int) p.grid->load())];
}

void KOLVEXAudioProcessor::createUndoPointFromSnapshot (Pattern::UndoStep& step)
{
    // When commit() reports no change, neither the window nor the host hears of it.
    if (! step.commit())
        return;

    sendChangeMessage();
    // The host is told only when the bank holds the edited pattern.
    tellHostStateChanged (step.pattern());
}

// JUCE's VST3 layer hands this on to the host as IComponentHandler2::setDirty.
void KOLVEXAudioProcessor::tellHostStateChanged()
{
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    // Off the message thread this asserts in debug builds and does nothing in release builds.
    jassert (onMessageThread);

    if (onMessageThread)
        updateHostDisplay (ChangeDetails {}.withNonParameterStateChanged (true));
}

void KOLVEXAudioProcessor::tellHostStateChanged (const Pattern& edited)
{
    if (patterns.holds (edited))
        tellHostStateChanged();
}

void KOLVEXAudioProcessor::postToMessageThread (std::function<void()> fn)
{
    // Builds a std::function, which can allocate, so the audio thread must not call it.
    handOff.post (std::move (fn));
}

void KOLVEXAudioProcessor::requestChangeMessage()
{
    handOff.changeMessage();
}

//==============================================================================
// MIDI notes at their samples, and the switch of the playing pattern

void KOLVEXAudioProcessor::queuePattern (int number)
{
    // Inside a block the switch counts down to the engine's next switch point; from elsewhere,
    // such as host automation on the message thread, it counts from the next sample.
    patterns.queue (number, inAudioBlock ? engine.samplesToNextSwitch() : PatternBank::countFromNextSample);
}

void KOLVEXAudioProcessor::processDueNotes (const BlockValues& v)
{
    // The notes may queue patterns; the trigger callback fires only when MIDI is the trigger mode.
    midiInOut.takeDueNotes (
        blockOptions, v.trigger == Choice::triggerMidi, [this] (int number) { queuePattern (number); },
        [this]
        {
            // While a switch is queued, the trigger waits in midiTriggerPending, and
            // processDueSwitch starts it after the switch, so it runs on the new pattern.
            if (patterns.queuedPattern != 0)
                midiInOut.midiTriggerPending = true;
            else
                engine.startMidiTrigger();
        });
}

void KOLVEXAudioProcessor::processDueSwitch()
{
    int number;

    // Fills number only when a switch is due at this sample.
    if (! patterns.switchIsDue (
            engine.state().isPlaying, [this] { return engine.samplesToNextSwitch(); }, number))
        return;

    if (sequencer->isOpen)
    {
        if (! sequencer->tryClose())
            return; // the message thread holds the sequencer or the pattern: try again on the next sample

        // The window goes back to normal mode on the message thread.
        handOff.normalMode();
    }

    // The number is 1-based, like the pattern parameter, hence the - 1.
    if (juce::isPositiveAndNotGreaterThan (number, (int) patterns.size()))
        activatePattern (*patterns[(size_t) number - 1]);

    // Marks the switch done even when no pattern was activated.
    patterns.switchDone (number);

    // A MIDI trigger held back by processDueNotes starts now, after the switch.
    if (midiInOut.midiTriggerPending)
    {
        midiInOut.midiTriggerPending = false;
        engine.startMidiTrigger();
    }
}

void KOLVEXAudioProcessor::activatePattern (Pattern& next)
{
    patterns.activate (next);

    // The new pattern takes the current tensions before the window is told.
    handTensionsTo (next);
    requestChangeMessage();
}

//==============================================================================
// Programs

int KOLVEXAudioProcessor::getNumPrograms()
{
    return Programs::count();
}

int KOLVEXAudioProcessor::getCurrentProgram()
{
    // -1 means no program was chosen; the host is shown 0.
    return options.currentProgram == -1 ? 0 : options.currentProgram;
}

void KOLVEXAudioProcessor::setCurrentProgram (int index)
{
    // Setting the program already current does not reload it.
    if (index != options.currentProgram)
        loadProgram (index);
}

const juce::String KOLVEXAudioProcessor::getProgramName (int index)
{
    return Programs::name (index);
}

void KOLVEXAudioProcessor::loadProgram (int index)
{
    // The sequencer closes before the program replaces the patterns. The mode change to Normal is
    // only posted, so it runs after the change message sent below.
    sequencer->close();
    options.currentProgram = index;
    programs.load (index);
    setUIMode (UIMode::Normal);
    sendChangeMessage();
}

void KOLVEXAudioProcessor::restorePaintPatterns()
{
    // The window hears of the restored paint patterns through the change message.
    programs.loadPaintPresets();
    sendChangeMessage();
}

//==============================================================================
// The plug-in state and the settings file

void KOLVEXAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The codec writes the plug-in state.
    codec.write (destData);
}

void KOLVEXAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The codec reads the state back from the host's bytes.
    codec.read (data, sizeInBytes);
}

void KOLVEXAudioProcessor::loadSettings()
{
    codec.loadSettings();
}

void KOLVEXAudioProcessor::saveSettings()
{
    codec.saveSettings();
}
