#pragma once

#include "HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A hosted plug-in's own editor, its VST3 view, in a top-level window on the X
// display, as a host shows it. The plug-in draws into a native child window of
// its own, so the host's component snapshots do not hold its pixels: they are
// read back from the X server, and clicks reach it as real pointer events. Made,
// used and destroyed on the message thread; destroying it closes the editor.
class EditorWindow
{
public:
    // Opens the editor; null with error set when there is no X display or no editor.
    static std::unique_ptr<EditorWindow> open (HostedPlugin& plugin, juce::String& error);

    ~EditorWindow();

    // The host's content scale, as a host with a scaled display sets it.
    void setScale (float scale);

    // Asks the editor for a size in its own units (pixels at scale 1); a fixed-size
    // editor keeps its own. Returns whether it took the size.
    bool setSize (int width, int height);

    // The window's size in screen pixels: the editor's size times the scale.
    juce::Rectangle<int> bounds() const;

    // A left-button click at a pixel of the window, through the X server.
    void click (juce::Point<int> position);

    // Runs the message loop, which also runs the plug-in's events, timers and painting.
    static void run (int milliseconds);

    // The window's pixels as the X server shows them; a null image when they cannot be read.
    juce::Image capture() const;

private:
    class Frame;
    struct Display;

    EditorWindow (std::unique_ptr<Display> display, std::unique_ptr<Frame> frame);

    std::unique_ptr<Display> display;
    std::unique_ptr<Frame> frame;
    float scale = 1.0f;
};
