#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>
#include <vector>

// Windows of the X server handled behind JUCE's back, on a connection of the
// test's own: as a host hides the window it embeds an editor in, or as a window
// manager unmaps a minimised one. The pointer too, moved and clicked through
// XTest as a user's is, and the screen's pixels as the server shows them.
// Every call waits until the server has done it.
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

    // A press and release of a key (by its X name, as "F5"), sent to a window as
    // a host hands a key on.
    void sendKey (std::uintptr_t window, const char* keyName);

    // The X input focus put on a window, as JUCE puts it on its own on a click.
    void focus (std::uintptr_t window);
    // A key typed on the keyboard through XTest, by its X name after any of the
    // modifiers "ctrl+", "shift+" and "alt+" held with it ("ctrl+shift+z").
    void typeKey (const std::string& keys);
    // The key presses and releases that reach `window` from now on are kept, and
    // keysHeard() takes them: "press ctrl+s", "release ctrl+s".
    void listenForKeys (std::uintptr_t window);
    std::vector<std::string> keysHeard();

    // The pointer, in screen pixels, and its left button.
    void movePointer (int x, int y);
    void click();

    // A screen pixel as 0xRRGGBB.
    std::uint32_t pixel (int x, int y);

private:
    void* display = nullptr;

    XWindows (const XWindows&) = delete;
    XWindows& operator= (const XWindows&) = delete;
};
