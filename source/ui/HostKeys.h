#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// In a host, the keys the plug-in's window does not use go on to the host. JUCE
// 7.0.5 takes the X input focus for its own window on every click in it, so X
// delivers every key there, and JUCE drops those no component uses: the host's
// shortcuts (Space for its transport, Ctrl+S to save) would do nothing until the
// user clicks the host. Such a key goes on as the X event it came in, with its
// modifiers, to the window the host gave the editor, and its release after it.
//
// The window keeps Delete and Backspace (with the host in front they delete what
// the host has selected, the plug-in among it), the undo keys Ctrl+Z, Ctrl+Shift+Z
// and Ctrl+Y (a host's undo would undo the host's edits, not the window's), and
// every key while a dialog or a menu of the window is open. A key the host sent
// itself (a host that keeps the focus hands keys on as events of its own) never
// goes back: no key goes round in a circle. JUCE's key carries no word of where it
// came from, so the X events JUCE takes from its connection are looked at as it
// takes them: the key press JUCE then hands through the window is the last one.
//
// Message thread.
class HostKeys
{
public:
    // `window`: the editor. `inHost`: false in the Standalone, which hands nothing on.
    HostKeys (juce::Component& window, bool inHost);
    ~HostKeys();

    // For a key that went through the whole window unused: true when the window
    // keeps it or it went on to the host, so nothing else is to take it.
    bool takeUnused (const juce::KeyPress& key);

private:
    struct HandedOn
    {
        unsigned int keycode;
        unsigned long hostWindow;
        int dx, dy; // the window's position in the host's
    };

    struct Hook; // what looks at the X events JUCE takes

    unsigned long ownWindow() const;

    juce::Component& window;
    const bool inHost;
    std::vector<HandedOn> handedOn; // pressed and sent on, not yet released

    JUCE_DECLARE_NON_COPYABLE (HostKeys)
};
