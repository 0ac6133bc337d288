#include "EditorProbe.h"
#include "JuceDisplay.h"
#include "XWindows.h"

namespace
{
struct KeyCounter : juce::KeyListener
{
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        presses += key.getKeyCode() == juce::KeyPress::F5Key ? 1 : 0;
        return true;
    }

    int presses = 0;
};
} // namespace

// A key that reaches the plug-in's connection while its window repaints waits
// in Xlib's queue, with no new bytes on the socket to wake the event loop: in a
// still window, the key still arrives, a frame later.
TEST (QueuedXEvents, AKeyLeftQueuedByARepaintReachesTheStillWindow)
{
    XWindows x;
    ASSERT_TRUE (x.isOpen());
    OpenEditor w;
    ASSERT_TRUE (w.putOnScreen());
    KeyCounter keys;
    w.editor->addKeyListener (&keys);
    pumpMessages (200); // the window has painted and is still

    const auto window = (std::uintptr_t) w.editor->getPeer()->getNativeHandle();

    for (int round = 1; round <= 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        x.sendKey (window, "F5");
        ASSERT_TRUE (JuceDisplay::readIntoQueueAsARepaintDoes());

        const auto end = juce::Time::getMillisecondCounter() + 500;

        while (keys.presses < round && juce::Time::getMillisecondCounter() < end)
            pumpMessages (5);

        EXPECT_EQ (keys.presses, round);
    }

    w.editor->removeKeyListener (&keys);
}
