#include "PluginProcessor.h"

#include "model/NumberText.h"
#include "model/Presets.h"

#include <ctime>
#include <string_view>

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

    settings.setStorageParameters (settingsOptions());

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

void KOLVEXAudioProcessor::parameterChanged (const juce::String&, float) {}

void KOLVEXAudioProcessor::parameterValueChanged (int, float)
{
    paramChanged = true;
}

void KOLVEXAudioProcessor::setUIMode (UIMode) {}
void KOLVEXAudioProcessor::toggleShowKnobs() {}
void KOLVEXAudioProcessor::onTensionChange() {}

int KOLVEXAudioProcessor::getCurrentGrid()
{
    return GRID_SIZES[(size_t) juce::jlimit (0, (int) GRID_SIZES.size() - 1, (int) p.grid->load())];
}

void KOLVEXAudioProcessor::createUndoPointFromSnapshot (std::vector<PPoint>) {}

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

namespace
{
const juce::Identifier stateType { "PluginState" };
constexpr const char* stateVersion = KOLVEX_VERSION_STRING;

// The text of a number stored in an attribute or a settings value, read in the
// point-text number forms; false when it holds no such number.
template <typename T>
bool readNumber (const juce::String& text, T& value)
{
    const auto utf8 = text.toStdString();
    const char* pos = utf8.data();
    return NumberText::read (pos, pos + utf8.size(), value);
}

int readInt (const juce::XmlElement& xml, const char* name, int fallback)
{
    int value = fallback;
    return xml.hasAttribute (name) && readNumber (xml.getStringAttribute (name), value) ? value : fallback;
}

// True for a non-zero integer, "true" or "yes", as juce::var reads a bool.
bool readBool (const juce::XmlElement& xml, const char* name)
{
    const auto text = xml.getStringAttribute (name).trim();
    return readInt (xml, name, 0) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
}

// JUCE's XML parser recurses once per nested element, so a document from outside
// nested some ten thousand levels deep would overflow the stack. Every document
// this plug-in writes nests three levels; one past maxXmlDepth is turned away
// before parsing. Counts start tags outside comments, CDATA, processing
// instructions and quoted attribute values, as the parser reads them.
constexpr int maxXmlDepth = 64;

bool nestsTooDeep (const char* text, size_t size)
{
    const std::string_view xml (text, size);
    const auto skipPast = [&xml] (size_t from, std::string_view end)
    {
        const auto found = xml.find (end, from);
        return found == std::string_view::npos ? xml.size() : found + end.size();
    };

    int depth = 0;

    for (size_t i = xml.find ('<'); i < xml.size(); i = xml.find ('<', i))
    {
        const auto rest = xml.substr (i);

        if (rest.rfind ("<!--", 0) == 0)          i = skipPast (i + 4, "-->");
        else if (rest.rfind ("<![CDATA[", 0) == 0) i = skipPast (i + 9, "]]>");
        else if (rest.rfind ("<?", 0) == 0)        i = skipPast (i + 2, "?>");
        else if (rest.rfind ("<!", 0) == 0)        i = skipPast (i + 2, ">");
        else if (rest.rfind ("</", 0) == 0)
        {
            depth = std::max (0, depth - 1);
            i = skipPast (i + 2, ">");
        }
        else
        {
            char quote = 0;
            size_t end = i + 1;

            for (; end < xml.size() && (quote != 0 || xml[end] != '>'); ++end)
                if (quote != 0 ? xml[end] == quote : (xml[end] == '"' || xml[end] == '\''))
                    quote = quote != 0 ? 0 : xml[end];

            if (xml[end - 1] != '/' && ++depth > maxXmlDepth)
                return true;

            i = end + 1;
        }
    }

    return false;
}

// Restored options index tables (paint patterns, menus) or name channels, so a
// value outside its range reads as the in-range value that behaves the same.
int inRangeOr (int value, int lo, int hi, int outside)
{
    return value >= lo && value <= hi ? value : outside;
}

// Cell text: the eleven fields of every cell separated by blanks, one cell a line.
std::string toCellText (const std::vector<Cell>& cells)
{
    std::string text;

    for (const auto& c : cells)
    {
        for (int field : { c.shape, c.shape2, c.paintTool, (int) c.invertX })
            NumberText::append (text, field);

        for (double field : { c.minX, c.maxX, c.minY, c.maxY, c.tensionAtk, c.tensionRel, c.skew })
            NumberText::append (text, field);

        text.back() = '\n';
    }

    return text;
}

// A restored cell kept within what the sequencer builds from: an unknown shape
// builds like Flat anyway, and the numbers are held to their ranges (x may sit
// up to one cycle outside 0..1 after a rotation).
Cell withinRanges (Cell c, int numPaintPatterns)
{
    if (c.shape < (int) CellShape::Empty || c.shape > (int) CellShape::PaintPattern)
        c.shape = (int) CellShape::Flat;

    c.paintTool = juce::jlimit (0, numPaintPatterns - 1, c.paintTool);
    c.minX = juce::jlimit (-1.0, 2.0, c.minX);
    c.maxX = juce::jlimit (-1.0, 2.0, c.maxX);
    c.minY = juce::jlimit (0.0, 1.0, c.minY);
    c.maxY = juce::jlimit (0.0, 1.0, c.maxY);
    c.tensionAtk = juce::jlimit (-1.0, 1.0, c.tensionAtk);
    c.tensionRel = juce::jlimit (-1.0, 1.0, c.tensionRel);
    c.skew = juce::jlimit (-1.0, 1.0, c.skew);
    return c;
}

// Reads complete cells in order and stops silently at the first value that does not read.
std::vector<Cell> parseCellText (const std::string& text, int numPaintPatterns)
{
    std::vector<Cell> cells;
    const char* pos = text.data();
    const char* end = pos + text.size();

    for (;;)
    {
        Cell c;
        int invertX = 0;

        const bool complete = NumberText::read (pos, end, c.shape) && NumberText::read (pos, end, c.shape2)
                           && NumberText::read (pos, end, c.paintTool) && NumberText::read (pos, end, invertX)
                           && NumberText::read (pos, end, c.minX) && NumberText::read (pos, end, c.maxX)
                           && NumberText::read (pos, end, c.minY) && NumberText::read (pos, end, c.maxY)
                           && NumberText::read (pos, end, c.tensionAtk) && NumberText::read (pos, end, c.tensionRel)
                           && NumberText::read (pos, end, c.skew);
        if (! complete)
            return cells;

        c.invertX = invertX != 0;
        cells.push_back (withinRanges (c, numPaintPatterns));
    }
}
} // namespace

void KOLVEXAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateType);

    if (auto parameters = params.copyState().createXml())
        xml.addChildElement (parameters.release());

    xml.setAttribute ("version", stateVersion);
    xml.setAttribute ("currentProgram", currentProgram);
    xml.setAttribute ("alwaysPlaying", (int) alwaysPlaying);
    xml.setAttribute ("dualSmooth", (int) dualSmooth);
    xml.setAttribute ("dualTension", (int) dualTension);
    xml.setAttribute ("triggerChn", triggerChn);
    xml.setAttribute ("useMonitor", (int) useMonitor);
    xml.setAttribute ("useSidechain", (int) useSidechain);
    xml.setAttribute ("outputCC", outputCC);
    xml.setAttribute ("outputCCChan", outputCCChan);
    xml.setAttribute ("outputCV", (int) outputCV);
    xml.setAttribute ("outputATMIDI", outputATMIDI);
    xml.setAttribute ("bipolarCC", (int) bipolarCC);
    xml.setAttribute ("paintTool", paintTool);
    xml.setAttribute ("paintPage", paintPage);
    xml.setAttribute ("pointMode", pointMode);
    xml.setAttribute ("anoise", antiNoise);
    xml.setAttribute ("audioIgnoreHitsWhilePlaying", (int) audioIgnoreHitsWhilePlaying);
    xml.setAttribute ("linkSeqToGrid", linkSeqToGrid);
    xml.setAttribute ("currpattern", pattern->index + 1);
    xml.setAttribute ("midiTriggerChn", midiTriggerChn);

    // The user's own points, never the ones an open sequencer built into a pattern.
    for (int i = 0; i < (int) patterns.size(); ++i)
    {
        const auto points = sequencer->isOpen && sequencer->patternIdx == i ? sequencer->backup
                                                                            : patterns[(size_t) i]->getPoints();
        xml.setAttribute ("pattern" + juce::String (i), juce::String (Pattern::toText (points)));
    }

    xml.setAttribute ("seqcells", juce::String (toCellText (sequencer->cells)));

    copyXmlToBinary (xml, destData);
}

void KOLVEXAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    sequencer->close();

    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto textSize = std::min ((juce::int64) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4),
                                    (juce::int64) sizeInBytes - 8);
    if (nestsTooDeep (static_cast<const char*> (data) + 8, (size_t) std::max ((juce::int64) 0, textSize)))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // A document without a parameter tree is no state of this plug-in: it changes nothing.
    const auto* parameters = xml->getChildByName (params.state.getType());
    if (parameters == nullptr)
        return;

    params.replaceState (restoredParameterTree (*parameters));

    if (xml->hasAttribute ("version"))
    {
        restoreOptions (*xml);

        for (int i = 0; i < (int) patterns.size(); ++i)
            restorePattern (*patterns[(size_t) i], xml->getStringAttribute ("pattern" + juce::String (i)));

        if (xml->hasAttribute ("seqcells"))
            sequencer->cells = parseCellText (xml->getStringAttribute ("seqcells").toStdString(), (int) paintPatterns.size());

        // "currpattern" outside 1..12 is ignored: the restored "pattern" parameter names the pattern.
        const int fromParameter = (int) getParam ("pattern");
        const int number = inRangeOr (readInt (*xml, "currpattern", fromParameter), 1, (int) patterns.size(), fromParameter);
        queuePattern (number);

        auto* parameter = params.getParameter ("pattern");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) number));
    }

    antiNoiseSamples = antiNoiseLength (antiNoise, getSampleRate());
    setUIMode (UIMode::Normal);
}

// The parameter tree to restore: every parameter of this processor once, in the
// stored order, with the stored value where one reads as a finite number and
// the current value otherwise. So a damaged tree can set no parameter to NaN,
// and a parameter missing from it keeps its value in the next saved state too.
juce::ValueTree KOLVEXAudioProcessor::restoredParameterTree (const juce::XmlElement& stored)
{
    juce::ValueTree tree (params.state.getType());

    const auto addParameter = [&] (const juce::String& id, const juce::String& storedValue)
    {
        if (tree.getChildWithProperty ("id", id).isValid())
            return;

        double value = getParam (id);
        readNumber (storedValue, value);

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    };

    for (const auto* child : stored.getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");

        if (params.getParameter (id) != nullptr && child->hasAttribute ("value"))
            addParameter (id, child->getStringAttribute ("value"));
    }

    for (const auto* parameter : getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            addParameter (withId->paramID, {});

    return tree;
}

void KOLVEXAudioProcessor::restoreOptions (const juce::XmlElement& xml)
{
    currentProgram = inRangeOr (readInt (xml, "currentProgram", 0), -1, getNumPrograms() - 1, -1);
    alwaysPlaying = readBool (xml, "alwaysPlaying");
    dualSmooth = readBool (xml, "dualSmooth");
    dualTension = readBool (xml, "dualTension");
    triggerChn = inRangeOr (readInt (xml, "triggerChn", 0), -1, 16, -1);   // -1 (off) matches no channel either
    useMonitor = readBool (xml, "useMonitor");
    useSidechain = readBool (xml, "useSidechain");
    outputCC = inRangeOr (readInt (xml, "outputCC", 0), 0, 128, 0);
    outputCCChan = juce::jlimit (0, 15, readInt (xml, "outputCCChan", 0));
    outputCV = readBool (xml, "outputCV");
    outputATMIDI = inRangeOr (readInt (xml, "outputATMIDI", 0), 0, 128, 0);
    bipolarCC = readBool (xml, "bipolarCC");
    paintTool = juce::jlimit (0, (int) paintPatterns.size() - 1, readInt (xml, "paintTool", 0));
    paintPage = juce::jlimit (0, numPaintPages - 1, readInt (xml, "paintPage", 0));
    pointMode = inRangeOr (readInt (xml, "pointMode", Hold), Hold, SmoothStairs, Hold);
    // Any mode beyond the known ones has always faded like High.
    antiNoise = inRangeOr (readInt (xml, "anoise", antiNoise), (int) AntiNoiseMode::Off, (int) AntiNoiseMode::Linear,
                           (int) AntiNoiseMode::High);
    audioIgnoreHitsWhilePlaying = readBool (xml, "audioIgnoreHitsWhilePlaying");
    linkSeqToGrid = xml.hasAttribute ("linkSeqToGrid") ? (int) readBool (xml, "linkSeqToGrid") : 1;
    midiTriggerChn = inRangeOr (readInt (xml, "midiTriggerChn", 0), -1, 16, -1);
}

// Replaces a pattern's points by those of a point text, with the current tensions.
void KOLVEXAudioProcessor::restorePattern (Pattern& target, const juce::String& text)
{
    target.loadText (text.toStdString());
    target.tension = getParam ("tension");
    target.tensionAtk = getParam ("tensionatk");
    target.tensionRel = getParam ("tensionrel");
    target.dualTension = dualTension;
    target.buildSegments();
}

//==============================================================================
// Settings file

// JUCE keeps a user's settings in ~/.<name> on Linux; they belong in the XDG
// config folder: $XDG_CONFIG_HOME when it holds an absolute path, else ~/.config.
juce::PropertiesFile::Options KOLVEXAudioProcessor::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "KOL-VEX";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;

   #if JUCE_LINUX || JUCE_BSD
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = xdg.startsWithChar ('/') ? juce::File (xdg) : juce::File ("~/.config");
    options.folderName = base.getChildFile (options.applicationName).getFullPathName();
   #endif

    return options;
}

