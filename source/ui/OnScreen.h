#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Whether a component's pixels can be seen now: it is showing as JUCE tells it
// (visible up to a desktop window that is not minimised), that window is viewable
// (mapped, and every window above it too: a host hides an editor by unmapping its
// own window, which JUCE does not notice), and no sibling in front of it, or in
// front of one of its parents, spans its whole area. Where the window system
// cannot answer, it counts as seen. Asking the window system takes a round trip
// to the X server. Message thread.
bool isOnScreen (const juce::Component& component);

// Follows isOnScreen (component) as it turns, without asking again and again:
// calls `changed` once with the first answer when it is built, and then with
// each new one, at once. JUCE tells it when the component, a parent of it or a
// sibling in front of either is shown, hidden, moved, reordered or given another
// window; the X server, on a connection of its own, when the component's X
// window or one above it (a host's) is mapped, unmapped (minimised too),
// reparented or destroyed. So the owner's timers need not run to notice either
// change, and a change JUCE tells of costs no round trip to the X server. A
// sibling's alpha turning is not heard (JUCE tells no one of it). The component
// outlives the watch (the watch is a member of it or of its owner). Message thread.
class OnScreenWatch
{
public:
    OnScreenWatch (juce::Component& component, std::function<void (bool onScreen)> changed);
    ~OnScreenWatch();

    bool isOnScreen() const;

private:
    class Listener;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE (OnScreenWatch)
};
