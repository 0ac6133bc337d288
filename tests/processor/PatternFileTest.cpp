/*
 * Tests the pattern-file path the dialogs call: patternFileText with writeFileReplacing for
 * export, readPatternFile for import, and withExtension for naming. The PatternFile fixture owns a
 * processor, a fresh folder that SetUp creates and TearDown deletes, one target file in it, and
 * the TensionParameters handed to each import. write replaces the file with raw bytes, and import
 * writes then reads, so every case starts from exactly the given bytes. loadRichPatterns and texts
 * give the patterns known, distinct contents and read them back as point text, so a test can
 * compare before and after an import line by line.
 */
#include <gtest/gtest.h>

#include "PatternEditing.h"
#include "StateTestSupport.h"

#include <csignal>
#include <sys/resource.h>

using namespace statetest;

// The pattern file written and read through the functions the dialogs call,
// with a chosen file in a folder of the test's own.
namespace
{
// Ends every line with CR LF, the last included; a vector of eleven empty strings gives eleven
// bare CR LF pairs.
std::string crlfLines (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

std::string withLfOnly (std::string text)
{
    // Drops every CR, turning a CR LF file into an LF-only one.
    text.erase (std::remove (text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    // Builds the string from the data pointer and size, so NUL and other binary bytes in the file
    // are kept.
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

struct PatternFile : testing::Test
{
    KOLVEXAudioProcessor processor;
    // in the run's own home folder: test processes running side by side share /tmp
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("kvpat-test", "");
    juce::File file = folder.getChildFile ("patterns.kvpat");
    TensionParameters tensions;

    // An ASSERT in SetUp stops the test before any write if the folder cannot be made.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    PatternManager& manager() { return processor.patternManager; }

    void write (const std::string& bytes)
    {
        // Deleting first makes appendData start from an empty file instead of adding to old bytes.
        file.deleteFile();
        ASSERT_TRUE (file.create() && file.appendData (bytes.data(), bytes.size()));
    }

    PatternManager::ReadResult import (const std::string& bytes)
    {
        write (bytes);
        // Reads into the fixture's tensions, which a test may set beforehand.
        return manager().readPatternFile (file, tensions);
    }

    void loadRichPatterns()
    {
        // Gives pattern i the rich text for i, so every pattern starts out distinct.
        for (int i = 0; i < 12; ++i)
            processor.patterns[(size_t) i]->loadText (richPatternText (i));
    }

    std::vector<std::string> texts()
    {
        std::vector<std::string> result;
        // Collects the point text of each pattern in order; comparing two such vectors checks
        // every pattern at once.
        for (auto& pattern : processor.patterns)
            result.push_back (Pattern::toText (pattern->getPoints()));
        return result;
    }
};
} // namespace

TEST_F (PatternFile, OnePatternWithPointsAndElevenEmptyGiveTwelveCrLfLines)
{
    // Only pattern 0 has points; the others are cleared, so their lines must come out empty.
    processor.patterns[0]->loadText ("0.25 0.5 -0.3 1 1 0.75 0.206 6 ");
    for (int i = 1; i < 12; ++i)
        processor.patterns[(size_t) i]->clear();

    ASSERT_TRUE (PatternManager::writeFileReplacing (file, manager().patternFileText()));

    const auto bytes = fileBytes (file);
    // The expected file is the first pattern's text, then eleven empty lines, with each of the
    // twelve lines ending in CR LF.
    EXPECT_EQ (bytes, "0.25 0.5 -0.3 1 1 0.75 0.206 6 \r\n" + crlfLines (std::vector<std::string> (11)));
    // The last line also ends in CR LF, so the file never stops mid-line.
    EXPECT_EQ (bytes.substr (bytes.size() - 2), "\r\n");
}

// Six significant digits, equal-x pairs in their order, every history emptied.
TEST_F (PatternFile, ExportThenImportRestoresEveryPatternAndEmptiesTheHistories)
{
    loadRichPatterns();
    // Pattern 2: at six significant digits all three x values round to 0.123457, y 0.3333333333
    // rounds to 0.333333, and the tension to -0.123457. The file therefore holds three equal-x
    // points whose text order must survive.
    processor.patterns[2]->loadText ("0.1234567 0.3333333333 -0.123456789 2 0.1234568 0.9 0 1 0.1234568 0.1 0 0 ");
    std::vector<std::vector<PPoint>> expected;
    // The expectation is the parse of each pattern's own text, that is, the values after the
    // six-digit round trip rather than the values loaded.
    for (auto& pattern : processor.patterns)
        expected.push_back (Pattern::parseText (Pattern::toText (pattern->getPoints())));

    ASSERT_TRUE (PatternManager::writeFileReplacing (file, manager().patternFileText()));

    // Overwrites every pattern and leaves one undo and one redo step (two adds, then one undo).
    // The import must therefore both restore the points and empty both histories.
    for (auto& pattern : processor.patterns)
    {
        pattern->loadText ("0 0.5 0 0 ");
        PatternEditing::addPointWithUndo (*pattern, 0.25);
        PatternEditing::addPointWithUndo (*pattern, 0.75);
        pattern->undo();
    }

    ASSERT_EQ (manager().readPatternFile (file, tensions), PatternManager::ReadResult::imported);

    for (int i = 0; i < 12; ++i)
    {
        auto& pattern = *processor.patterns[(size_t) i];
        EXPECT_TRUE (samePoints (pattern.getPoints(), expected[(size_t) i])) << "pattern " << i;
        EXPECT_FALSE (pattern.history().canUndo()) << "pattern " << i;
        EXPECT_FALSE (pattern.history().canRedo()) << "pattern " << i;
    }

    const auto equalX = processor.patterns[2]->getPoints();
    ASSERT_EQ (equalX.size(), 3u);
    EXPECT_EQ (equalX[1].x, equalX[2].x);
    EXPECT_EQ (equalX[1].y, 0.9);
    // Index 0 is the first group of the text; its y shows the six-digit rounding.
    EXPECT_EQ (equalX[0].y, 0.333333);
}

// Line ends, a byte-order mark, line counts, empty lines and a file that ends
// early: the patterns without a line keep their points.
TEST_F (PatternFile, LinesAreReadUpToTheTwelfthAndPatternsWithoutOneKeepTheirPoints)
{
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back (richPatternText ((i + 5) % 12));

    auto thirteen = twelve;
    thirteen.push_back ("0 1 0 0 ");
    const std::vector<std::string> three { twelve[0], twelve[1], twelve[2] };

    // `read`: what the first patterns hold afterwards; the rest keep theirs.
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> read;
    };
    // With thirteen lines plus trailing text, only the first twelve are read. A last line without
    // CR LF is still read, and an empty line gives its pattern empty text.
    const Case cases[] = {
        { "CR LF", crlfLines (twelve), twelve },
        { "LF only", withLfOnly (crlfLines (twelve)), twelve },
        { "thirteen lines", crlfLines (thirteen) + "0.5 0.5 0 0 ", twelve },
        { "three lines", crlfLines (three), three },
        { "last line without its end", crlfLines ({ twelve[0], twelve[1] }) + twelve[2], three },
        { "a byte-order mark", "\xef\xbb\xbf" + crlfLines (three), three },
        { "an empty line between two", crlfLines ({ twelve[0], "", twelve[2] }), { twelve[0], "", twelve[2] } },
        { "empty patterns first", crlfLines ({ "", "", twelve[2], "" }), { "", "", twelve[2], "" } },
    };

    for (const auto& c : cases)
    {
        // Reloads before each case, since the previous import changed the patterns.
        loadRichPatterns();
        const auto before = texts();

        ASSERT_EQ (import (c.bytes), PatternManager::ReadResult::imported) << c.name;

        const auto after = texts();
        // Patterns past the lines read must match their text from before the import.
        for (size_t i = 0; i < 12; ++i)
            EXPECT_EQ (after[i], i < c.read.size() ? c.read[i] : before[i]) << c.name << ", pattern " << i;
    }
}

TEST_F (PatternFile, ImportGivesThePatternsTheTensionsOfItsStart)
{
    // The processor's tension parameter and dual-tension option differ from the TensionParameters
    // passed in. The test therefore shows that the import takes the passed values: tension -0.25,
    // attack 0.125, release -0.375, dual on.
    setParameter (processor, ParamId::tension, 0.5f);
    processor.options.dualTension = false;
    tensions = { -0.25, 0.125, -0.375, true };

    ASSERT_EQ (import (crlfLines (std::vector<std::string> (12, "0 0 0 1 1 1 0 1 "))), PatternManager::ReadResult::imported);

    for (auto& pattern : processor.patterns)
    {
        EXPECT_EQ (pattern->tension.load(), -0.25);
        EXPECT_EQ (pattern->tensionAtk.load(), 0.125);
        EXPECT_EQ (pattern->tensionRel.load(), -0.375);
        EXPECT_TRUE (pattern->dualTension.load());
    }
}

// The values a pattern file can hold are treated as a state's.
TEST_F (PatternFile, ImportedNumbersAreHeldAsAStateHoldsThem)
{
    const std::vector<std::string> lines { "-0.5 1e308 -7 9 2 -1e308 1e300 3 ", "0.75 0.5 0 0 0.25 0.5 0 1 0.25 0.1 0 2 " };

    // A second processor gets the same lines through its state XML, as attributes pattern0 and
    // pattern1, so the test compares import against state load.
    KOLVEXAudioProcessor restored;
    auto xml = xmlOf (stateOf (restored));
    for (size_t i = 0; i < lines.size(); ++i)
        xml->setAttribute ("pattern" + juce::String ((int) i), juce::String (lines[i]));
    load (restored, blockOf (*xml));

    ASSERT_EQ (import (crlfLines (lines)), PatternManager::ReadResult::imported);

    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ (Pattern::toText (processor.patterns[i]->getPoints()), Pattern::toText (restored.patterns[i]->getPoints()))
            << lines[i];

    // Worked example: x -0.5 becomes 0 and x 2 becomes 1, y is held to 0..1 and tension to -1..1,
    // type 9 is kept, and the point from x 2 sorts last.
    EXPECT_EQ (Pattern::toText (processor.patterns[0]->getPoints()), "0 1 -1 9 1 0 1 3 ");
    // Points are sorted by x, and the two points at 0.25 keep their text order.
    EXPECT_EQ (Pattern::toText (processor.patterns[1]->getPoints()), "0.25 0.5 0 1 0.25 0.1 0 2 0.75 0.5 0 0 ");
}

// A WAV picked by mistake, binary bytes, text that is not point text, a file
// without a single point or one far larger than any pattern file: nothing changes.
TEST_F (PatternFile, WhatIsNoPatternFileChangesNothing)
{
    const std::string wavHeader ("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00", 28);
    // 512 bytes of (i * 37) & 0xff, a mix of printable and non-printable values.
    std::string binary;
    for (int i = 0; i < 512; ++i)
        binary.push_back ((char) ((i * 37) & 0xff));
    // Twelve valid lines padded with 1 MiB of spaces: the content is well formed, so the size
    // alone must reject it.
    const std::string large = crlfLines (std::vector<std::string> (12, "0 0.5 0 0 ")) + std::string (1 << 20, ' ');

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        { "WAV", wavHeader + std::string (64, '\0') },
        { "binary", binary },
        { "malformed UTF-8", "0 0.5 0 0 \xc3\r\n" },
        { "UTF-8 cut short", "0 0.5 0 0 \xe2\x82" },
        { "a control character", "0 0.5 0 0 \x01\r\n" },
        { "over 1 MB", large },
        { "words", "hello world\r\nfoo bar baz\r\n" },
        { "numbers, then a word", "0 0.5 0 0 1 1 0 0 end\r\n" },
        { "a word on a later line", "0 0.5 0 0 \r\ncaf\xc3\xa9\r\n" },
        { "a line of three values", "0 0.5 0 0 \r\n0 0.5 0\r\n" },
        { "a partial last group", "0 0.5 0 0 1 1 0\r\n" },
        { "a type with a fraction at the end", "0 0.5 0 0.5\r\n" },
        { "a value that does not read", "0 nan 0 0 \r\n" },
        { "a number beyond a double", "0 0.5 0 0 1e999 0 0 0 \r\n" },
        { "a type beyond an int", "0 0.5 0 2147483648 \r\n" },
        { "empty", "" },
        { "blanks only", " \r\n\r\n \t \r\n" },
        { "empty lines only", crlfLines (std::vector<std::string> (12)) },
        { "a byte-order mark only", "\xef\xbb\xbf" },
    };

    loadRichPatterns();
    // Adds one undo step to pattern 4; a rejected read must keep it, while a successful import
    // would empty it.
    PatternEditing::addPointWithUndo (*processor.patterns[4]);
    const auto before = texts();
    // The versionID of pattern 0 must not move, showing that a rejected read changes nothing at
    // all.
    const auto version = processor.patterns[0]->versionID;

    for (const auto& c : cases)
    {
        EXPECT_EQ (import (c.bytes), PatternManager::ReadResult::notPatternFile) << c.name;
        EXPECT_EQ (texts(), before) << c.name;
        EXPECT_EQ (processor.patterns[0]->versionID, version) << c.name;
        EXPECT_EQ (processor.patterns[4]->history().undoSteps(), 1u) << c.name;
    }

    // A file that does not exist and a path that is a folder both report missing rather than
    // notPatternFile.
    EXPECT_EQ (manager().readPatternFile (folder.getChildFile ("missing.kvpat"), tensions), PatternManager::ReadResult::missing);
    EXPECT_EQ (manager().readPatternFile (folder, tensions), PatternManager::ReadResult::missing);
    EXPECT_EQ (texts(), before);
}

// The backup of an open sequencer would otherwise come back over the imported points.
TEST_F (PatternFile, ImportClosesAnOpenSequencerFirst)
{
    processor.patterns[0]->loadText ("0 0.5 0 0 ");
    processor.sequencer->cells = richCells();
    processor.sequencer->open();
    ASSERT_TRUE (processor.sequencer->isOpen);

    ASSERT_EQ (import (crlfLines ({ "0 0.25 0 1 1 0.75 0 1 " })), PatternManager::ReadResult::imported);
    EXPECT_FALSE (processor.sequencer->isOpen);

    // Closes again after the import and runs the message loop for 20 ms so queued messages are
    // handled. The imported points and Normal mode must remain, showing that no sequencer backup
    // came back.
    processor.sequencer->close();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (processor.windowState.mode(), UIMode::Normal);
    EXPECT_EQ (Pattern::toText (processor.patterns[0]->getPoints()), "0 0.25 0 1 1 0.75 0 1 ");
}

// An export over an existing file replaces it whole, leaving no temporary file;
// one that cannot write every byte leaves it as it was.
TEST_F (PatternFile, ExportReplacesTheFileInOneStepOrNotAtAll)
{
    write ("old content\r\n");
    loadRichPatterns();
    // The text is taken once, so both writes and the comparison use identical bytes.
    const auto text = manager().patternFileText();

    ASSERT_TRUE (PatternManager::writeFileReplacing (file, text));
    EXPECT_EQ (fileBytes (file), text);
    // One child when hidden files are ignored and one when they are counted: no temporary file is
    // left, hidden or not.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A file size limit cuts the write short, as a full disk would.
    write ("old content\r\n");
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit oldLimit {};
    getrlimit (RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    // Sets a limit of 64 bytes; the assertion below checks that the text is longer, so the write
    // really is cut short.
    small.rlim_cur = 64;
    setrlimit (RLIMIT_FSIZE, &small);
    const bool written = PatternManager::writeFileReplacing (file, text);
    // The limit and the handler are restored before any assertion, since a failing ASSERT returns
    // early and would leave them in place for later tests.
    setrlimit (RLIMIT_FSIZE, &oldLimit);
    std::signal (SIGXFSZ, oldHandler);

    ASSERT_GT (text.size(), 64u);
    EXPECT_FALSE (written);
    // The file still holds its old content, and nothing else is left in the folder.
    EXPECT_EQ (fileBytes (file), "old content\r\n");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // The parent folder does not exist, so the write must fail and create nothing.
    const auto nowhere = folder.getChildFile ("no folder/patterns.kvpat");
    EXPECT_FALSE (PatternManager::writeFileReplacing (nowhere, text));
    EXPECT_FALSE (nowhere.exists());
}

// The Linux save dialog adds no extension of its own.
TEST_F (PatternFile, AChosenNameWithoutExtensionGetsOneUnlessThatFileWasConfirmed)
{
    const auto plain = folder.getChildFile ("mine");
    // A name without an extension gets .kvpat; a name with another extension keeps it.
    EXPECT_EQ (PatternManager::withExtension (plain), folder.getChildFile ("mine.kvpat"));
    EXPECT_EQ (PatternManager::withExtension (folder.getChildFile ("mine.txt")), folder.getChildFile ("mine.txt"));

    // Once the plain file exists, as after the dialog confirmed overwriting it, the chosen name is
    // kept as is.
    ASSERT_TRUE (plain.create());
    EXPECT_EQ (PatternManager::withExtension (plain), plain);
}
