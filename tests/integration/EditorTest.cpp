#include "BackgroundLoop.h"
#include "BundleTest.h"
#include "EditorWindow.h"
#include "PluginStateXml.h"
#include "TestSignal.h"
#include "Transport.h"

#include <cstdlib>

// The plug-in's own editor as a host opens it: through its VST3 view, in a window
// on the X display, its pixels read back from the X server.
namespace
{
const juce::Colour background { 0xff181818 };
const juce::Colour litPatternButton { 0xff00e672 };
const juce::Rectangle<int> firstPatternButton { 15, 50, 23, 25 }; // pattern 1, the one a new instance plays

const juce::Rectangle<int> titleBox { 265, 55, 110, 25 };  // the About overlay's title ...
const juce::Rectangle<int> hintsBox { 45, 200, 510, 195 }; // ... and its hints, at scale 1

// The per-user settings file with the settings menu's UI scale of 150 %.
const juce::String scaleSettings = R"(<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="scale" val="1.5"/>
</PROPERTIES>
)";

juce::Rectangle<int> scaled (juce::Rectangle<int> area, float scale)
{
    return area.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
}

// Leaves a picture in /tmp to look at when a check fails.
void writePicture (const juce::Image& image, const char* name)
{
    juce::File file ("/tmp/" + juce::String (name));
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

bool haveDisplay()
{
    return std::getenv ("DISPLAY") != nullptr;
}

// What a run of the host left besides its picture: its messages and the settings file.
struct HostRun
{
    juce::String output, settingsAfter;
};

// Runs `kvhost snapshot` on the bundle and loads the picture it wrote. Each run
// gets a home of its own: the window keeps its size and scale in the per-user
// settings file, which `settings` (the file's XML), when given, is written to first.
// With `ownDisplay` it runs on an X server of its own, so that windows and pointer
// moves of the tests running beside it cannot come between its clicks.
juce::Image snapshot (const juce::StringArray& options, const juce::String& settings = {}, bool ownDisplay = false,
                      HostRun* run = nullptr)
{
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    const auto config = home.getChildFile (".config");

    if (settings.isNotEmpty())
    {
        const auto file = config.getChildFile ("KOL-VEX").getChildFile ("KOL-VEX.settings");
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (settings));
    }

    const auto file = juce::File::createTempFile (".png");
    juce::StringArray command;
    if (ownDisplay)
        command.addArray ({ "xvfb-run", "-a", "-s", "-screen 0 2560x1600x24" });
    command.addArray ({ "env", "HOME=" + home.getFullPathName(), "XDG_CONFIG_HOME=" + config.getFullPathName(), KVHOST,
                        "snapshot", KOLVEX_BUNDLE, "--out", file.getFullPathName() });
    command.addArray (options);

    juce::ChildProcess kvhost;
    juce::Image image;

    if (kvhost.start (command))
    {
        const auto output = kvhost.readAllProcessOutput();
        EXPECT_EQ (kvhost.getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains (file.getFullPathName())) << output;
        image = juce::ImageFileFormat::loadFrom (file);

        if (run != nullptr)
            *run = { output, config.getChildFile ("KOL-VEX").getChildFile ("KOL-VEX.settings").loadFileAsString() };
    }

    file.deleteFile();
    home.deleteRecursively();
    return image;
}

// The picture of a new instance at scale 1 after a second of a sweep, taken once.
const juce::Image& pictureOfANewInstance()
{
    static const auto picture = snapshot ({ "--signal", "sweep", "--seconds", "1" });
    return picture;
}

int pixelsOf (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y) == colour;

    return count;
}

// A value of the settings file's XML, empty where it is not.
juce::String settingsValue (const juce::String& settingsXml, const char* name)
{
    if (const auto settings = juce::parseXML (settingsXml))
        for (auto* v : settings->getChildWithTagNameIterator ("VALUE"))
            if (v->getStringAttribute ("name") == name)
                return v->getStringAttribute ("val");

    return {};
}

// The points of pattern 1 of "Basic 3" (program 43, seven points) once a rubber
// band over the whole view has selected them all and the gestures have run.
int pointsOfPattern1After (const juce::StringArray& gestures, HostRun* run = nullptr)
{
    const auto stateFile = juce::File::createTempFile ("state");
    juce::StringArray options { "--program", "43", "--drag", "3,113:637,637", "--state-out", stateFile.getFullPathName() };
    options.addArray (gestures);
    snapshot (options, {}, true, run);

    juce::MemoryBlock state;
    stateFile.loadFileAsData (state);
    stateFile.deleteFile();
    const auto xml = pluginXml (state);
    return xml == nullptr ? -1 : juce::StringArray::fromTokens (xml->getStringAttribute ("pattern0"), " ", "").size() / 4;
}

