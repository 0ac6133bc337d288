#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Windows of the X server handled behind JUCE's back, on a connection of the
// test's own: as a host hides the window it embeds an editor in, or as a window
// manager unmaps a minimised one. Every call waits until the server has done it.
class XWindows
{
public:
    XWindows();
    ~XWindows();

    bool isOpen() const { return display != nullptr; }

    // A plain top-level window, mapped, for an editor to be embedded in.
    std::uintptr_t createParent (int width, int height);
    void destroy (std::uintptr_t window);

    void map (std::uintptr_t window);
    void unmap (std::uintptr_t window);
    // Into another window, or 0 for the root window, as a window manager frames a window.
    void reparent (std::uintptr_t window, std::uintptr_t parent);

    // What the server shows of a viewable window now; an empty image for any other.
    juce::Image capture (std::uintptr_t window);

private:
    void* display = nullptr;

    XWindows (const XWindows&) = delete;
    XWindows& operator= (const XWindows&) = delete;
};
