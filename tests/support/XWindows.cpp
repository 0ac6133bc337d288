/*
 * Implements XWindows on a private Xlib connection, kept as void* so the header needs no X
 * headers; asDisplay casts it back. Every request ends with XSync, so the server has processed it
 * before the call returns. Pointer and keyboard input go through XTest as if from real devices,
 * while sendKey posts events straight to one window. XGetImage reads pixels back for pixel and
 * capture.
 */
#include "XWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <initializer_list>
#include <utility>

namespace
{
Display* asDisplay (void* d)
{
    return static_cast<Display*> (d);
}
}

// XOpenDisplay(nullptr) uses the DISPLAY environment variable and gives null when no server can be
// reached, which isOpen reports.
XWindows::XWindows() : display (XOpenDisplay (nullptr)) {}

XWindows::~XWindows()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

std::uintptr_t XWindows::createParent (int width, int height)
{
    auto* d = asDisplay (display);
    // Border width, border pixel and background pixel are all 0.
    const auto window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    XMapWindow (d, window);
    XSync (d, False);
    return window;
}

void XWindows::destroy (std::uintptr_t window)
{
    XDestroyWindow (asDisplay (display), (Window) window);
    XSync (asDisplay (display), False);
}

void XWindows::map (std::uintptr_t window)
{
    XMapWindow (asDisplay (display), (Window) window);
    XSync (asDisplay (display), False);
}

void XWindows::unmap (std::uintptr_t window)
{
    XUnmapWindow (asDisplay (display), (Window) window);
    XSync (asDisplay (display), False);
}

void XWindows::movePointer (int x, int y)
{
    // A screen of -1 means the pointer's current screen.
    XTestFakeMotionEvent (asDisplay (display), -1, x, y, CurrentTime);
    XSync (asDisplay (display), False);
}

void XWindows::sendKey (std::uintptr_t window, const char* keyName)
{
    auto* d = asDisplay (display);

    // One press event, then one release event, for the same keycode.
    for (const auto type : { KeyPress, KeyRelease })
    {
        XEvent event {};
        auto& key = event.xkey;
        key.type = type;
        key.display = d;
        key.window = (Window) window;
        key.root = DefaultRootWindow (d);
        key.time = CurrentTime;
        key.same_screen = True;
        // The X key name is turned into a keysym and then into this display's keycode.
        key.keycode = XKeysymToKeycode (d, XStringToKeysym (keyName));
        XSendEvent (d, (Window) window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }

    XSync (d, False);
}

void XWindows::focus (std::uintptr_t window)
{
    // RevertToParent hands focus to the parent if the window stops being viewable.
    XSetInputFocus (asDisplay (display), (Window) window, RevertToParent, CurrentTime);
    XSync (asDisplay (display), False);
}

void XWindows::typeKey (const std::string& keys)
{
    auto* d = asDisplay (display);
    std::vector<KeyCode> held;
    std::string rest = keys;

    // Each prefix is removed once wherever it appears, and its left-hand key is held. For
    // "ctrl+shift+z", held becomes Control_L then Shift_L and rest becomes "z". Modifiers are held
    // in ctrl, shift, alt order whatever order the text gives.
    for (const auto& [prefix, modifier] : { std::pair { "ctrl+", "Control_L" }, { "shift+", "Shift_L" }, { "alt+", "Alt_L" } })
        if (const auto at = rest.find (prefix); at != std::string::npos)
        {
            held.push_back (XKeysymToKeycode (d, XStringToKeysym (modifier)));
            rest.erase (at, std::string (prefix).size());
        }

    const auto key = XKeysymToKeycode (d, XStringToKeysym (rest.c_str()));

    // Modifiers go down first and come up last, in reverse order, so the key press and release
    // both see them held.
    for (const auto modifier : held)
        XTestFakeKeyEvent (d, modifier, True, CurrentTime);

    XTestFakeKeyEvent (d, key, True, CurrentTime);
    XTestFakeKeyEvent (d, key, False, CurrentTime);

    for (auto m = held.rbegin(); m != held.rend(); ++m)
        XTestFakeKeyEvent (d, *m, False, CurrentTime);

    XSync (d, False);
}

void XWindows::listenForKeys (std::uintptr_t window)
{
    XSelectInput (asDisplay (display), (Window) window, KeyPressMask | KeyReleaseMask);
    XSync (asDisplay (display), False);
}

// Syncs first so pending events are queued, then drains the queue. Events other than key events
// are dropped, and events come only from windows selected through listenForKeys.
std::vector<std::string> XWindows::keysHeard()
{
    auto* d = asDisplay (display);
    XSync (d, False);
    std::vector<std::string> keys;

    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);

        if (event.type != KeyPress && event.type != KeyRelease)
            continue;

        std::string name = event.type == KeyPress ? "press " : "release ";

        // The state is the modifier state at the moment of the event, so "s" pressed with Control
        // down is reported as "press ctrl+s".
        for (const auto& [mask, modifier] : { std::pair { ControlMask, "ctrl+" }, { ShiftMask, "shift+" }, { Mod1Mask, "alt+" } })
            if ((event.xkey.state & (unsigned int) mask) != 0)
                name += modifier;

        // Index 0 is the unshifted keysym, so shift+a is reported as "shift+a", not "shift+A"; an
        // unnamed keysym gives "?".
        const auto* symbol = XKeysymToString (XLookupKeysym (&event.xkey, 0));
        keys.push_back (name + (symbol != nullptr ? symbol : "?"));
    }

    return keys;
}

