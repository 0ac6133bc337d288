#include "PluginProcessor.h"

#include "model/Presets.h"

#include <ctime>

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace juce;
    const auto linear = [] (float lo, float hi) { return NormalisableRange<float> (lo, hi); };

    AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { "pattern", 0 }, "Pattern", 1, 12, 1));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "mix", 0 }, "Mix", linear (0.0f, 1.0f), 1.0f));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "patsync", 0 }, "Pattern Sync",
                                                        StringArray { "Off", "1/4 Beat", "1/2 Beat", "1 Beat", "2 Beats", "4 Beats" }, 0));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "trigger", 0 }, "Trigger", StringArray { "Sync", "MIDI", "Audio" }, 0));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "sync", 0 }, "Sync",
                                                        StringArray { "Rate Hz", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1", "1/16t",
                                                                      "1/8t", "1/4t", "1/2t", "1/1t", "1/16.", "1/8.", "1/4.", "1/2.", "1/1." },
                                                        5));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "rate", 0 }, "Rate Hz", NormalisableRange<float> (0.1f, 5000.0f, 0.01f, 0.2f), 1.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "phase", 0 }, "Phase", linear (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "min", 0 }, "Min", linear (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "max", 0 }, "Max", linear (0.0f, 1.0f), 1.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "smooth", 0 }, "Smooth", linear (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "attack", 0 }, "Attack", linear (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "release", 0 }, "Release", linear (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "tension", 0 }, "Tension", linear (-1.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "tensionatk", 0 }, "Attack Tension", linear (-1.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "tensionrel", 0 }, "Release Tension", linear (-1.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { "snap", 0 }, "Snap", false));
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { "grid", 0 }, "Grid", 0, 8, 2));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "anoise", 0 }, "Anti-Noise", StringArray { "Off", "Low", "Medium", "High" }, 2));
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { "seqstep", 0 }, "Sequencer Step", 0, 8, 2));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "algo", 0 }, "Audio Algorithm", StringArray { "Simple", "Drums" }, 0));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "threshold", 0 }, "Audio Threshold", linear (0.0f, 1.0f), 0.5f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "sense", 0 }, "Audio Sensitivity", linear (0.0f, 1.0f), 0.5f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "lowcut", 0 }, "Audio LowCut", NormalisableRange<float> (20.0f, 20000.0f, 1.0f, 0.3f), 20.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "highcut", 0 }, "Audio HighCut", NormalisableRange<float> (20.0f, 20000.0f, 1.0f, 0.3f), 20000.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "offset", 0 }, "Audio Offset", linear (-1.0f, 1.0f), 0.0f));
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
      params (*this, &undoManager, "PARAMETERS", createParameterLayout())
{
    std::srand ((unsigned) std::time (nullptr));

    juce::PropertiesFile::Options options;
    options.applicationName = "KOL-VEX";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    settings.setStorageParameters (options);

    p = { params.getRawParameterValue ("pattern"), params.getRawParameterValue ("mix"),
          params.getRawParameterValue ("patsync"), params.getRawParameterValue ("trigger"),
          params.getRawParameterValue ("sync"), params.getRawParameterValue ("rate"),
          params.getRawParameterValue ("phase"), params.getRawParameterValue ("min"),
          params.getRawParameterValue ("max"), params.getRawParameterValue ("smooth"),
          params.getRawParameterValue ("attack"), params.getRawParameterValue ("release"),
          params.getRawParameterValue ("tension"), params.getRawParameterValue ("tensionatk"),
          params.getRawParameterValue ("tensionrel"), params.getRawParameterValue ("snap"),
          params.getRawParameterValue ("grid"), params.getRawParameterValue ("seqstep"),
          params.getRawParameterValue ("algo"), params.getRawParameterValue ("threshold"),
          params.getRawParameterValue ("sense"), params.getRawParameterValue ("lowcut"),
          params.getRawParameterValue ("highcut"), params.getRawParameterValue ("offset") };

    for (auto* parameter : getParameters())
        parameter->addListener (this);

    params.addParameterListener ("pattern", this);

    for (int i = 0; i < (int) patterns.size(); ++i)
    {
        patterns[(size_t) i] = std::make_unique<Pattern> (i);
        patterns[(size_t) i]->insertPoint (0.0, 0.0, 0.0, Hold, true);
        patterns[(size_t) i]->insertPoint (1.0, 0.0, 0.0, Hold, true);
        patterns[(size_t) i]->buildSegments();
    }

    const auto& paintPresets = Presets::getPaintPresets();

    for (int i = 0; i < (int) paintPatterns.size(); ++i)
    {
        auto& paint = paintPatterns[(size_t) i];
        paint = std::make_unique<Pattern> (100 + i);

        if (i < (int) paintPresets.size())
        {
            for (const auto& point : Presets::parsePreset (paintPresets[(size_t) i]))
                paint->insertPoint (point.x, point.y, point.tension, point.type, true);
        }
        else
        {
            paint->insertPoint (0.0, 0.0, 0.0, Curve, true);
            paint->insertPoint (1.0, 1.0, 0.0, Curve, true);
        }

        paint->buildSegments();
    }

    sequencer = std::make_unique<Sequencer> (*this);
    pattern = patterns[0].get();
    viewPattern = patterns[0].get();

    preSamples.resize (displayBufferSize, 0.0);
    postSamples.resize (displayBufferSize, 0.0);
    audioHistory.resize (displayBufferSize, 0.0);

    smoother = std::make_unique<Smoother>();

    loadSettings();
}

