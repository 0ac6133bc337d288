#include <gtest/gtest.h>

#include "OnScreen.h"
#include "UiTestSupport.h"
#include "XErrors.h"
#include "XWindows.h"

#include <functional>

// The watch tells its owner of every turn of isOnScreen, and of nothing else:
// whatever turns it, JUCE's components (visibility, a covering sibling, another
// window) or the X server behind JUCE's back (its window or a host's above it
// unmapped, reparented, destroyed).
TEST (OnScreenWatch, ToldOfEveryTurnOfWhetherTheComponentCanBeSeen)
{
    ASSERT_TRUE (keepXErrorsNonFatal());
    XWindows x;
    ASSERT_TRUE (x.isOpen());

    juce::Component window, component, front;
    window.setBounds (0, 0, 200, 200);
    component.setBounds (10, 10, 100, 100);
    front.setBounds (0, 0, 150, 150);
    window.addAndMakeVisible (component);
    window.addChildComponent (front); // in front of the component, hidden
    window.setVisible (true);

    std::vector<bool> told;
    OnScreenWatch watch (component, [&] (bool onScreen) { told.push_back (onScreen); });

    const auto host = x.createParent (200, 200);
    const auto otherHost = x.createParent (200, 200);
    x.unmap (otherHost);
    const auto peerWindow = [&] { return (std::uintptr_t) window.getPeer()->getNativeHandle(); };

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool seen;
    };

    const Step steps[] {
        { "its window put on the desktop", [&] { window.addToDesktop (0); }, true },
        { "its window unmapped behind JUCE's back", [&] { x.unmap (peerWindow()); }, false },
        { "mapped again", [&] { x.map (peerWindow()); }, true },
        { "a sibling in front spans it", [&] { front.setVisible (true); }, false },
        { "the sibling moved off it", [&] { front.setTopLeftPosition (120, 120); }, true },
        { "it is hidden", [&] { component.setVisible (false); }, false },
        { "shown", [&] { component.setVisible (true); }, true },
        { "its window removed from the desktop", [&] { window.removeFromDesktop(); }, false },
        { "put into a host's window", [&] { window.addToDesktop (0, (void*) host); }, true },
        { "the host's window unmapped", [&] { x.unmap (host); }, false },
        { "mapped again", [&] { x.map (host); }, true },
        { "the host's window put into an unmapped one", [&] { x.reparent (host, otherHost); }, false },
        { "back onto the root", [&] { x.reparent (host, 0); }, true },
    };

    pumpMessages();
    ASSERT_EQ (told, std::vector<bool> { false }) << "the first answer at once";

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto before = told;
        step.change();

        // the X server's word comes on a later turn of the message loop
        for (int i = 0; i < 100 && watch.isOnScreen() != step.seen; ++i)
            pumpMessages (10);
        pumpMessages (50);

        EXPECT_EQ (isOnScreen (component), step.seen) << "the rule itself";
        EXPECT_EQ (watch.isOnScreen(), step.seen);

        auto expected = before;
        if (step.seen != before.back())
            expected.push_back (step.seen);
        EXPECT_EQ (told, expected) << "told of the turn alone";
    }

    window.removeFromDesktop();
    x.destroy (host);
    x.destroy (otherHost);
}
