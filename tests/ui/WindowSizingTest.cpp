#include "WindowSizing.h"
#include "EditorProbe.h"

// What a new UI scale asks the host for: the user's size where the screen has
// room for it at that scale, else the largest in its proportions that fits.
TEST (WindowSizing, AScaleAsksForNoWindowLargerThanTheRoomOnScreen)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> size;
        float scale;
        juce::Rectangle<int> room, asked;
    };

    const Case cases[] {
        { "room enough", { 640, 640 }, 2.0f, { 2560, 1600 }, { 640, 640 } },
        { "too tall", { 1280, 1280 }, 1.25f, { 2560, 1600 }, { 1280, 1280 } },
        { "too tall at 200 %", { 1400, 1400 }, 2.0f, { 2560, 1545 }, { 772, 772 } },
        { "too wide, in proportion", { 1600, 1200 }, 2.0f, { 2000, 2000 }, { 1000, 750 } },
        { "held to the least size", { 1600, 800 }, 2.0f, { 1000, 2000 }, { 640, 640 } },
        { "a room smaller than the least size", { 640, 640 }, 2.0f, { 800, 800 }, { 640, 640 } },
        { "no room known", { 1920, 1920 }, 2.0f, {}, { 1920, 1920 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WindowSizing::fitting (c.size, c.scale, c.room, WindowState::minSize, WindowState::maxSize), c.asked)
            << c.what;
}

namespace
{
// The host's window around the editor, which takes the editor's size, as a host
// answers JUCE's VST3 layer.
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& editor)
    {
        addAndMakeVisible (editor);
        childBoundsChanged (&editor);
        addToDesktop (0);
        setVisible (true);
    }

    void childBoundsChanged (juce::Component* child) override
    {
        setSize (child->getBoundsInParent().getWidth(), child->getBoundsInParent().getHeight());
    }
};
} // namespace

// On the display's own screen (2560 x 2048): a window of 1920 x 1920 set to 125 %
// in the settings menu would be 2400 pixels tall; it takes 1638 x 1638, the
// largest square within the screen at that scale, and shows whole on it.
TEST (WindowSizing, AScaleChosenInTheMenuKeepsTheWindowOnTheScreen)
{
    ASSERT_TRUE (keepXErrorsNonFatal());
    OpenEditor w (1920, 1920);
    HostWindow host (*w.editor);
    pumpMessages();

    const auto& display = *juce::Desktop::getInstance().getDisplays().getDisplayForRect (host.getScreenBounds());
    ASSERT_EQ (display.userArea.getHeight(), 2048) << "the screen the test's display has";

    w.probe().settings().handleMenuResult (2); // 125 %
    pumpMessages();

    EXPECT_EQ (w.processor.windowState.scale(), 1.25f);
    EXPECT_EQ (w.editor->getLocalBounds(), juce::Rectangle<int> (1638, 1638));
    EXPECT_TRUE (display.userArea.contains (host.getScreenBounds())) << host.getScreenBounds().toString();
    EXPECT_EQ (w.processor.windowState.width(), 1638) << "the window's own size, which the screen chose";

    w.probe().settings().handleMenuResult (1); // 100 %
    pumpMessages();
    EXPECT_EQ (host.getScreenBounds().getHeight(), 1638) << "room enough at 100 %";
    w.editor.reset();
}