using EditorThroughHost = BundleTest;
} // namespace

TEST (EditorSnapshot, PictureShowsTheWindowBackgroundAtTheHostsScale)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    for (const int scale : { 1, 2 })
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        const auto picture =
            scale == 1 ? pictureOfANewInstance() : snapshot ({ "--scale", "2", "--signal", "sweep", "--seconds", "1" });
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), 640 * scale);
        EXPECT_EQ (picture.getHeight(), 640 * scale);

        // the corners above the title and the settings button
        EXPECT_EQ (picture.getPixelAt (3 * scale, 3 * scale), background);
        EXPECT_EQ (picture.getPixelAt (picture.getWidth() - 3 * scale, 3 * scale), background);
    }
}

TEST (EditorSnapshot, PictureShowsTheLitPatternButton)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto& picture = pictureOfANewInstance();
    ASSERT_TRUE (picture.isValid());
    EXPECT_GT (pixelsOf (picture, litPatternButton, firstPatternButton),
               firstPatternButton.getWidth() * firstPatternButton.getHeight() / 3);
}

TEST (EditorSnapshot, PictureHasTheSizeAskedFor)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto picture = snapshot ({ "--size", "1000x800" });
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1000);
    EXPECT_EQ (picture.getHeight(), 800);
}

TEST (EditorSnapshot, UIScaleFromTheSettingsFileScalesTheWholeWindow)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto picture = snapshot ({ "--scale", "1", "--signal", "sweep", "--seconds", "1" }, scaleSettings);
    ASSERT_TRUE (picture.isValid());
    writePicture (picture, "kolvex-scale-snapshot.png");
    EXPECT_EQ (picture.getWidth(), 960);
    EXPECT_EQ (picture.getHeight(), 960);
    EXPECT_EQ (picture.getPixelAt (4, 4), background);
    EXPECT_EQ (picture.getPixelAt (955, 4), background);

    const auto button = scaled (firstPatternButton, 1.5f);
    EXPECT_GT (pixelsOf (picture, litPatternButton, button), button.getWidth() * button.getHeight() / 3);
    EXPECT_EQ (pixelsOf (picture, litPatternButton, firstPatternButton), 0) << "not where it stands at scale 1";
}

// A host that gives its window a size below the limits without keeping to the
// view's size check (Ardour resizes its plug-in windows so): at 150 % a window of
// 640 x 640 host pixels is one of 427 window pixels. The window takes 640 again,
// which the host sees as 960 x 960, looks as one opened at that size, and 640
// reaches the settings file.
TEST (EditorSnapshot, HostResizeBelowTheLimitsAtOneAndAHalfIsHeldTo640)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    HostRun run;
    const auto resized = snapshot ({ "--host-resize", "640x640" }, scaleSettings, false, &run);
    const auto opened = snapshot ({}, scaleSettings);
    ASSERT_TRUE (resized.isValid() && opened.isValid());
    writePicture (resized, "kolvex-host-resize-snapshot.png");

    EXPECT_TRUE (run.output.contains ("size check of 640 x 640 answered 960 x 960")) << run.output;
    EXPECT_TRUE (run.output.contains ("editor of 960 x 960 pixels")) << run.output;
    ASSERT_EQ (resized.getBounds(), opened.getBounds());

    int differing = 0;
    for (int y = 0; y < resized.getHeight(); ++y)
        for (int x = 0; x < resized.getWidth(); ++x)
            differing += resized.getPixelAt (x, y) != opened.getPixelAt (x, y);
    EXPECT_EQ (differing, 0) << "the layout of a window at 640";

    EXPECT_EQ (settingsValue (run.settingsAfter, "width"), "640");
    EXPECT_EQ (settingsValue (run.settingsAfter, "height"), "640");
    EXPECT_EQ (settingsValue (run.settingsAfter, "scale"), "1.5");
}

