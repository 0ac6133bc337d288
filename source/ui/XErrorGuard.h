#pragma once

// Keeps X errors on JUCE's own display connection away from the process's X error
// handler. In a plug-in that handler is the host's, and a GTK host's ends the
// process on any error; yet the plug-in's requests fail whenever the host destroys
// a window between two of them (JUCE asks who has the focus, then walks up from that
// window), which no care on the plug-in's side can prevent. Errors on every other
// connection still go on to the handler installed before, exactly as without it.
//
// The handler goes on top with every guard made (over any handler installed since),
// and comes off a turn of the message loop after the last one goes (JUCE destroys a
// window after the editor in it), or when JUCE's GUI shuts down, whichever is
// first. It comes off only if it is still the installed one. A handler installed
// over it may pass errors on to it, so it then stays in that chain, passing on every
// error but those of JUCE's display (all of them once that display has closed), and
// the library it lives in is kept loaded for good, so that the chain never calls
// into unloaded code.
//
// Made and destroyed on the message thread. Does nothing where there is no X display.
class XErrorGuard
{
public:
    XErrorGuard();
    ~XErrorGuard();

    XErrorGuard (const XErrorGuard&) = delete;
    XErrorGuard& operator= (const XErrorGuard&) = delete;
};
