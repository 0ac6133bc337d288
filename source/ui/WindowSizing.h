#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Which of the window's sizes is the user's own, and what size a new UI scale
// asks the host for.
//
// A host may keep its window larger than the window asks, answering the request
// with its own size (Ardour gives a plug-in's window its first size as the
// least it may have). The window lays itself out at that size, but it is the
// host's: saved, it would come back in every later window. A host answers on one
// of the next turns of its loop, before a user could take the window's edge, so
// the first size other than the one asked that comes within `answerMilliseconds`
// of the request is taken for the host's answer.
//
// A scale also asks for no window larger than the room the screen's work area
// leaves it: the largest size in the window's proportions, within its limits.
//
// Message thread.
class WindowSizing
{
public:
    static constexpr juce::uint32 answerMilliseconds = 1000;

    // The window asked the host for this size of its own (in its own units).
    void asked (juce::Rectangle<int> size);
    // Whether the window's new size is the user's (a drag of the host window's
    // edge, or the size asked for), not the host's answer to a request.
    bool isUsersSize (juce::Rectangle<int> size);

    // `size` at `scale` if it fits `room` (both in desktop units), else the largest
    // size in its proportions that does, within [minSize, maxSize] each way; the
    // limits hold where the room is smaller still, and no room means no limit.
    static juce::Rectangle<int> fitting (juce::Rectangle<int> size, float scale, juce::Rectangle<int> room, int minSize,
                                         int maxSize);

    // The room for `component` (the window's content), in desktop units: the work
    // area of the screen it is on, less what the top-level window around it holds
    // besides (a host's bar, the Standalone's, a window manager's title). Empty
    // where it is on no screen.
    static juce::Rectangle<int> roomOnScreen (const juce::Component& component);

private:
    juce::Rectangle<int> askedSize;
    juce::uint32 askedAt = 0;
    bool awaitingAnswer = false;
};
