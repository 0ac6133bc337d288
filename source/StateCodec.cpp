#include "StateCodec.h"
#include "PluginProcessor.h"
#include "StateText.h"

using namespace StateText;

namespace
{
const juce::Identifier stateType { "PluginState" };
constexpr const char* stateVersion = KOLVEX_VERSION_STRING;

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

// Restored options index tables (paint patterns, menus) or name channels, so a
// value outside its range reads as the in-range value that behaves the same.
int inRangeOr (int value, int lo, int hi, int outside)
{
    return value >= lo && value <= hi ? value : outside;
}
} // namespace

StateCodec::StateCodec (KOLVEXAudioProcessor& owner) : processor (owner)
{
    settings.setStorageParameters (settingsOptions());
}

void StateCodec::write (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateType);

    if (auto parameters = processor.params.copyState().createXml())
        xml.addChildElement (parameters.release());

    xml.setAttribute ("version", stateVersion);
    xml.setAttribute ("currentProgram", processor.options.currentProgram);
    xml.setAttribute ("alwaysPlaying", (int) processor.options.alwaysPlaying);
    xml.setAttribute ("dualSmooth", (int) processor.options.dualSmooth);
    xml.setAttribute ("dualTension", (int) processor.options.dualTension);
    xml.setAttribute ("triggerChn", processor.options.triggerChn);
    xml.setAttribute ("useMonitor", (int) processor.options.useMonitor);
    xml.setAttribute ("useSidechain", (int) processor.options.useSidechain);
    xml.setAttribute ("outputCC", processor.options.outputCC);
    xml.setAttribute ("outputCCChan", processor.options.outputCCChan);
    xml.setAttribute ("outputCV", (int) processor.options.outputCV);
    xml.setAttribute ("outputATMIDI", processor.options.outputATMIDI);
    xml.setAttribute ("bipolarCC", (int) processor.options.bipolarCC);
    xml.setAttribute ("paintTool", processor.options.paintTool);
    xml.setAttribute ("paintPage", processor.options.paintPage);
    xml.setAttribute ("pointMode", processor.options.pointMode);
    xml.setAttribute ("anoise", processor.options.antiNoise);
    xml.setAttribute ("audioIgnoreHitsWhilePlaying", (int) processor.options.audioIgnoreHitsWhilePlaying);
    xml.setAttribute ("linkSeqToGrid", processor.options.linkSeqToGrid);
    xml.setAttribute ("currpattern", processor.patterns.chosenPattern());
    xml.setAttribute ("midiTriggerChn", processor.options.midiTriggerChn);

    // The user's own points, never the ones an open sequencer built into a pattern.
    for (int i = 0; i < (int) processor.patterns.size(); ++i)
    {
        std::vector<PPoint> points;

        if (! processor.sequencer->copyOwnPoints (i, points))
            points = processor.patterns[(size_t) i]->getPoints();
        xml.setAttribute ("pattern" + juce::String (i), juce::String (Pattern::toText (points)));
    }

    xml.setAttribute ("seqcells", juce::String (toCellText (processor.sequencer->cells)));

    juce::AudioProcessor::copyXmlToBinary (xml, destData);
}

void StateCodec::read (const void* data, int sizeInBytes)
{
    processor.sequencer->close();

    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto textSize = std::min ((juce::int64) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4),
                                    (juce::int64) sizeInBytes - 8);
    if (! isSafeToParse (static_cast<const char*> (data) + 8, (size_t) std::max ((juce::int64) 0, textSize)))
        return;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // A document without a parameter tree is no state of this plug-in: it changes nothing.
    const auto* parameters = xml->getChildByName (processor.params.state.getType());
    if (parameters == nullptr)
        return;

    const auto restored = restoredParameterTree (*parameters);
    processor.params.replaceState (restored);
    holdParametersTo (restored);

    if (xml->hasAttribute ("version"))
    {
        restoreOptions (*xml);

        for (int i = 0; i < (int) processor.patterns.size(); ++i)
            restorePattern (*processor.patterns[(size_t) i], xml->getStringAttribute ("pattern" + juce::String (i)));

        if (xml->hasAttribute ("seqcells"))
            processor.sequencer->cells =
                parseCellText (xml->getStringAttribute ("seqcells").toStdString(), (int) processor.patterns.paintPatterns.size());

        // "currpattern" outside 1..12 is ignored: the restored "pattern" parameter names the pattern.
        const int fromParameter = (int) processor.getParam (ParamId::pattern);
        const int number =
            inRangeOr (readInt (*xml, "currpattern", fromParameter), 1, (int) processor.patterns.size(), fromParameter);
        processor.queuePattern (number);

        auto* parameter = processor.params.getParameter (ParamId::pattern);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) number));
    }

    processor.options.setSampleRate (processor.getSampleRate());
    processor.setUIMode (UIMode::Normal);
}

