/*
 * Checks the processor's plugin state: the block stateOf produces (an eight-byte header of magic
 * and length, one line of XML, then a zero byte), the PluginState attributes and PARAMETERS tree
 * inside it, and what restoring a block does. The Rich fixture fills a source through makeRich,
 * and load and stateOf move blocks between instances. xmlText, lengthField and wrap take a block
 * apart or build one around any text. The tests fix the order and text of the written attributes,
 * the round trip, and the fallbacks for missing, damaged and out-of-range values. They also check
 * that a bad block leaves an instance as it was.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "StateTestSupport.h"

#include <functional>

using namespace statetest;

namespace
{
// The XML declaration ending in a space rather than a line break, since the block keeps its XML on
// one line.
constexpr const char* header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

std::string xmlText (const juce::MemoryBlock& block)
{
    // Skips the eight header bytes and drops the trailing zero byte, 9 bytes in all, so the block
    // must be longer than 9 bytes.
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

juce::uint32 lengthField (const juce::MemoryBlock& block)
{
    // The four bytes after the magic, read little-endian as the length of the text.
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
}

// A block with the header and zero byte of the state around the given XML text.
juce::MemoryBlock wrap (const std::string& text)
{
    // MemoryOutputStream writes ints little-endian, which lengthField reads back. The length
    // counts only the text, so the block is the text's size plus 9 bytes.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Runs makeRich before each test, so the expected values below are the ones makeRich sets.
struct Rich : testing::Test
{
    KOLVEXAudioProcessor source;
    void SetUp() override { makeRich (source); }
};
} // namespace

TEST_F (Rich, BlockIsMagicLengthSingleLineXmlAndZero)
{
    const auto block = stateOf (source);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());

    // Longer than header and zero byte, so the reads below stay inside the block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // E.g. a 1009-byte block carries 1000 bytes of text.
    EXPECT_EQ (lengthField (block), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlText (block);
    EXPECT_EQ (text.rfind (header, 0), 0u) << text.substr (0, 60);
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos);
    // The root element starts right after the declaration and its space.
    EXPECT_EQ (text.find ("<PluginState "), std::strlen (header));
}

TEST_F (Rich, AttributesInOrderThenTheParameterTree)
{
    const auto xml = xmlOf (stateOf (source));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PluginState");

    // 21 option names in the order they are written, then pattern0..pattern11, then seqcells: 34
    // in all.
    std::vector<std::string> expected {
        "version",       "currentProgram", "alwaysPlaying", "dualSmooth",   "dualTension", "triggerChn",
        "useMonitor",    "useSidechain",   "outputCC",      "outputCCChan", "outputCV",    "outputATMIDI",
        "bipolarCC",     "paintTool",      "paintPage",     "pointMode",    "anoise",      "audioIgnoreHitsWhilePlaying",
        "linkSeqToGrid", "currpattern",    "midiTriggerChn"
    };
    for (int i = 0; i < 12; ++i)
        expected.push_back ("pattern" + std::to_string (i));
    expected.push_back ("seqcells");

    ASSERT_EQ (xml->getNumAttributes(), (int) expected.size());
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        EXPECT_EQ (xml->getAttributeName (i).toStdString(), expected[(size_t) i]) << i;

    ASSERT_EQ (xml->getNumChildElements(), 1);
    const auto* tree = xml->getChildElement (0);
    EXPECT_EQ (tree->getTagName(), "PARAMETERS");
    // 25 parameters, each a child of PARAMETERS with an id and a value.
    EXPECT_EQ (tree->getNumChildElements(), 25);
    EXPECT_EQ (tree->getChildByAttribute ("id", ParamId::mix)->getDoubleAttribute ("value"), 0.5);
}

TEST_F (Rich, OptionsPatternsAndCellsAreWrittenAsText)
{
    const auto xml = xmlOf (stateOf (source));

    // Everything is written as text: booleans as 1 or 0, options as integers, each pattern as four
    // numbers per point, and seqcells as one line of 11 numbers per cell.
    const std::pair<const char*, const char*> written[] = {
        { "version", "1.1.8" },
        { "currentProgram", "7" },
        { "alwaysPlaying", "1" },
        { "dualSmooth", "0" },
        { "dualTension", "1" },
        { "triggerChn", "3" },
        { "outputCC", "12" },
        { "outputCCChan", "4" },
        { "outputATMIDI", "61" },
        { "paintTool", "5" },
        { "paintPage", "2" },
        { "pointMode", "6" },
        { "anoise", "3" },
        { "linkSeqToGrid", "0" },
        { "currpattern", "1" },
        { "midiTriggerChn", "16" },
        { "pattern0", "0 0 0 0 0.25 0.5 -0.3 1 1 0.75 0.206 6 " },
        { "pattern1", "0 0 0 0 0.5 0.75 0 2 0.5 0.25 0.1 0 1 0 0 0 " },
        { "pattern2", "" },
        { "seqcells",
          "7 7 0 0 0 0.0625 0 1 0 0 0\n8 8 5 1 0.25 0.3125 0.125 0.875 0.5 -0.25 0.3\n2 2 0 0 0.5 0.75 0.2 0.6 0 0 0\n" },
    };

    for (const auto& [name, text] : written)
        EXPECT_EQ (xml->getStringAttribute (name), text) << name;
}

TEST_F (Rich, RestoreGivesBackEveryOptionPatternAndCell)
{
    KOLVEXAudioProcessor restored;
    load (restored, stateOf (source));

    EXPECT_EQ (restored.options.currentProgram, 7);
    EXPECT_TRUE (restored.options.alwaysPlaying);
    EXPECT_FALSE (restored.options.dualSmooth);
    EXPECT_TRUE (restored.options.dualTension);
    EXPECT_EQ (restored.options.triggerChn, 3);
    EXPECT_TRUE (restored.options.useMonitor);
    EXPECT_TRUE (restored.options.useSidechain);
    EXPECT_EQ (restored.options.outputCC, 12);
    EXPECT_EQ (restored.options.outputCCChan, 4);
    EXPECT_TRUE (restored.options.outputCV);
    EXPECT_EQ (restored.options.outputATMIDI, 61);
    EXPECT_TRUE (restored.options.bipolarCC);
    EXPECT_EQ (restored.options.paintTool, 5);
    EXPECT_EQ (restored.options.paintPage, 2);
    EXPECT_EQ (restored.options.pointMode, Stairs);
    EXPECT_EQ (restored.options.antiNoise, (int) AntiNoiseMode::Linear);
    EXPECT_TRUE (restored.options.audioIgnoreHitsWhilePlaying);
    EXPECT_EQ (restored.options.linkSeqToGrid, 0);
    EXPECT_EQ (restored.options.midiTriggerChn, 16);
    EXPECT_FLOAT_EQ (restored.getParam (ParamId::mix), 0.5f);
    EXPECT_FLOAT_EQ (restored.getParam (ParamId::lowcut), 200.0f);

    // Every pattern takes the dual-tension option and the tension value restored from the block.
    for (int i = 0; i < 12; ++i)
    {
        auto& pattern = *restored.patterns[(size_t) i];
        EXPECT_TRUE (samePoints (pattern.getPoints(), source.patterns[(size_t) i]->getPoints())) << i;
        EXPECT_TRUE (pattern.dualTension);
        EXPECT_DOUBLE_EQ (pattern.tension.load(), 0.25);
    }
    EXPECT_TRUE (restored.patterns[2]->getPoints().empty());
    EXPECT_EQ (restored.patterns[1]->getPoints()[1].y, 0.75); // the equal-x pair keeps its order

    const auto cells = restored.sequencer->cells;
    const auto expected = richCells();
    ASSERT_EQ (cells.size(), expected.size());
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const auto& c = cells[i];
        const auto& e = expected[i];
        // Compared in tuples, so a failure prints the group that differs.
        EXPECT_EQ (std::tie (c.shape, c.shape2, c.paintTool, c.invertX), std::tie (e.shape, e.shape2, e.paintTool, e.invertX));
        EXPECT_EQ (std::tie (c.minX, c.maxX, c.minY, c.maxY), std::tie (e.minX, e.maxX, e.minY, e.maxY));
        EXPECT_EQ (std::tie (c.tensionAtk, c.tensionRel, c.skew), std::tie (e.tensionAtk, e.tensionRel, e.skew));
    }

    // Restoring again what was restored changes nothing.
    EXPECT_EQ (xmlText (stateOf (restored)), xmlText (stateOf (source)));
}

TEST_F (Rich, OpenSequencerSavesThePatternsOwnPoints)
{
    // Pattern 2 becomes the current one, so opening the sequencer builds its points from the cells
    // and replaces what loadText set.
    source.patterns.pattern = source.patterns[2];
    source.patterns[2]->loadText ("0 0.5 0 0 1 0.5 0 0 ");
    source.sequencer->open();
    ASSERT_NE (Pattern::toText (source.patterns[2]->getPoints()), "0 0.5 0 0 1 0.5 0 0 "); // the built points

    const auto xml = xmlOf (stateOf (source));
    // The state carries the points loaded before opening, not the ones the sequencer built.
    EXPECT_EQ (xml->getStringAttribute ("pattern2"), "0 0.5 0 0 1 0.5 0 0 ");
    EXPECT_EQ (xml->getStringAttribute ("pattern3"), juce::String (richPatternText (3)));
}

TEST_F (Rich, QueuesTheStoredPatternAndSetsTheParameter)
{
    // Index 4 is saved as currpattern 5, because the attribute and the parameter count from 1 and
    // the index from 0.
    source.patterns.pattern = source.patterns[4];
    KOLVEXAudioProcessor restored;
    load (restored, stateOf (source));

    // Restoring queues the switch rather than making it at once.
    EXPECT_EQ (restored.patterns.queuedPattern.load(), 5);
    EXPECT_EQ ((int) restored.getParam (ParamId::pattern), 5);
}

// A state records the pattern chosen last, also while its switch still waits for
// a block or for the beat set by "patsync", and restoring the state plays it.
TEST (State, RecordsThePatternChosenLastAndRestoringPlaysIt)
{
    // One silent 64-sample block through the harness, with optional MIDI; a queued switch takes
    // place inside it.
    const auto block = [] (EngineHarness& h, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (h.bufferChannels(), 64);
        buffer.clear();
        h.process (buffer, midi);
    };

    // Three ways to choose pattern 7 (index 6), each leaving the switch still pending when the
    // state is taken.
    const std::pair<const char*, std::function<void (EngineHarness&)>> choices[] = {
        { "the parameter, before any block", [] (EngineHarness& h) { h.set (ParamId::pattern, 7.0f); } },
        { "a pattern button, before any block", [] (EngineHarness& h) { h.processor.queuePattern (7); } },
        { "a note, waiting for the next four beats",
          [&] (EngineHarness& h)
          {
              // patsync 5 makes the note's switch wait, so one block later it is still pending.
              h.set (ParamId::patsync, 5.0f);
              h.play (120.0, 0.5);
              juce::MidiBuffer midi;
              midi.addEvent (juce::MidiMessage::noteOn (10, 66, (juce::uint8) 100), 0); // 66 % 12 + 1
              block (h, midi);
          } },
    };

    for (const auto& [how, choose] : choices)
    {
        EngineHarness source;
        source.prepare();
        choose (source);
        ASSERT_EQ (source.processor.patterns.pattern->index, 0) << how; // the switch still waits

        const auto state = stateOf (source.processor);
        // currpattern records the chosen pattern even though the current one is still the first.
        EXPECT_EQ (xmlOf (state)->getIntAttribute ("currpattern"), 7) << how;

        EngineHarness restored;
        restored.prepare();
        load (restored.processor, state);
        // The switch queued by the restore takes place in the first block.
        block (restored);
        EXPECT_EQ (restored.processor.patterns.pattern->index, 6) << how;
        EXPECT_EQ ((int) restored.processor.getParam (ParamId::pattern), 7) << how;
    }
}

TEST (State, WithoutCurrpatternQueuesThePatternTheParameterNames)
{
    KOLVEXAudioProcessor source;
    // Parameter 9 and no currpattern, so the restore has only the parameter to go by.
    setParameter (source, ParamId::pattern, 9.0f);
    auto xml = xmlOf (stateOf (source));
    xml->removeAttribute ("currpattern");

    KOLVEXAudioProcessor restored;
    load (restored, blockOf (*xml));
    EXPECT_EQ (restored.patterns.queuedPattern.load(), 9);
}

TEST (State, MissingAttributesReadAsTheirDefaults)
{
    KOLVEXAudioProcessor source;
    auto xml = xmlOf (stateOf (source));
    // Counting down keeps each removal from shifting the indices still to be visited.
    for (int i = xml->getNumAttributes(); --i >= 0;)
        if (xml->getAttributeName (i) != "version")
            xml->removeAttribute (xml->getAttributeName (i));

    KOLVEXAudioProcessor restored;
    // The target starts filled, so values reset to their defaults can be told from values kept.
    makeRich (restored);
    restored.options.antiNoise = (int) AntiNoiseMode::High;
    load (restored, blockOf (*xml));

    // A missing attribute gives its default rather than keeping the target's value; anti-noise and
    // the cells are the ones kept.
    EXPECT_EQ (restored.options.currentProgram, 0);
    EXPECT_FALSE (restored.options.alwaysPlaying);
    EXPECT_FALSE (restored.options.dualSmooth);
    EXPECT_FALSE (restored.options.dualTension);
    EXPECT_EQ (restored.options.triggerChn, 0);
    EXPECT_FALSE (restored.options.useSidechain);
    EXPECT_EQ (restored.options.outputCC, 0);
    EXPECT_EQ (restored.options.paintTool, 0);
    EXPECT_EQ (restored.options.pointMode, Hold);
    EXPECT_EQ (restored.options.antiNoise, (int) AntiNoiseMode::High); // kept
    EXPECT_EQ (restored.options.linkSeqToGrid, 1);
    EXPECT_EQ (restored.options.midiTriggerChn, 0);
    for (const auto& pattern : restored.patterns)
        EXPECT_TRUE (pattern->getPoints().empty());
    EXPECT_EQ (restored.sequencer->cells.size(), richCells().size()); // kept
    EXPECT_FLOAT_EQ (restored.getParam (ParamId::mix), 1.0f);         // the source's
}

TEST (State, ProgramNeverLoadedRestoresAsNone)
{
    KOLVEXAudioProcessor source;
    // A fresh instance writes -1 when no program has been loaded.
    ASSERT_EQ (xmlOf (stateOf (source))->getStringAttribute ("currentProgram"), "-1");

    KOLVEXAudioProcessor restored;
    restored.options.currentProgram = 12;
    load (restored, stateOf (source));
    // The option keeps -1 while getCurrentProgram reports 0.
    EXPECT_EQ (restored.options.currentProgram, -1);
    EXPECT_EQ (restored.getCurrentProgram(), 0);
}

TEST (State, WithoutVersionRestoresTheParametersOnly)
{
    KOLVEXAudioProcessor source;
    makeRich (source);
    auto xml = xmlOf (stateOf (source));
    // Without version the block is read like one that holds only parameters.
    xml->removeAttribute ("version");

    KOLVEXAudioProcessor restored;
    const auto patternBefore = restored.patterns[0]->getPoints();
    load (restored, blockOf (*xml));

    EXPECT_FLOAT_EQ (restored.getParam (ParamId::mix), 0.5f);
    EXPECT_FLOAT_EQ (restored.getParam (ParamId::tension), 0.25f);
    // A fresh instance's own values stay: triggerChn is 9 here, against 0 when only that attribute
    // is missing.
    EXPECT_EQ (restored.options.currentProgram, -1);
    EXPECT_FALSE (restored.options.alwaysPlaying);
    EXPECT_EQ (restored.options.triggerChn, 9);
    EXPECT_EQ (restored.options.antiNoise, (int) AntiNoiseMode::Normal);
    EXPECT_TRUE (samePoints (restored.patterns[0]->getPoints(), patternBefore));
    EXPECT_TRUE (restored.sequencer->cells.empty());
    EXPECT_EQ (restored.patterns.queuedPattern.load(), 0);
}

TEST (State, AntiNoiseLengthFollowsModeAndSampleRate)
{
    // Anti-noise mode to sample count at each rate. Mode 0 gives none; the counts match 1.5 ms for
    // modes 1 and 3 and 4 ms for mode 2, rounded down, e.g. 0.004 × 44100 = 176.4 → 176.
    struct Case
    {
        double rate;
        int mode;
        int samples;
    };
    const Case cases[] = {
        { 48000.0, 0, 0 }, { 48000.0, 1, 72 }, { 48000.0, 2, 192 }, { 48000.0, 3, 72 },
        { 44100.0, 0, 0 }, { 44100.0, 1, 66 }, { 44100.0, 2, 176 }, { 44100.0, 3, 66 },
    };

    for (const auto& c : cases)
    {
        KOLVEXAudioProcessor source;
        source.options.antiNoise = c.mode;
        const auto block = stateOf (source);

        KOLVEXAudioProcessor restored;
        // The rate is set before the load, so the count follows the rate in force when the block
        // is read.
        restored.setRateAndBufferSizeDetails (c.rate, 512);
        load (restored, block);
        EXPECT_EQ (restored.options.antiNoiseSamples, c.samples) << c.rate << " Hz, mode " << c.mode;
    }
}

// Every block here is turned away whole: the state that was there stays, byte for byte.
TEST (State, BadBlocksChangeNothing)
{
    KOLVEXAudioProcessor source;
    const auto valid = stateOf (source);

    // Each broken copy differs from the valid block in one place only.
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = valid;
    // Element 1, taken as uint32, is the length field at bytes 4..7, written in host byte order.
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;
    auto negativeLength = valid;
    // 0x80000000 is negative when read as a signed int.
    static_cast<juce::uint32*> (negativeLength.getData())[1] = 0x80000000u;
    const juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock random (4096);
    juce::Random rng (7);
    for (size_t i = 0; i < random.getSize(); ++i)
        static_cast<char*> (random.getData())[i] = (char) rng.nextInt (256);

    std::string deep;
    // Each level holds '/>' inside a quoted attribute, so a scan that ignored quotes would see
    // every tag close.
    for (int i = 0; i < 200000; ++i)
        deep += "<a x='/>'>";

    // The cases cover each layer in turn: size and header, the length, the text as XML, the root
    // and its PARAMETERS child, parser depth, and UTF-8.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "header only", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "length zero", zeroLength },
        { "negative length", negativeLength },
        { "truncated", truncated },
        { "random bytes", random },
        { "not XML", wrap ("just some text") },
        { "no parameter tree",
          wrap (std::string (header) + "<PluginState version=\"1.1.8\" currpattern=\"4\" triggerChn=\"2\"/>") },
        { "other parameter tree", wrap (std::string (header) + "<PluginState version=\"1.1.8\"><OTHER/></PluginState>") },
        { "nested too deep for the parser", wrap (std::string (header) + "<PluginState version=\"1.1.8\"><PARAMETERS/>" + deep) },
        { "UTF-8 cut short", wrap (xmlText (valid) + "\xf0\x9f") },
        { "UTF-8 lead byte without its sequence",
          wrap (std::string (header) + "<PluginState version=\"\xe2\"><PARAMETERS/></PluginState>") },
    };

    KOLVEXAudioProcessor target;
    makeRich (target);
    const auto before = stateOf (target);

    // One target takes every case in turn, so a case that changed anything would also show in the
    // rows after it.
    for (const auto& [name, block] : cases)
    {
        load (target, block);
        // Comparing whole blocks checks every option, pattern, cell and parameter at once.
        EXPECT_EQ (stateOf (target), before) << name;
        EXPECT_EQ (target.patterns.queuedPattern.load(), 0) << name;
    }
}

TEST (State, LengthBeyondTheBlockReadsTheBytesGiven)
{
    KOLVEXAudioProcessor source;
    makeRich (source);
    auto block = stateOf (source);
    // The length claims far more than the block holds, and the read uses only the bytes actually
    // there.
    static_cast<juce::uint32*> (block.getData())[1] = 0x7fffffffu;

    KOLVEXAudioProcessor restored;
    load (restored, block);
    // 5 is the paintTool makeRich sets, so the options were read.
    EXPECT_EQ (restored.options.paintTool, 5);
    EXPECT_EQ (xmlText (stateOf (restored)), xmlText (stateOf (source)));
}

// A damaged parameter tree sets what reads and keeps the rest, so no parameter
// becomes NaN and none goes missing from the next saved state.
TEST (State, DamagedParameterValuesKeepTheCurrentOnes)
{
    KOLVEXAudioProcessor source;
    auto xml = xmlOf (stateOf (source));
    auto* tree = xml->getChildByName ("PARAMETERS");
    // nan and inf do not read as values while 0.25 and 0.75 do. rate loses its element and smooth
    // its value, and the appended second phase has no value either.
    tree->getChildByAttribute ("id", ParamId::mix)->setAttribute ("value", "nan");
    tree->getChildByAttribute ("id", ParamId::min)->setAttribute ("value", "inf");
    tree->getChildByAttribute ("id", ParamId::max)->setAttribute ("value", "0.25");
    tree->getChildByAttribute ("id", ParamId::phase)->setAttribute ("value", "0.75");
    tree->removeChildElement (tree->getChildByAttribute ("id", ParamId::rate), true);
    tree->getChildByAttribute ("id", ParamId::smooth)->removeAttribute ("value");
    tree->createNewChildElement ("PARAM")->setAttribute ("id", ParamId::phase); // a second "phase"

    KOLVEXAudioProcessor restored;
    // Distinct non-default values, so values that were kept can be told from defaults.
    setParameter (restored, ParamId::mix, 0.3f);
    setParameter (restored, ParamId::min, 0.2f);
    setParameter (restored, ParamId::rate, 7.0f);
    setParameter (restored, ParamId::smooth, 0.4f);
    load (restored, blockOf (*xml));

    EXPECT_FLOAT_EQ (restored.getParam (ParamId::mix), 0.3f);
    EXPECT_FLOAT_EQ (restored.getParam (ParamId::min), 0.2f);
    EXPECT_FLOAT_EQ (restored.getParam (ParamId::max), 0.25f);
    // The second phase, having no value, does not undo the first one's 0.75.
    EXPECT_FLOAT_EQ (restored.getParam (ParamId::phase), 0.75f);
    EXPECT_FLOAT_EQ (restored.getParam (ParamId::rate), 7.0f);
    EXPECT_FLOAT_EQ (restored.getParam (ParamId::smooth), 0.4f);

    const auto savedXml = xmlOf (stateOf (restored));
    const auto* saved = savedXml->getChildByName ("PARAMETERS");
    // All 25 parameters are still there with values, rate included though the block lacked it.
    EXPECT_EQ (saved->getNumChildElements(), 25);
    for (const auto* param : saved->getChildIterator())
        EXPECT_TRUE (param->hasAttribute ("value")) << param->getStringAttribute ("id");
    EXPECT_FLOAT_EQ ((float) saved->getChildByAttribute ("id", ParamId::rate)->getDoubleAttribute ("value"), 7.0f);
}

// Values outside their ranges are mended so that nothing indexes outside its table;
// the restored instance writes the value it holds into its own next state.
TEST (State, OutOfRangeOptionsAreMended)
{
    struct Case
    {
        const char* attribute;
        const char* text;
        int expected;
    };
    // The rules differ by option. paintTool, paintPage and outputCCChan are clamped to their
    // limits; pointMode falls back to Hold and anoise to High; both trigger channels and
    // currentProgram fall back to -1; outputCC and outputATMIDI fall back to 0. A number too large
    // to read counts as missing, and a number followed by letters is read up to the letters.
    const Case cases[] = {
        { "paintTool", "99", 31 },
        { "paintTool", "-4", 0 },
        { "paintPage", "7", 3 },
        { "pointMode", "9", Hold },
        { "anoise", "99", (int) AntiNoiseMode::High },
        { "anoise", "-1", (int) AntiNoiseMode::High },
        { "triggerChn", "17", -1 },
        { "midiTriggerChn", "-2", -1 },
        { "outputCC", "500", 0 },
        { "outputCCChan", "20", 15 },
        { "outputATMIDI", "-9", 0 },
        { "currentProgram", "500", -1 },
        { "triggerChn", "99999999999999999999", 0 }, // unreadable: as missing
        { "triggerChn", "12abc", 12 },
    };

    KOLVEXAudioProcessor source;
    for (const auto& c : cases)
    {
        // A fresh block per row, so only one attribute is wrong at a time.
        auto xml = xmlOf (stateOf (source));
        xml->setAttribute (c.attribute, c.text);

        KOLVEXAudioProcessor restored;
        load (restored, blockOf (*xml));
        // Checked through the next state, which writes what the instance holds.
        EXPECT_EQ (xmlOf (stateOf (restored))->getStringAttribute (c.attribute), juce::String (c.expected))
            << c.attribute << "=" << c.text;
    }
}

TEST (State, OutOfRangeCurrpatternFallsBackToTheParameter)
{
    KOLVEXAudioProcessor source;
    setParameter (source, ParamId::pattern, 4.0f);

    // Valid currpattern values run 1..12, so 13, -3, 0 and text that is no number all fall back to
    // the parameter's 4.
    for (const char* text : { "13", "-3", "0", "x" })
    {
        auto xml = xmlOf (stateOf (source));
        xml->setAttribute ("currpattern", text);

        KOLVEXAudioProcessor restored;
        load (restored, blockOf (*xml));
        EXPECT_EQ (restored.patterns.queuedPattern.load(), 4) << text;
        EXPECT_EQ ((int) restored.getParam (ParamId::pattern), 4) << text;
    }
}

TEST (State, CellTextIsReadToTheFirstBadValueAndHeldToRanges)
{
    struct Case
    {
        const char* text;
        size_t count;
    };
    // Each cell is 11 numbers, and any whitespace separates them. Reading stops at the first cell
    // that is cut short or holds a bad number, and the cells before it are kept.
    const Case cases[] = {
        { "", 0 },
        { "7 7 0 0 0 0.0625 0 1 0 0 0\n7 7 0 0 0.0625 0.125", 1 },          // second cell incomplete
        { "7 7 0 0 0 0.0625 0 1 0 0 0\n7 7 0 0 nan 0.125 0 1 0 0 0\n", 1 }, // non-finite number
        { "7 7 0 0 0 0.0625 0 1 0 0 0 7 7 0 0 0.0625 0.125 0 1 0 0 0", 2 }, // line ends are only blanks
        { "x 7 0 0 0 0.0625 0 1 0 0 0\n", 0 },
    };

    KOLVEXAudioProcessor source;
    for (const auto& c : cases)
    {
        auto xml = xmlOf (stateOf (source));
        xml->setAttribute ("seqcells", c.text);

        KOLVEXAudioProcessor restored;
        // Cells are preset, so a count of 0 shows the block's cells replaced them.
        restored.sequencer->cells = richCells();
        load (restored, blockOf (*xml));
        EXPECT_EQ (restored.sequencer->cells.size(), c.count) << c.text;
    }

    auto xml = xmlOf (stateOf (source));
    // Every field of the first cell is out of range, in the order shape, shape2, paintTool,
    // invertX, minX, maxX, minY, maxY, tensionAtk, tensionRel, skew; the second cell has shape 0
    // and tool -1.
    xml->setAttribute ("seqcells", "8 12 40 5 -3 7 -0.5 1.5 2 -9 4\n0 0 -1 0 0 1 0 1 0 0 0\n");
    KOLVEXAudioProcessor restored;
    load (restored, blockOf (*xml));

    ASSERT_EQ (restored.sequencer->cells.size(), 2u);
    const auto& c = restored.sequencer->cells[0];
    EXPECT_EQ (c.shape, (int) CellShape::PaintPattern);
    EXPECT_EQ (c.shape2, 12);
    EXPECT_EQ (c.paintTool, 31);
    EXPECT_TRUE (c.invertX);
    // x is held to -1..2 and y to 0..1: -3 → -1, 7 → 2, -0.5 → 0, 1.5 → 1.
    EXPECT_EQ (std::tie (c.minX, c.maxX, c.minY, c.maxY), std::make_tuple (-1.0, 2.0, 0.0, 1.0));
    // Tensions and skew are held: 2 → 1, -9 → -1, 4 → 1.
    EXPECT_EQ (std::tie (c.tensionAtk, c.tensionRel, c.skew), std::make_tuple (1.0, -1.0, 1.0));
    EXPECT_EQ (restored.sequencer->cells[1].shape, (int) CellShape::Flat); // unknown shapes build as Flat
    EXPECT_EQ (restored.sequencer->cells[1].paintTool, 0);
}

// Comments, CDATA, quoted '>' and well-formed UTF-8 are no obstacle: such a document still reads.
TEST (State, DocumentWithCommentsAndQuotedBracketsReads)
{
    KOLVEXAudioProcessor source;
    makeRich (source);
    auto text = xmlText (stateOf (source));
    // The decoration goes before the parameter tree, inside the root element.
    const auto tree = text.find ("<PARAMETERS>");
    ASSERT_NE (tree, std::string::npos);

    // A comment holding tags and multi-byte UTF-8 characters, then 100 repeats of an element with
    // brackets in a quoted attribute, a CDATA section and a processing instruction.
    std::string decoration = "<!-- <a><a><a> \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5 -->";
    for (int i = 0; i < 100; ++i)
        decoration += "<x note='<<>>'/><![CDATA[<b><b>]]><?pi <c> ?>";
    text.insert (tree, decoration);

    KOLVEXAudioProcessor restored;
    load (restored, wrap (text));
    // paintTool 5 is makeRich's value, so the root's attributes were read despite the decoration.
    EXPECT_EQ (restored.options.paintTool, 5);
}

// Stored points are held to where every writer keeps them; a huge value would
// otherwise turn the envelope into NaN. Types are kept as read.
TEST (State, PointValuesAreHeldToTheirRanges)
{
    KOLVEXAudioProcessor source;
    auto xml = xmlOf (stateOf (source));
    // Two points of x, y, tension and type. x and y are held to 0..1 and tension to -1..1, while
    // the types 9 and 3 stay: -0.5 → 0, 1e308 → 1, -7 → -1, then 2 → 1, -1e308 → 0, 1e300 → 1.
    xml->setAttribute ("pattern3", "-0.5 1e308 -7 9 2 -1e308 1e300 3 ");

    KOLVEXAudioProcessor restored;
    load (restored, blockOf (*xml));
    EXPECT_EQ (Pattern::toText (restored.patterns[3]->getPoints()), "0 1 -1 9 1 0 1 3 ");
}

// Loading closes an open sequencer first, whatever follows: even a block that
// is turned away leaves the pattern with its own points again.
TEST_F (Rich, LoadingClosesAnOpenSequencer)
{
    const auto own = source.patterns[0]->getPoints();
    source.sequencer->open();

    // Four bytes are too few for a header, so the block is turned away, yet the sequencer is
    // closed all the same.
    source.setStateInformation ("junk", 4);
    EXPECT_FALSE (source.sequencer->isOpen);
    EXPECT_TRUE (samePoints (source.patterns[0]->getPoints(), own));

    KOLVEXAudioProcessor other;
    source.sequencer->open();
    // A valid block also closes it, and the patterns then hold the other instance's points.
    load (source, stateOf (other));
    EXPECT_FALSE (source.sequencer->isOpen);
    EXPECT_TRUE (source.sequencer->cells.empty()); // the restored ones
    EXPECT_TRUE (samePoints (source.patterns[0]->getPoints(), other.patterns[0]->getPoints()));
}