KOLVEXAudioProcessor::~KOLVEXAudioProcessor()
{
    {
        std::lock_guard lock (lifetime->mutex);
        lifetime->alive = false;
    }

    params.removeParameterListener ("pattern", this);

    for (auto* parameter : getParameters())
        parameter->removeListener (this);
}

void KOLVEXAudioProcessor::postToMessageThread (std::function<void()> fn)
{
    juce::MessageManager::callAsync ([life = lifetime, fn = std::move (fn)]
    {
        std::lock_guard lock (life->mutex);

        if (life->alive)
            fn();
    });
}

bool KOLVEXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* KOLVEXAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
// Engine

void KOLVEXAudioProcessor::prepareToPlay (double, int samplesPerBlock)
{
    blockSize = samplesPerBlock;
}

void KOLVEXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockByType (buffer, midi);
}

void KOLVEXAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processBlockByType (buffer, midi);
}

template <typename T>
void KOLVEXAudioProcessor::processBlockByType (juce::AudioBuffer<T>&, juce::MidiBuffer&)
{
}

void KOLVEXAudioProcessor::onPlay() {}
void KOLVEXAudioProcessor::onStop() {}
void KOLVEXAudioProcessor::onSlider() {}
void KOLVEXAudioProcessor::resizeDelays (double, bool) {}

void KOLVEXAudioProcessor::setAntiNoise (int mode)
{
    antiNoise = mode;
    antiNoiseSamples = antiNoiseLength (mode, getSampleRate());
}

int KOLVEXAudioProcessor::antiNoiseLength (int mode, double sampleRate)
{
    switch (mode)
    {
        case (int) AntiNoiseMode::Off:    return 0;
        case (int) AntiNoiseMode::Normal:
        case (int) AntiNoiseMode::Linear: return (int) (sampleRate * 0.0015);
        default:                          return (int) (sampleRate * 0.004);
    }
}

//==============================================================================
// Audio trigger detection

void KOLVEXAudioProcessor::clearLatencyBuffers() {}

template <typename T>
void KOLVEXAudioProcessor::detectTransients (const juce::AudioBuffer<T>& buffer, int i, const BlockValues& v,
                                             double& delayedL, double& delayedR)
{
    delayedL = (double) buffer.getSample (0, i);
    delayedR = v.inputChannels > 1 ? (double) buffer.getSample (1, i) : delayedL;
}

void KOLVEXAudioProcessor::takeHitEffect (juce::MidiBuffer&, int, const BlockValues&) {}

template <typename T>
void KOLVEXAudioProcessor::writeMonitor (juce::AudioBuffer<T>&, int, const BlockValues&) {}

void KOLVEXAudioProcessor::advanceDetection() {}

//==============================================================================
// MIDI and pattern switching

void KOLVEXAudioProcessor::queuePattern (int number)
{
    queuedPatternCountdown = 0;
    queuedPattern = number;
}

void KOLVEXAudioProcessor::startMidiTrigger() {}

void KOLVEXAudioProcessor::processMidiBlock (juce::MidiBuffer&, const BlockValues&) {}
void KOLVEXAudioProcessor::processDueNotes (const BlockValues&) {}
void KOLVEXAudioProcessor::processDueSwitch() {}

//==============================================================================
// UI state and hand-offs to the window

void KOLVEXAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != "pattern")
        return;

    const int number = (int) newValue;

    if (number == pattern->index + 1 || number == queuedPattern)
        return;

    queuePattern (number);
}