// The parameter tree to restore: every parameter of this processor once, in the
// stored order, with the stored value where one reads as a finite number and
// the current value otherwise. So a damaged tree can set no parameter to NaN,
// and a parameter missing from it keeps its value in the next saved state too.
juce::ValueTree StateCodec::restoredParameterTree (const juce::XmlElement& stored)
{
    juce::ValueTree tree (processor.params.state.getType());

    const auto addParameter = [&] (const juce::String& id, const juce::String& storedValue)
    {
        if (tree.getChildWithProperty ("id", id).isValid())
            return;

        double value = processor.getParam (id);
        readNumber (storedValue, value);

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    };

    for (const auto* child : stored.getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");

        if (processor.params.getParameter (id) != nullptr && child->hasAttribute ("value"))
            addParameter (id, child->getStringAttribute ("value"));
    }

    for (const auto* parameter : processor.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            addParameter (withId->paramID, {});

    return tree;
}

// The parameter tree leaves a parameter alone when the restored value equals its
// current one after snapping, but a bool keeps the raw value a host gave it (0.48
// reads as off, and a host reads back 0.48). Each parameter is set to exactly its
// restored value, so a host reads back what the state holds.
void StateCodec::holdParametersTo (const juce::ValueTree& tree)
{
    for (const auto& child : tree)
    {
        auto* parameter = processor.params.getParameter (child.getProperty ("id").toString());
        const float value = parameter->convertTo0to1 ((float) child.getProperty ("value"));

        if (parameter->getValue() != value)
            parameter->setValueNotifyingHost (value);
    }
}

void StateCodec::restoreOptions (const juce::XmlElement& xml)
{
    processor.options.currentProgram = inRangeOr (readInt (xml, "currentProgram", 0), -1, processor.getNumPrograms() - 1, -1);
    processor.options.alwaysPlaying = readBool (xml, "alwaysPlaying");
    processor.options.dualSmooth = readBool (xml, "dualSmooth");
    processor.options.dualTension = readBool (xml, "dualTension");
    processor.options.triggerChn = inRangeOr (readInt (xml, "triggerChn", 0), -1, 16, -1); // -1 (off) matches no channel either
    processor.options.useMonitor = readBool (xml, "useMonitor");
    processor.options.useSidechain = readBool (xml, "useSidechain");
    processor.options.outputCC = inRangeOr (readInt (xml, "outputCC", 0), 0, 128, 0);
    processor.options.outputCCChan = juce::jlimit (0, 15, readInt (xml, "outputCCChan", 0));
    processor.options.outputCV = readBool (xml, "outputCV");
    processor.options.outputATMIDI = inRangeOr (readInt (xml, "outputATMIDI", 0), 0, 128, 0);
    processor.options.bipolarCC = readBool (xml, "bipolarCC");
    processor.options.paintTool =
        juce::jlimit (0, (int) processor.patterns.paintPatterns.size() - 1, readInt (xml, "paintTool", 0));
    processor.options.paintPage = juce::jlimit (0, processor.options.numPaintPages - 1, readInt (xml, "paintPage", 0));
    processor.options.pointMode = inRangeOr (readInt (xml, "pointMode", Hold), Hold, SmoothStairs, Hold);
    // Any mode beyond the known ones has always faded like High.
    processor.options.antiNoise = inRangeOr (readInt (xml, "anoise", processor.options.antiNoise), (int) AntiNoiseMode::Off,
                                             (int) AntiNoiseMode::Linear, (int) AntiNoiseMode::High);
    processor.options.audioIgnoreHitsWhilePlaying = readBool (xml, "audioIgnoreHitsWhilePlaying");
    processor.options.linkSeqToGrid = xml.hasAttribute ("linkSeqToGrid") ? (int) readBool (xml, "linkSeqToGrid") : 1;
    processor.options.midiTriggerChn = inRangeOr (readInt (xml, "midiTriggerChn", 0), -1, 16, -1);
}

// Replaces a pattern's points by those of a stored point text, with the current tensions.
void StateCodec::restorePattern (Pattern& target, const juce::String& text)
{
    processor.handTensionsTo (target);
    target.loadStoredText (text.toStdString());
}

//==============================================================================
// Settings file

// JUCE keeps a user's settings in ~/.<name> on Linux; they belong in the XDG
// config folder: $XDG_CONFIG_HOME when it holds an absolute path, else ~/.config.
juce::PropertiesFile::Options StateCodec::settingsOptions()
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
// load sees what any instance saved last. A file that JUCE's XML parser cannot
// read safely is set aside under another name, whole, and the defaults apply.
juce::PropertiesFile* StateCodec::openSettings()
{
    settings.closeFiles();

    const auto file = settings.getStorageParameters().getDefaultFile();
    juce::MemoryBlock content;

    if (file.loadFileAsData (content) && ! isSafeToParse (static_cast<const char*> (content.getData()), content.getSize()))
        file.moveFileTo (file.getSiblingFile (file.getFileName() + ".unreadable"));

    return settings.getUserSettings();
}

void StateCodec::loadSettings()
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

    auto& window = processor.windowState;
    const auto size = [&setting] (const char* key)
    { return juce::jlimit (WindowState::minSize, WindowState::maxSize, setting (key, 640)); };
    window.setScale ((float) juce::jlimit (WindowState::minScale, WindowState::maxScale, setting ("scale", 1.0)));
    window.setSize (size ("width"), size ("height"));

    for (int i = 0; i < (int) processor.patterns.paintPatterns.size(); ++i)
    {
        const auto text = file->getValue ("paintpat" + juce::String (i));

        if (text.isNotEmpty())
            restorePattern (*processor.patterns.paintPatterns[(size_t) i], text);
    }
}

void StateCodec::saveSettings()
{
    if (auto* file = openSettings())
    {
        file->setValue ("scale", (double) processor.windowState.scale());
        file->setValue ("width", processor.windowState.width());
        file->setValue ("height", processor.windowState.height());

        for (int i = 0; i < (int) processor.patterns.paintPatterns.size(); ++i)
            file->setValue ("paintpat" + juce::String (i),
                            juce::String (Pattern::toText (processor.patterns.paintPatterns[(size_t) i]->getPoints())));
    }

    // JUCE writes a temporary file beside the old one and renames it over it.
    settings.saveIfNeeded();
}
