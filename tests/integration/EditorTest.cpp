#include "BackgroundLoop.h"
#include "BundleTest.h"
#include "EditorWindow.h"
#include "TestSignal.h"
#include "Transport.h"

#include <cstdlib>

// The plug-in's own editor as a host opens it: through its VST3 view, in a window
// on the X display, its pixels read back from the X server.
namespace
{
const juce::Colour background { 0xff181818 };
const juce::Colour litPatternButton { 0xff00e672 };
const juce::Rectangle<int> firstPatternButton { 15, 50, 23, 25 };   // pattern 1, the one a new instance plays

const juce::Rectangle<int> titleBox { 265, 55, 110, 25 };     // the About overlay's title ...
const juce::Rectangle<int> hintsBox { 45, 200, 510, 195 };    // ... and its hints, at scale 1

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

bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }

// Runs `kvhost snapshot` on the bundle and loads the picture it wrote. Each run
// gets a home of its own: the window keeps its size and scale in the per-user
// settings file, which `settings` (the file's XML), when given, is written to first.
// With `ownDisplay` it runs on an X server of its own, so that windows and pointer
// moves of the tests running beside it cannot come between its clicks.
juce::Image snapshot (const juce::StringArray& options, const juce::String& settings = {}, bool ownDisplay = false)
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
        command.addArray ({ "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24" });
    command.addArray ({ "env", "HOME=" + home.getFullPathName(), "XDG_CONFIG_HOME=" + config.getFullPathName(),
                        KVHOST, "snapshot", KOLVEX_BUNDLE, "--out", file.getFullPathName() });
    command.addArray (options);

    juce::ChildProcess kvhost;
    juce::Image image;

    if (kvhost.start (command))
    {
        const auto output = kvhost.readAllProcessOutput();
        EXPECT_EQ (kvhost.getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains (file.getFullPathName())) << output;
        image = juce::ImageFileFormat::loadFrom (file);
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

using EditorThroughHost = BundleTest;
} // namespace

TEST (EditorSnapshot, PictureShowsTheWindowBackgroundAtTheHostsScale)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    for (const int scale : { 1, 2 })
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        const auto picture = scale == 1 ? pictureOfANewInstance()
                                        : snapshot ({ "--scale", "2", "--signal", "sweep", "--seconds", "1" });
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
    EXPECT_GT (pixelsOf (picture, litPatternButton, firstPatternButton), firstPatternButton.getWidth() * firstPatternButton.getHeight() / 3);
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

// The settings button at the top right opens the menu, whose "About" item opens the
// overlay. The menu is a window of its own, placed below the button where the screen
// leaves it room, so the run has a 1280 x 1024 screen of its own.
TEST (EditorSnapshot, AboutOverlayOpensFromTheSettingsMenu)
{
    if (! juce::File ("/usr/bin/xvfb-run").existsAsFile())
        GTEST_SKIP() << "needs xvfb-run";

    const auto picture = snapshot ({ "--size", "640x640", "--scale", "1", "--click", "612,27", "--click", "555,275" }, {}, true);
    ASSERT_TRUE (picture.isValid());
    writePicture (picture, "kolvex-about-snapshot.png");

    // the backdrop darkens the whole window, the lit pattern button too
    const auto corner = picture.getPixelAt (3, 3);
    EXPECT_LT (corner.getRed() + corner.getGreen() + corner.getBlue(), 3 * background.getRed() / 2) << corner.toDisplayString (true);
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
    juce::AudioBuffer<float> block (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    Transport transport ({ 48000.0, 120.0, 0.0, true, std::nullopt });
    instance.setPlayHead (&transport);
    const juce::ScopeGuard detachTransport { [&] { instance.setPlayHead (nullptr); } };
    int position = 0;

    BackgroundLoop audio ([&]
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