// A host that keeps its window at least as large as it first was (as Ardour
// does): opened at 200 %, 1280 x 1280, and set to 100 % in the settings menu, the
// window asks for 640 x 640 and is laid out at the 1280 x 1280 the host keeps,
// but the user's size stays 640: the next window opens at 640 x 640.
TEST (EditorSnapshot, AHostThatKeepsItsWindowLargerKeepsNotTheUsersSize)
{
    if (! juce::File ("/usr/bin/xvfb-run").existsAsFile())
        GTEST_SKIP() << "needs xvfb-run";

    const juce::String doubleScale = R"(<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="scale" val="2.0"/>
</PROPERTIES>
)";

    // the settings button, "UI Scale", then "100%" in the submenu beside it, at scale 2
    HostRun run;
    const auto kept = snapshot ({ "--host-min", "1280x1280", "--click", "1224,54", "--click", "1122,113", "--click", "1328,113" },
                                doubleScale, true, &run);
    ASSERT_TRUE (kept.isValid());
    writePicture (kept, "kolvex-host-min-snapshot.png");
    EXPECT_EQ (kept.getWidth(), 1280);
    EXPECT_GT (pixelsOf (kept, litPatternButton, firstPatternButton), 0) << "at scale 1";
    EXPECT_GT (pixelsOf (kept, litPatternButton, { 1230, 10, 50, 35 }), 100) << "the settings button at the right of 1280";
    EXPECT_EQ (settingsValue (run.settingsAfter, "scale"), "1.0");
    EXPECT_EQ (settingsValue (run.settingsAfter, "width"), "640");
    EXPECT_EQ (settingsValue (run.settingsAfter, "height"), "640");

    const auto next = snapshot ({}, run.settingsAfter);
    EXPECT_EQ (next.getBounds(), juce::Rectangle<int> (640, 640));
}

// The settings button at the top right opens the menu, whose "About" item opens the
// overlay. The menu is a window of its own, placed below the button where the screen
// leaves it room, so the run has a screen of its own.
TEST (EditorSnapshot, AboutOverlayOpensFromTheSettingsMenu)
{
    if (! juce::File ("/usr/bin/xvfb-run").existsAsFile())
        GTEST_SKIP() << "needs xvfb-run";

    const auto picture = snapshot ({ "--size", "640x640", "--scale", "1", "--click", "612,27", "--click", "555,275" }, {}, true);
    ASSERT_TRUE (picture.isValid());
    writePicture (picture, "kolvex-about-snapshot.png");

    // the backdrop darkens the whole window, the lit pattern button too
    const auto corner = picture.getPixelAt (3, 3);
    EXPECT_LT (corner.getRed() + corner.getGreen() + corner.getBlue(), 3 * background.getRed() / 2)
        << corner.toDisplayString (true);
    EXPECT_EQ (pixelsOf (picture, litPatternButton, firstPatternButton), 0);

    // white text: the title over the pattern buttons, the hints over the view
    EXPECT_GT (pixelsOf (picture, juce::Colours::white, titleBox), 100);
    EXPECT_GT (pixelsOf (picture, juce::Colours::white, hintsBox), 1000);
    EXPECT_EQ (pixelsOf (pictureOfANewInstance(), juce::Colours::white, hintsBox), 0) << "the window alone shows no hints";
}

TEST_F (EditorThroughHost, OpensAndClosesTwentyTimesWhileAudioRuns)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    constexpr int blockSize = 512;
    auto& instance = plugin->instance();
    plugin->prepare (48000.0, blockSize, false);

    // a sweep, block after block, on a playing transport
    const auto sweep = TestSignal::generate (TestSignal::Kind::Sweep, 1, 48000, 48000.0, 120.0);
    juce::AudioBuffer<float> block (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
                                    blockSize);
    juce::MidiBuffer midi;
    Transport transport ({ 48000.0, 120.0, 0.0, true, std::nullopt });
    instance.setPlayHead (&transport);
    const juce::ScopeGuard detachTransport { [&] { instance.setPlayHead (nullptr); } };
    int position = 0;

    BackgroundLoop audio (
        [&]
        {
            for (int c = 0; c < block.getNumChannels(); ++c)
                block.copyFrom (c, 0, sweep, 0, position, blockSize);

            midi.clear();
            instance.processBlock (block, midi);
            transport.advance (blockSize);
            position = (position + blockSize) % (sweep.getNumSamples() - blockSize);
        });

    for (int i = 0; i < 20; ++i)
    {
        juce::String error;
        auto window = EditorWindow::open (*plugin, error);
        ASSERT_NE (window, nullptr) << error;
        EXPECT_FALSE (window->bounds().isEmpty());
        EditorWindow::run (20);
    }

    EXPECT_GT (audio.iterations(), 0);
}