void XWindows::click()
{
    // Button 1 is pressed and released wherever the pointer currently is.
    for (const auto pressed : { True, False })
        XTestFakeButtonEvent (asDisplay (display), Button1, pressed, CurrentTime);

    XSync (asDisplay (display), False);
}

std::uint32_t XWindows::pixel (int x, int y)
{
    auto* d = asDisplay (display);
    // A 1x1 image of the root window at the given position; null gives 0.
    auto* image = XGetImage (d, DefaultRootWindow (d), x, y, 1, 1, AllPlanes, ZPixmap);

    if (image == nullptr)
        return 0;

    // Keeps the low 24 bits, returned as 0xRRGGBB.
    const auto value = (std::uint32_t) XGetPixel (image, 0, 0) & 0xffffffu;
    XDestroyImage (image);
    return value;
}

void XWindows::reparent (std::uintptr_t window, std::uintptr_t parent)
{
    auto* d = asDisplay (display);
    // A parent of 0 means the root window; the window is placed at 0, 0 within its new parent.
    XReparentWindow (d, (Window) window, parent != 0 ? (Window) parent : DefaultRootWindow (d), 0, 0);
    XSync (d, False);
}

juce::Image XWindows::capture (std::uintptr_t window)
{
    auto* d = asDisplay (display);
    XSync (d, False);
    XWindowAttributes attributes;

    // An unmapped window, one under an unmapped ancestor, or a failed query all give an empty
    // image.
    if (XGetWindowAttributes (d, (Window) window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};

    auto* pixels =
        XGetImage (d, (Window) window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);

    if (pixels == nullptr)
        return {};

    // 8 bits of the channel that `mask` selects
    const auto level = [] (unsigned long pixel, unsigned long mask)
    { return mask == 0 ? 0 : (juce::uint8) ((pixel & mask) / (mask & -mask) * 255 / (mask / (mask & -mask))); };

    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto p = XGetPixel (pixels, x, y);
            // In level, mask & -mask isolates the mask's lowest bit. Dividing by it shifts the
            // channel down, and the result is scaled by the channel's maximum. For red_mask 0xf800
            // and a red field of 31, this gives 31*255/31 = 255.
            data.setPixelColour (
                x, y, juce::Colour (level (p, pixels->red_mask), level (p, pixels->green_mask), level (p, pixels->blue_mask)));
        }

    // The XImage is freed only after every pixel has been copied.
    XDestroyImage (pixels);
    return image;
}
