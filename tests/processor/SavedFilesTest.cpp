/*
 * Loads a stored plug-in state and a stored settings file and checks that every value in them
 * reads back as tabulated here, then that writing them out gives back the stored bytes. The tables
 * of expected values (richParameters, richOptions, richPatterns, richCellText and richPaintText)
 * mirror the fixtures. storedOptions maps each option's attribute name to a getter, so each row of
 * richOptions is checked against the processor by name. The SavedFiles fixture deletes the KOL-VEX
 * settings folder under XDG_CONFIG_HOME before and after each test, so each test starts with no
 * settings file there.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "StateTestSupport.h"
#include "StateText.h"

#include <functional>

// A plug-in state and a settings file written by an earlier build, with a value
// other than a new instance's in every part: they must read back as they were
// written, and be written again to the same bytes.

using namespace statetest;
using namespace StateText;

namespace
{
// The folder the build names through KOLVEX_FIXTURES; every fixture file is looked up in it.
const juce::File fixtures { KOLVEX_FIXTURES };

// Reads a whole fixture file. A missing or unreadable file fails the current test through
// EXPECT_TRUE but still returns whatever was read, so the comparisons that follow fail rather than
// stop the run.
juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (fixtures.getChildFile (name).loadFileAsData (block)) << name;
    return block;
}

// The options, as the state's attributes name them.
const std::pair<const char*, std::function<int (KOLVEXAudioProcessor&)>> storedOptions[] = {
    { "currentProgram", [] (auto& p) { return p.options.currentProgram; } },
    { "alwaysPlaying", [] (auto& p) { return (int) p.options.alwaysPlaying; } },
    { "dualSmooth", [] (auto& p) { return (int) p.options.dualSmooth; } },
    { "dualTension", [] (auto& p) { return (int) p.options.dualTension; } },
    { "triggerChn", [] (auto& p) { return (int) p.options.triggerChn; } },
    { "useMonitor", [] (auto& p) { return (int) p.options.useMonitor; } },
    { "useSidechain", [] (auto& p) { return (int) p.options.useSidechain; } },
    { "outputCC", [] (auto& p) { return (int) p.options.outputCC; } },
    { "outputCCChan", [] (auto& p) { return (int) p.options.outputCCChan; } },
    { "outputCV", [] (auto& p) { return (int) p.options.outputCV; } },
    { "outputATMIDI", [] (auto& p) { return (int) p.options.outputATMIDI; } },
    { "bipolarCC", [] (auto& p) { return (int) p.options.bipolarCC; } },
    { "paintTool", [] (auto& p) { return p.options.paintTool; } },
    { "paintPage", [] (auto& p) { return p.options.paintPage; } },
    { "pointMode", [] (auto& p) { return p.options.pointMode; } },
    { "anoise", [] (auto& p) { return (int) p.options.antiNoise; } },
    { "audioIgnoreHitsWhilePlaying", [] (auto& p) { return (int) p.options.audioIgnoreHitsWhilePlaying; } },
    { "linkSeqToGrid", [] (auto& p) { return (int) p.options.linkSeqToGrid; } },
    { "midiTriggerChn", [] (auto& p) { return (int) p.options.midiTriggerChn; } },
};

// The value the state fixture stores for each option. Every name must also appear in
// storedOptions, or StateReadsBackEveryValue stops at its ASSERT_NE for that attribute.
const std::pair<const char*, int> richOptions[] = {
    { "currentProgram", 20 },
    { "alwaysPlaying", 1 },
    { "dualSmooth", 0 },
    { "dualTension", 1 },
    { "triggerChn", 5 },
    { "useMonitor", 1 },
    { "useSidechain", 1 },
    { "outputCC", 33 },
    { "outputCCChan", 7 },
    { "outputCV", 1 },
    { "outputATMIDI", 49 },
    { "bipolarCC", 1 },
    { "paintTool", 19 },
    { "paintPage", 3 },
    { "pointMode", 4 },
    { "anoise", 3 },
    { "audioIgnoreHitsWhilePlaying", 1 },
    { "linkSeqToGrid", 0 },
    { "midiTriggerChn", 16 },
};

// Every parameter away from its default.
const std::pair<const char*, float> richParameters[] = {
    { ParamId::pattern, 4.0f },   { ParamId::mix, 0.25f },         { ParamId::patsync, 3.0f },     { ParamId::trigger, 1.0f },
    { ParamId::sync, 9.0f },      { ParamId::rate, 3.5f },         { ParamId::phase, 0.125f },     { ParamId::min, 0.1f },
    { ParamId::max, 0.8f },       { ParamId::smooth, 0.3f },       { ParamId::attack, 0.2f },      { ParamId::release, 0.4f },
    { ParamId::tension, 0.5f },   { ParamId::tensionatk, -0.25f }, { ParamId::tensionrel, 0.75f }, { ParamId::snap, 1.0f },
    { ParamId::grid, 6.0f },      { ParamId::anoise, 1.0f },       { ParamId::seqstep, 7.0f },     { ParamId::algo, 1.0f },
    { ParamId::threshold, 0.3f }, { ParamId::sense, 0.7f },        { ParamId::lowcut, 150.0f },    { ParamId::highcut, 8000.0f },
    { ParamId::offset, -0.5f },
};

// The user's own points of each pattern; the first was open in the sequencer when the state was written.
const char* const richPatterns[] = {
    "0 0.2 0.3 1 0.5 0.8 -0.4 2 1 0.2 0 1 ",
    "0 0 0 0 0.5 0.75 0 2 0.5 0.25 0.1 0 1 0 0 0 ",
    "",
    "0 1 0 3 0.333333 0 0.5 4 1 1 0 7 ",
    "0 0.5 0 5 ",
    "0.125 0.125 -1 6 0.875 0.875 1 6 ",
    "0 0.0625 0 2 0.5 0.9375 0 2 ",
    "0 0 0 0 1e-05 1 0 1 1 0 0 0 ",
    "0 0.9 0 2 0.1 0.1 0 2 0.2 0.9 0 2 ",
    "0 0.0625 0 6 1 0.9375 -0.5 6 ",
    "0 0.25 0 0 0.75 0.75 0 1 ",
    "0.25 0.5 0.2 3 0.75 0.5 -0.2 4 ",
};

// The sequencer's cells as toCellText writes them, one cell per line, in the order they are
// stored.
const char* const richCellText = "7 7 0 0 0 0.0625 0 1 0 0 0\n"
                                 "8 8 5 1 0.25 0.3125 0.125 0.875 0.5 -0.25 0.3\n"
                                 "2 2 0 0 0.5 0.75 0.2 0.6 0 0 0\n";

// The settings: a window scale and size, and a shape of every paint pattern.
constexpr float richScale = 1.25f;
// The window size expected after loading the settings fixture, checked together with richScale.
constexpr int richWidth = 1280, richHeight = 720;

// Expected text of paint pattern `index`. The level y grows with the index: index 3 gives y = 0.1,
// so the second point sits at 0.9. The first and last point types cycle through eight values,
// offset by 3 from each other; index 6 gives types 6 and 1.
std::string richPaintText (int index)
{
    const double y = (index + 1) / 40.0;
    return Pattern::toText ({ { 0, 0.0, y, 0.0, index % 8 },
                              { 0, 0.5, 1.0 - y, 0.25, Curve },
                              { 0, 0.5, y, 0.0, Hold },
                              { 0, 1.0, 0.5, -0.125, (index + 3) % 8 } });
}

// A pattern's current points in the same text form as richPatterns and richPaintText, so whole
// patterns compare as strings.
std::string textOf (const Pattern& pattern)
{
    return Pattern::toText (pattern.getPoints());
}

// Gives each test a clean settings location that no earlier test or run has written to.
struct SavedFiles : testing::Test
{
    // The folder the settings test writes into, under XDG_CONFIG_HOME.
    juce::File settingsFolder =
        juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("KOL-VEX");
    juce::File settingsFile = settingsFolder.getChildFile ("KOL-VEX.settings");

    // Removing the folder both before and after a test keeps a settings file from one test, or
    // from an aborted run, out of the next one.
    void SetUp() override { settingsFolder.deleteRecursively(); }
    void TearDown() override { settingsFolder.deleteRecursively(); }
};
} // namespace

TEST_F (SavedFiles, StateReadsBackEveryValue)
{
    // The same bytes feed both the XML check and the load, so a fixture that does not parse stops
    // the test before any value is compared.
    const auto stored = fixture ("rich-state.bin");
    const auto xml = xmlOf (stored);
    ASSERT_NE (xml, nullptr);

    KOLVEXAudioProcessor processor;
    load (processor, stored);

    for (const auto& [id, value] : richParameters)
    {
        auto* parameter = processor.params.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // The written value is passed through the normalised range and back, so a value the
        // parameter's range rounds or snaps is compared as the parameter can actually hold it.
        const float expected = parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
        EXPECT_EQ (processor.getParam (id), expected) << id;
        // Each stored value must also differ from the parameter's default; otherwise a state that
        // was never read would pass the check above.
        EXPECT_NE (parameter->getValue(), parameter->getDefaultValue()) << id;
    }

    for (const auto& [attribute, value] : richOptions)
    {
        // Finds the getter for this attribute by comparing names, since the two tables are matched
        // by name rather than by position.
        const auto read = std::find_if (std::begin (storedOptions), std::end (storedOptions),
                                        [a = std::string (attribute)] (const auto& o) { return a == o.first; });
        ASSERT_NE (read, std::end (storedOptions)) << attribute;
        EXPECT_EQ (read->second (processor), value) << attribute;
    }

    // Pattern 2 is expected to read back empty, so a pattern the user cleared must stay cleared
    // rather than be refilled.
    for (size_t i = 0; i < processor.patterns.size(); ++i)
        EXPECT_EQ (textOf (*processor.patterns[i]), richPatterns[i]) << "pattern " << i;

    EXPECT_EQ (toCellText (processor.sequencer->cells), richCellText);
    // The first pattern was open in the sequencer when the state was written, yet after loading
    // the sequencer is closed, and pattern 0 holds its own points as listed in richPatterns.
    EXPECT_FALSE (processor.sequencer->isOpen);
    // The chosen pattern is 4, the same number the pattern parameter is given in richParameters.
    EXPECT_EQ (processor.patterns.chosenPattern(), 4);
}

TEST_F (SavedFiles, StateIsWrittenAgainToTheSameBytes)
{
    const auto stored = fixture ("rich-state.bin");

    KOLVEXAudioProcessor processor;
    load (processor, stored);

    // Writing back the state just loaded must reproduce every byte. On failure the written state
    // is printed as text, to show where it differs.
    EXPECT_EQ (stateOf (processor), stored) << stateOf (processor).toString();
}

TEST_F (SavedFiles, SettingsReadBackAndAreWrittenAgainToTheSameBytes)
{
    const auto stored = fixture ("rich.settings");
    // SetUp removed the folder, so it must exist again before the fixture can be copied into it.
    settingsFolder.createDirectory();
    ASSERT_TRUE (settingsFile.replaceWithData (stored.getData(), stored.getSize()));

    // The processor is constructed only after the file is in place, so the window and paint values
    // checked below come from that file.
    KOLVEXAudioProcessor processor;
    EXPECT_EQ (processor.windowState.scale(), richScale);
    EXPECT_EQ (processor.windowState.width(), richWidth);
    EXPECT_EQ (processor.windowState.height(), richHeight);

    for (int i = 0; i < (int) processor.patterns.paintPatterns.size(); ++i)
        EXPECT_EQ (textOf (*processor.patterns.paintPatterns[(size_t) i]), richPaintText (i)) << "paint pattern " << i;

    // written anew, not left as it was read
    ASSERT_TRUE (settingsFile.deleteFile());
    // Writes the settings from what the processor holds now, into a file that no longer exists.
    processor.saveSettings();

    juce::MemoryBlock written;
    ASSERT_TRUE (settingsFile.loadFileAsData (written));
    // Byte equality shows that the settings the processor read are written back unchanged, field
    // by field and in the same order.
    EXPECT_EQ (written, stored) << written.toString();
}