// Delete after a rubber band over the whole view deletes the selected points,
// whether it comes from the keyboard with the X focus on the plug-in's window
// after the drag, or from a host that keeps the X focus on its own window and
// hands the key on to the plug-in's (as Ardour does with its keyboard-grab
// button on). On an X server of its own, as the drag goes through the pointer.
TEST (EditorSnapshot, DeleteReachesTheViewWhereverTheHostKeepsTheFocus)
{
    if (! juce::File ("/usr/bin/xvfb-run").existsAsFile())
        GTEST_SKIP() << "needs xvfb-run";

    EXPECT_EQ (pointsOfPattern1After ({}), 7) << "\"Basic 3\", selected only";
    EXPECT_EQ (pointsOfPattern1After ({ "--key", "Delete" }), 0) << "from the keyboard";
    EXPECT_EQ (pointsOfPattern1After ({ "--host-key", "Delete" }), 0) << "handed on by the host";
}

// After a rubber band in the view, the pointer resting over it and the X focus in
// the plug-in's window, the keys the window does not use reach the host's window
// with their modifiers, press and release, as the host's shortcuts need them.
// Delete deletes the selection and Ctrl+Z stays with the window (a host would
// delete or undo its own things); a key the host hands on itself never comes back.
TEST (EditorSnapshot, KeysTheWindowDoesNotUseGoOnToTheHostsWindow)
{
    if (! juce::File ("/usr/bin/xvfb-run").existsAsFile())
        GTEST_SKIP() << "needs xvfb-run";

    HostRun run;
    const auto points = pointsOfPattern1After (
        { "--key", "space", "--key", "ctrl+s", "--key", "Delete", "--key", "ctrl+z", "--key", "BackSpace", "--host-key", "F5" },
        &run);
    EXPECT_EQ (points, 0) << "Delete reached the view";

    juce::StringArray keys;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.startsWith ("key at the host's window: "))
            keys.add (line.fromFirstOccurrenceOf (": ", false, false));

    EXPECT_EQ (keys, juce::StringArray ({ "press space", "release space", "press ctrl+s", "release ctrl+s" })) << run.output;
}

// The host hears of every edit that changes the state beside the parameters (as
// JUCE's VST3 hosting reports the plug-in's setDirty), so it can mark its session
// unsaved; nothing of a program the host chose itself, nor of a window opened and
// closed or a rubber band that only selects. On an X server of its own, as the
// gestures go through the pointer.
TEST (EditorSnapshot, EditsTellTheHostOfUnsavedChanges)
{
    if (! juce::File ("/usr/bin/xvfb-run").existsAsFile())
        GTEST_SKIP() << "needs xvfb-run";

    struct Case
    {
        const char* what;
        juce::StringArray options; // "Basic 3" (program 43) has a point at (91, 196)
        bool tells;
    };

    const Case cases[] {
        { "a program chosen by the host, the window opened and closed", { "--program", "43" }, false },
        { "a rubber band over the whole view", { "--program", "43", "--drag", "3,113:637,637" }, false },
        { "a point dragged", { "--program", "43", "--drag", "91,196:91,400" }, true },
        { "the selection deleted", { "--program", "43", "--drag", "3,113:637,637", "--key", "Delete" }, true },
        // the settings button, "Options", then "Dual smooth" in the submenu beside it
        { "a settings-menu option", { "--click", "612,27", "--click", "555,79", "--click", "687,199" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostRun run;
        snapshot (c.options, {}, true, &run);

        const auto line = run.output.fromFirstOccurrenceOf ("host told of unsaved changes: ", false, false);
        ASSERT_TRUE (line.isNotEmpty()) << run.output;
        const int told = line.getIntValue();

        if (c.tells)
            EXPECT_GE (told, 1);
        else
            EXPECT_EQ (told, 0);
    }
}

// A GTK host's X error handler ends the host on any X error. The window opened
// and closed again and again, each time with the X focus inside it and the host's
// window destroyed while the plug-in hears that it lost the focus: its walk up
// from the window with the focus meets windows that are gone, and so do its paints
// and its closing. None of the window's failed requests reaches kvhost's handler,
// the window still draws afterwards, and the plug-in leaves no handler of its own
// installed (kvhost ends with an error otherwise). On an X server of its own, so
// that no other test's window takes the focus in between.
TEST (EditorSnapshot, HostWindowDestroyedAsTheFocusLeavesNeverEndsAHostWithAFatalXErrorHandler)
{
    if (! juce::File ("/usr/bin/xvfb-run").existsAsFile())
        GTEST_SKIP() << "needs xvfb-run";

    const auto picture = snapshot ({ "--fatal-x-errors", "--focus-close-rounds", "25" }, {}, true);
    ASSERT_TRUE (picture.isValid());
    EXPECT_GT (pixelsOf (picture, litPatternButton, firstPatternButton),
               firstPatternButton.getWidth() * firstPatternButton.getHeight() / 3);
}
