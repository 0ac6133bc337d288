/*
 * Checks how the processor keeps per-user settings in a file outside any plugin state. Window
 * scale and size and the paint patterns are written by saveSettings and read back either by a new
 * instance's constructor or by loadSettings. Each test runs against a KOL-VEX folder under
 * XDG_CONFIG_HOME, and writes the file by hand when it needs given contents. The expectations fix
 * the defaults (scale 1, 640 by 640, the factory presets), the clamping of read values, the rename
 * on save, how the folder is found, and the setting aside of files the XML parser cannot take.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "model/Presets.h"

#include <sys/stat.h>

namespace
{
// The test main gives every process a fresh XDG_CONFIG_HOME; each test here
// starts without a settings file of its own as well.
struct Settings : testing::Test
{
    // Built from the variable when the fixture is made, so it names the file the processor
    // resolves as long as the variable is unchanged; FileLivesInTheXdgConfigFolderElseInDotConfig
    // puts the variable back after changing it.
    juce::File folder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("KOL-VEX");
    juce::File file = folder.getChildFile ("KOL-VEX.settings");

    // Removing the whole folder also removes any set-aside .unreadable file, so no test sees a
    // file another test left behind.
    void SetUp() override { folder.deleteRecursively(); }
    void TearDown() override { folder.deleteRecursively(); }

    void write (const juce::String& values)
    {
        folder.createDirectory();
        // Wraps the given VALUE elements in the PROPERTIES root, so a test states only the values
        // it cares about; the text goes in unescaped.
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n");
    }

    static juce::String value (const char* name, const juce::String& text)
    {
        // One VALUE element as the settings file holds it, e.g. value ("width", "800") gives
        // <VALUE name="width" val="800"/>.
        return "<VALUE name=\"" + juce::String (name) + "\" val=\"" + text + "\"/>";
    }
};

// The pattern's points in the text form loadText takes, so two patterns compare as strings.
std::string textOf (Pattern& pattern)
{
    return Pattern::toText (pattern.getPoints());
}
} // namespace

TEST_F (Settings, NoFileGivesTheDefaults)
{
    KOLVEXAudioProcessor processor;
    EXPECT_EQ (processor.windowState.scale(), 1.0f);
    EXPECT_EQ (processor.windowState.width(), 640);
    EXPECT_EQ (processor.windowState.height(), 640);

    const auto& presets = Presets::getPaintPresets();
    // Patterns with a factory preset start from it; the rest start as the plain line "0 0 0 1 1 1
    // 0 1 ".
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ (textOf (*processor.patterns.paintPatterns[i]), Pattern::toText (Presets::parsePreset (presets[i]))) << i;
    for (size_t i = presets.size(); i < processor.patterns.paintPatterns.size(); ++i)
        EXPECT_EQ (textOf (*processor.patterns.paintPatterns[i]), "0 0 0 1 1 1 0 1 ") << i;

    // Constructing alone does not create the file; only a save writes it.
    EXPECT_FALSE (file.exists());
}

TEST_F (Settings, SavedValuesComeBackInANewInstance)
{
    {
        // The inner scope ends this instance before the second is made, so only the file carries
        // the values across.
        KOLVEXAudioProcessor processor;
        processor.windowState.setScale (1.1f);
        processor.windowState.setSize (800, 1000);
        processor.patterns.paintPatterns[5]->loadText ("0 0 0 1 0.5 1 0.2 2 0.5 0.25 0 0 1 0 0 1 "); // an equal-x pair
        processor.saveSettings();
    }

    ASSERT_TRUE (file.existsAsFile());

    KOLVEXAudioProcessor processor;
    EXPECT_EQ (processor.windowState.scale(), 1.1f);
    EXPECT_EQ (processor.windowState.width(), 800);
    EXPECT_EQ (processor.windowState.height(), 1000);
    EXPECT_EQ (textOf (*processor.patterns.paintPatterns[5]), "0 0 0 1 0.5 1 0.2 2 0.5 0.25 0 0 1 0 0 1 ");
    // A pattern left at its factory shape comes back as that shape.
    EXPECT_EQ (textOf (*processor.patterns.paintPatterns[6]),
               Pattern::toText (Presets::parsePreset (Presets::getPaintPresets()[6])));
}

TEST_F (Settings, ThePaintPatternsTakeTheCurrentTensions)
{
    // Only pattern 9 is in the file; the tension settings are changed after construction and
    // before loadSettings, so the values in force at load time are the ones expected.
    write (value ("paintpat9", "0 0 0 1 1 1 0 1 "));

    KOLVEXAudioProcessor processor;
    processor.params.getParameter (ParamId::tension)->setValueNotifyingHost (0.75f); // 0.5 in -1..1
    processor.options.dualTension = true;
    processor.loadSettings();

    EXPECT_DOUBLE_EQ (processor.patterns.paintPatterns[9]->tension.load(), 0.5);
    EXPECT_TRUE (processor.patterns.paintPatterns[9]->dualTension);
    EXPECT_FALSE (processor.patterns.paintPatterns[10]->dualTension); // not in the file: left alone
}

TEST_F (Settings, APaintPatternSavedEmptyComesBackAsItsFactoryShape)
{
    {
        KOLVEXAudioProcessor processor;
        // Pattern 3 has a factory preset; pattern 20 gets the plain line when nothing is stored,
        // as NoFileGivesTheDefaults expects.
        processor.patterns.paintPatterns[3]->clear();
        processor.patterns.paintPatterns[20]->clear();
        processor.saveSettings();
        processor.loadSettings();
        EXPECT_TRUE (processor.patterns.paintPatterns[3]->getPoints().empty()); // the instance that emptied it keeps it empty
    }

    // An emptied pattern is written as an empty val rather than left out of the file.
    EXPECT_TRUE (file.loadFileAsString().contains ("name=\"paintpat3\" val=\"\""));

    KOLVEXAudioProcessor processor;
    // A new instance reads an empty value as no stored shape: 3 gets its preset back, 20 the plain
    // line.
    EXPECT_EQ (textOf (*processor.patterns.paintPatterns[3]),
               Pattern::toText (Presets::parsePreset (Presets::getPaintPresets()[3])));
    EXPECT_EQ (textOf (*processor.patterns.paintPatterns[20]), "0 0 0 1 1 1 0 1 ");
}

TEST_F (Settings, LoadingSeesWhatAnotherInstanceSavedLast)
{
    // The reader is built before the writer saves, so its new values can only come from the later
    // loadSettings.
    KOLVEXAudioProcessor reader;
    KOLVEXAudioProcessor writer;
    writer.windowState.setSize (1200, writer.windowState.height());
    writer.patterns.paintPatterns[5]->loadText ("0 0.5 0 0 ");
    writer.saveSettings();

    reader.loadSettings();
    EXPECT_EQ (reader.windowState.width(), 1200);
    EXPECT_EQ (textOf (*reader.patterns.paintPatterns[5]), "0 0.5 0 0 ");
}

// The file is the user's: values that do not read give the defaults, and the
// window's scale and size are held to what it can show.
TEST_F (Settings, BadValuesAreHeldToTheirRanges)
{
    // Each row holds the file's contents, then the scale, width and height the new instance must
    // show. Scale is held to 1..2 and width and height to 640..1920. A value that does not read as
    // a number of its type gives the default, as 1e999 does by overflowing a float and
    // 99999999999999999999 by overflowing an int.
    struct Case
    {
        juce::String values;
        float scale;
        int width;
        int height;
    };
    const Case cases[] = {
        { value ("scale", "1.5") + value ("width", "800"), 1.5f, 800, 640 },
        { value ("width", "5000") + value ("height", "-5"), 1.0f, 1920, 640 },
        { value ("scale", "0"), 1.0f, 640, 640 },
        { value ("scale", "50"), 2.0f, 640, 640 },
        { value ("scale", "nan") + value ("width", "inf") + value ("height", "big"), 1.0f, 640, 640 },
        { value ("scale", "1e999") + value ("width", "99999999999999999999"), 1.0f, 640, 640 },
        { value ("scale", "1.1"), 1.1f, 640, 640 },
    };

    for (const auto& c : cases)
    {
        write (c.values);
        // Each row's write replaces the previous row's file, and a new instance reads it in its
        // constructor.
        KOLVEXAudioProcessor processor;
        EXPECT_EQ (processor.windowState.scale(), c.scale) << c.values;
        EXPECT_EQ (processor.windowState.width(), c.width) << c.values;
        EXPECT_EQ (processor.windowState.height(), c.height) << c.values;
    }
}

TEST_F (Settings, GarbageFileGivesTheDefaultsAndIsReplacedOnSave)
{
    folder.createDirectory();
    // Neither XML nor settings, so the instance must fall back to every default.
    file.replaceWithText ("\x01 this is not < a settings file &&");

    KOLVEXAudioProcessor processor;
    EXPECT_EQ (processor.windowState.width(), 640);
    EXPECT_EQ (textOf (*processor.patterns.paintPatterns[0]),
               Pattern::toText (Presets::parsePreset (Presets::getPaintPresets()[0])));

    processor.windowState.setSize (700, processor.windowState.height());
    // The save overwrites the garbage, and the next instance reads the new width from it.
    processor.saveSettings();
    KOLVEXAudioProcessor next;
    EXPECT_EQ (next.windowState.width(), 700);
}

// A save writes a new file and renames it over the old one, so a crash while
// saving leaves the old file whole.
TEST_F (Settings, SaveReplacesTheFileByRename)
{
    KOLVEXAudioProcessor processor;
    processor.saveSettings();

    // The inode identifies the file on disk: writing in place keeps it, while renaming a new file
    // over the path gives a different one.
    struct stat before
    {
    };
    ASSERT_EQ (stat (file.getFullPathName().toRawUTF8(), &before), 0);

    processor.windowState.setSize (900, processor.windowState.height());
    processor.saveSettings();

    struct stat after
    {
    };
    ASSERT_EQ (stat (file.getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_NE (before.st_ino, after.st_ino);
    // Only the settings file is left in the folder, so no temporary file from the save stays
    // behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (Settings, FileLivesInTheXdgConfigFolderElseInDotConfig)
{
    // Kept so that the test main's per-process folder can be set back for later tests.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const juce::File home ("~");
    const auto dotConfig = home.getChildFile (".config/KOL-VEX/KOL-VEX.settings");

    // An absolute XDG_CONFIG_HOME is used as given. An empty or relative one is ignored, as is an
    // unset one below, and the file then goes under ~/.config.
    const std::pair<juce::String, juce::File> cases[] = {
        { home.getFullPathName() + "/elsewhere", home.getChildFile ("elsewhere/KOL-VEX/KOL-VEX.settings") },
        { "", dotConfig },
        { "relative/path", dotConfig },
    };

    for (const auto& [value, expected] : cases)
    {
        // Each row sets the variable and then builds a new processor to read it.
        setenv ("XDG_CONFIG_HOME", value.toRawUTF8(), 1);
        KOLVEXAudioProcessor processor;
        EXPECT_EQ (processor.codec.settingsFile(), expected) << value;
    }

    unsetenv ("XDG_CONFIG_HOME");
    {
        KOLVEXAudioProcessor processor;
        EXPECT_EQ (processor.codec.settingsFile(), dotConfig);
    }

    setenv ("XDG_CONFIG_HOME", xdg.toRawUTF8(), 1);
}

// A file that JUCE's XML parser cannot read safely (nested too deep, malformed
// UTF-8) is set aside whole, and the defaults apply.
TEST_F (Settings, FileUnsafeForTheParserIsSetAside)
{
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    for (const auto& content :
         { value ("width", "800") + juce::String (deep), value ("width", "800") + juce::String::fromUTF8 ("\xe2\x82", 2) })
    {
        write (content);
        // Recorded to show that the set-aside file is the whole file, moved unchanged.
        const auto size = file.getSize();

        KOLVEXAudioProcessor processor;
        EXPECT_EQ (processor.windowState.width(), 640);

        const auto setAside = folder.getChildFile ("KOL-VEX.settings.unreadable");
        EXPECT_EQ (setAside.getSize(), size);
        // The unreadable file no longer sits at the settings path, so the save below writes a
        // fresh one there.
        EXPECT_FALSE (file.exists());

        processor.saveSettings();
        EXPECT_TRUE (file.existsAsFile());
    }
}
