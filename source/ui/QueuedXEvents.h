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

    // Whether any X event waits in Xlib's queue; asks the server nothing.
    static bool anyWaiting();

    // Keeps dispatching them until nothing has been modal for a moment (a menu
    // and its submenus, a file dialog, a box). Message thread.
    void dispatchWhileModal();

private:
    void timerCallback() override;

    juce::uint32 lastModal = 0; // when something was last seen modal

    JUCE_DECLARE_NON_COPYABLE (QueuedXEvents)
};

// JUCE's repaint of a window reads the socket as well, for the server's word
// that a shared-memory picture is drawn, and leaves every other event it read
// in Xlib's queue: a key, a click or an exposure that arrives while a window
// repaints can wait there until the next bytes, which in a still window may
// never come. This hands such events on a frame later, at each frame of the
// window that holds `c`; the look is a count in memory, so a frame with none
// waiting costs nothing more.
class QueuedXEventsOfWindow : private juce::AsyncUpdater
{
public:
    explicit QueuedXEventsOfWindow (juce::Component& c);
    ~QueuedXEventsOfWindow() override;

private:
    // dispatched from a message of its own: an event can close the very window
    // whose frame found it
    void handleAsyncUpdate() override;

    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE (QueuedXEventsOfWindow)
};
