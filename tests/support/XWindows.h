#pragma once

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

private:
    void* display = nullptr;

    XWindows (const XWindows&) = delete;
    XWindows& operator= (const XWindows&) = delete;
};
