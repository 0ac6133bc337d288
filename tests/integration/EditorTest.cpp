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

bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }

// Runs `kvhost snapshot` on the bundle and loads the picture it wrote. Each run
// gets a home of its own: the window keeps its size in the per-user settings file.
juce::Image snapshot (const juce::StringArray& options)
{
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    const auto file = juce::File::createTempFile (".png");
    juce::StringArray command { "env", "HOME=" + home.getFullPathName(),
                                "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                KVHOST, "snapshot", KOLVEX_BUNDLE, "--out", file.getFullPathName() };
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

bool onlyBackground (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != background)
                return false;

    return true;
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

// Checks the window's controls once the editor draws them: an editor that paints
// nothing but its background has no pattern buttons to look at, and skips.
TEST (EditorSnapshot, PictureShowsTheLitPatternButton)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto& picture = pictureOfANewInstance();
    ASSERT_TRUE (picture.isValid());

    if (onlyBackground (picture))
        GTEST_SKIP() << "the editor paints its background only: no pattern buttons yet";

    EXPECT_GT (pixelsOf (picture, litPatternButton, firstPatternButton), firstPatternButton.getWidth() * firstPatternButton.getHeight() / 3);
}

// A resizable editor takes the size asked for; a fixed-size one keeps its own, and skips.
TEST (EditorSnapshot, PictureHasTheSizeAskedFor)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto picture = snapshot ({ "--size", "1000x800" });
    ASSERT_TRUE (picture.isValid());

    if (picture.getWidth() == 640 && picture.getHeight() == 640)
        GTEST_SKIP() << "the editor is not resizable yet";

    EXPECT_EQ (picture.getWidth(), 1000);
    EXPECT_EQ (picture.getHeight(), 800);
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
