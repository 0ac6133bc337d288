#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE 7.0.5 on Linux reads the X connection only when its event loop (or a
// host's, for the plug-in) sees new bytes on the connection's socket. Xlib
// reads that socket too whenever JUCE waits for a reply from the X server (the
// pointer position, the focus, an XSync), and the events that arrive meanwhile
// wait in Xlib's queue, unseen, until more bytes come. An open pop-up menu asks
// for the pointer and the focus many times a second from its timers, and the
// window of a closed menu or dialog is destroyed with an XSync; with the
// pointer at rest, a press, a release or the redraw of what the pop-up covered
// can wait until the pointer moves again. This hands such events on while a
// pop-up menu, or a dialog or box it led to, is open, and a moment after.
class QueuedXEvents : private juce::Timer
{
public:
    QueuedXEvents() = default;

    // Dispatches the X events already in Xlib's queue, as the event loop does
    // on new bytes. Message thread.
    static void dispatch();

    // Keeps dispatching them until nothing has been modal for a moment (a menu
    // and its submenus, a file dialog, a box). Message thread.
    void dispatchWhileModal();

private:
    void timerCallback() override;

    juce::uint32 lastModal = 0; // when something was last seen modal

    JUCE_DECLARE_NON_COPYABLE (QueuedXEvents)
};