void KOLVEXAudioProcessor::parameterValueChanged (int, float)
{
    paramChanged = true;
}

// Posted from every thread, so the mode changes in posting order after whatever
// the caller posted before.
void KOLVEXAudioProcessor::setUIMode (UIMode mode)
{
    postToMessageThread ([this, mode] { applyUIMode (mode); });
}

void KOLVEXAudioProcessor::applyUIMode (UIMode mode)
{
    if (mode != UIMode::PaintEdit && mode != UIMode::Seq)
        sequencer->close();

    switch (mode)
    {
        case UIMode::Normal:
        case UIMode::Paint:
            showPlayingPattern();
            showPaintWidget = mode == UIMode::Paint;
            showSequencer = false;
            break;

        case UIMode::PaintEdit:
            // a stored state may hold any number here
            viewPattern = paintPatterns[(size_t) juce::jlimit (0, (int) paintPatterns.size() - 1, paintTool)].get();
            showPaintWidget = true;
            showSequencer = false;
            break;

        case UIMode::Seq:
            sequencer->open();
            showPlayingPattern();
            showPaintWidget = sequencer->selectedShape == CellShape::PaintPattern;
            showSequencer = true;
            break;
    }

    prevUIMode = uiMode;
    uiMode = (int) mode;
    sendChangeMessage();
}

// The audio thread may switch the playing pattern (and set viewPattern itself)
// between the read and the write here; storing again until the two agree keeps
// the window from being left on the pattern that stopped playing.
void KOLVEXAudioProcessor::showPlayingPattern()
{
    Pattern* playing;

    do
    {
        playing = pattern;
        viewPattern = playing;
    } while (pattern.load() != playing);
}

void KOLVEXAudioProcessor::toggleShowKnobs()
{
    showKnobs = ! showKnobs;

    if (! showKnobs)
        showAudioKnobs = false;

    postToMessageThread ([this] { sendChangeMessage(); });
}

void KOLVEXAudioProcessor::onTensionChange()
{
    const double t = p.tension->load();
    const double ta = p.tensionatk->load();
    const double tr = p.tensionrel->load();

    const auto takeTensions = [&] (Pattern& target)
    {
        target.dualTension = dualTension;
        target.tensionAtk = ta;
        target.tensionRel = tr;
        target.tension = t;
        target.buildSegments();
    };

    takeTensions (*pattern);

    for (auto& paint : paintPatterns)
        takeTensions (*paint);
}

int KOLVEXAudioProcessor::getCurrentGrid()
{
    return GRID_SIZES[(size_t) juce::jlimit (0, (int) GRID_SIZES.size() - 1, (int) p.grid->load())];
}

void KOLVEXAudioProcessor::createUndoPointFromSnapshot (std::vector<PPoint> snapshot)
{
    Pattern* target = viewPattern;
    const auto current = target->getPoints();

    const auto samePoint = [] (const PPoint& a, const PPoint& b)
    {
        return a.id == b.id && a.x == b.x && a.y == b.y && a.tension == b.tension && a.type == b.type;
    };

    if (std::equal (snapshot.begin(), snapshot.end(), current.begin(), current.end(), samePoint))
        return;

    // pushed without putting the snapshot into the points, so a rebuild on the
    // audio thread can never pick it up
    target->createUndo (std::move (snapshot));
    sendChangeMessage();
}

//==============================================================================
// Factory programs

int KOLVEXAudioProcessor::getNumPrograms()
{
    return Presets::numPrograms;
}

int KOLVEXAudioProcessor::getCurrentProgram()
{
    return currentProgram == -1 ? 0 : currentProgram;
}

void KOLVEXAudioProcessor::setCurrentProgram (int index)
{
    if (index != currentProgram)
        loadProgram (index);
}

const juce::String KOLVEXAudioProcessor::getProgramName (int index)
{
    const auto& names = Presets::getProgramNames();
    return juce::isPositiveAndBelow (index, (int) names.size()) ? juce::String (names[(size_t) index]) : juce::String();
}

void KOLVEXAudioProcessor::loadProgram (int) {}
void KOLVEXAudioProcessor::restorePaintPatterns() {}

//==============================================================================
// Plug-in state

void KOLVEXAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void KOLVEXAudioProcessor::setStateInformation (const void*, int) {}

//==============================================================================
// Settings file

void KOLVEXAudioProcessor::loadSettings() {}
void KOLVEXAudioProcessor::saveSettings() {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KOLVEXAudioProcessor();
}
