#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether a component's pixels can be seen now: it is showing as JUCE tells it
// (visible up to a desktop window that is not minimised), that window is viewable
// (mapped, and every window above it too: a host hides an editor by unmapping its
// own window, which JUCE does not notice), and no sibling in front of it, or in
// front of one of its parents, spans its whole area. Where the window system
// cannot answer, it counts as seen. Asking the window system takes a round trip
// to the X server. Message thread.
bool isOnScreen (const juce::Component& component);