// Closing first makes getUserSettings() read the file from disk again, so every
// load sees what any instance saved last. A file that the XML parser could not
// survive is set aside under another name, whole, and the defaults apply.
juce::PropertiesFile* KOLVEXAudioProcessor::openSettings()
{
    settings.closeFiles();

    const auto file = settings.getStorageParameters().getDefaultFile();
    juce::MemoryBlock content;

    if (file.loadFileAsData (content) && nestsTooDeep (static_cast<const char*> (content.getData()), content.getSize()))
        file.moveFileTo (file.getSiblingFile (file.getFileName() + ".unreadable"));

    return settings.getUserSettings();
}

void KOLVEXAudioProcessor::loadSettings()
{
    auto* file = openSettings();
    if (file == nullptr)
        return;

    // The file is the user's to edit: values that do not read give the defaults,
    // and the window's scale and size are held to what it can show.
    const auto setting = [file] (const char* key, auto fallback)
    {
        auto value = fallback;
        return readNumber (file->getValue (key), value) ? value : fallback;
    };

    scale = (float) juce::jlimit (minScale, maxScale, setting ("scale", 1.0));
    width = juce::jlimit (minWindowSize, maxWindowSize, setting ("width", 640));
    height = juce::jlimit (minWindowSize, maxWindowSize, setting ("height", 640));

    for (int i = 0; i < (int) paintPatterns.size(); ++i)
    {
        const auto text = file->getValue ("paintpat" + juce::String (i));

        if (text.isNotEmpty())
            restorePattern (*paintPatterns[(size_t) i], text);
    }
}

void KOLVEXAudioProcessor::saveSettings()
{
    if (auto* file = openSettings())
    {
        file->setValue ("scale", (double) scale);
        file->setValue ("width", width);
        file->setValue ("height", height);

        for (int i = 0; i < (int) paintPatterns.size(); ++i)
            file->setValue ("paintpat" + juce::String (i), juce::String (Pattern::toText (paintPatterns[(size_t) i]->getPoints())));
    }

    // JUCE writes a temporary file beside the old one and renames it over it.
    settings.saveIfNeeded();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KOLVEXAudioProcessor();
}
