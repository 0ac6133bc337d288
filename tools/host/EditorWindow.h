#pragma once

#include "HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

// A hosted plug-in's own editor, its VST3 view, in a top-level window on the X
// display, hosted the way a DAW hosts it: the window is the view's frame and run
// loop, and talks to the view only through the view's own calls (attached,
// checkSizeConstraint, onSize, setContentScaleFactor, removed). The plug-in draws
// into a native child window of its own, so its pixels are read back from the X
// server, and clicks and keys reach it as X events. Made, used and destroyed on
// the message thread; destroying it closes the editor.
class EditorWindow
{
public:
    // Opens the editor; null with error set when there is no X display or no editor.
    static std::unique_ptr<EditorWindow> open (HostedPlugin& plugin, juce::String& error);

    ~EditorWindow();

    // The least size, in host pixels, the host gives its window from now on. A
    // request of the view's for a smaller size is taken at once and answered on
    // a later turn with the window's size held to it (as Ardour answers).
    void setMinimumSize (juce::Rectangle<int> size);

    // The host's content scale, as a host with a scaled display sets it.
    void setScale (float scale);

    // Asks the view for a size in its own units (pixels at scale 1), as a host
    // does that keeps to the view's answer; a fixed-size view keeps its own.
    // Returns whether it took the size.
    bool setSize (int width, int height);

    struct Resize
    {
        juce::Rectangle<int> answered; // what the view's size check made of the size asked for
        juce::Rectangle<int> taken;    // the window's size once the view has settled
    };

    // A size in host pixels given to the view the way a window manager gives it
    // to a host's window (Ardour's, for one): the host checks it with the view
    // and then passes the window's new size to onSize, whatever the answer. A
    // view that keeps its limits asks for its own size back (resizeView).
    Resize hostResize (int width, int height);

    // The window's size in screen pixels: the editor's size times the scale.
    juce::Rectangle<int> bounds() const;

    // A left-button click, or a drag from one pixel of the window to another,
    // through the X server.
    void click (juce::Point<int> position);
    void drag (juce::Point<int> from, juce::Point<int> to);

    // A key, by its X name ("Delete", "a") after any of the modifiers "ctrl+",
    // "shift+" and "alt+", pressed on the keyboard: it goes where the X focus is,
    // the plug-in's window after a click into it. False for a name that is no key.
    bool pressKey (const juce::String& keyName);
    // A key as a host hands it on while it keeps the X focus itself (Ardour with
    // its keyboard-grab button on): the focus on the host's window, the key sent
    // to the plug-in's X window.
    bool forwardKey (const juce::String& keyName);

    // Each key press and release that reached the host's own window (the one the
    // view is attached to) since the window opened, as "press ctrl+s".
    juce::StringArray keysAtHostWindow();

    // The host's window destroyed while the plug-in loses the X focus, as when a
    // window manager's close button closes a host's plug-in window: the focus put in
    // the plug-in's window, then moved to a window inside the host's, the plug-in
    // told through XEmbed that it lost the focus, and the host's window destroyed
    // from another connection meanwhile, after a random wait: before, while or after
    // the plug-in asks the server where the focus is and walks up the window tree
    // from there. The window stays open without its X window; destroying it closes
    // the editor.
    void destroyHostWindowDuringFocusOut (juce::Random& random);

    // Runs the message loop, which also runs the plug-in's events, timers and painting.
    static void run (int milliseconds);

    // The window's pixels as the X server shows them; a null image when they cannot be read.
    juce::Image capture() const;

private:
    class Frame;
    class View;
    struct Display;

    EditorWindow (std::unique_ptr<Display>, std::unique_ptr<Frame>, std::unique_ptr<View>);

    void resizeFrameTo (juce::Rectangle<int> size);
    unsigned long pluginWindow() const;
    int shownTopLevelWindows() const;
    void waitForWindowsToSettle();
    unsigned int keyCode (const juce::String& keyName) const;
    std::optional<std::vector<unsigned int>> modifierCodes (const juce::String& keyName) const;
    void sendKey (unsigned long window, unsigned int code);
    void sendXEmbedMessage (unsigned long window, long message);

    std::unique_ptr<Display> display;
    std::unique_ptr<Frame> frame;
    std::unique_ptr<View> view;
    float scale = 1.0f;
};
