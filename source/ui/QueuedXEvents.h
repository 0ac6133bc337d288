#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE 7.0.5 on Linux reads the X connection only when its event loop (or a
// host's, for the plug-in) sees new bytes on the connection's socket. Xlib
// reads that socket too whenever JUCE waits for a reply from the X server (an
// open pop-up menu asks for the pointer and the focus many times a second, a
// closed menu's window is destroyed with an XSync), and so does JUCE's repaint
// of a window, as it looks for the server's word that a shared-memory picture
// is drawn; every other event read meanwhile waits in Xlib's queue, unseen,
// until more bytes come, which in a still window may be never: a key, a press,
// a release or the redraw of what a pop-up covered. This hands such events on a
// frame later, at each frame of the window that holds `c` (its menus and
// dialogs share the connection); the look is a count in memory, so a frame with
// none waiting costs nothing more.
class QueuedXEvents : private juce::AsyncUpdater
{
public:
    explicit QueuedXEvents (juce::Component& c);
    ~QueuedXEvents() override;

private:
    // dispatched from a message of its own: an event can close the very window
    // whose frame found it
    void handleAsyncUpdate() override;

    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE (QueuedXEvents)
};
