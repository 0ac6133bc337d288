// JUCE's X window system and its bindings of the X library, which JUCE loads at run
// time: the plug-in itself links no X library.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostKeys.h"
#include "XWindowTree.h"

#include <algorithm>
#include <optional>

namespace
{
std::vector<HostKeys*> instances;

bool isUndoKey (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (! modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    return letter == 'z' || (letter == 'y' && ! modifiers.isShiftDown());
}

// Delete, Backspace and the undo keys, which stay with the window.
bool isWindowsOwn (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    return code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey || isUndoKey (key);
}
} // namespace

#if JUCE_LINUX || JUCE_BSD

// X's KeyPress, whose macro JUCE's own KeyPress class takes the place of.
constexpr int keyPressType = 2;

// JUCE takes every event of its connection through its binding of XNextEvent, on
// the message thread; while a window in a host lives, that binding is this one.
struct HostKeys::Hook
{
    static void install (bool on)
    {
        auto* x11 = on ? juce::X11Symbols::getInstance() : juce::X11Symbols::getInstanceWithoutCreating();

        if (x11 == nullptr)
            return;

        if (on && x11->xNextEvent != takeEvent)
        {
            takeFromXlib = x11->xNextEvent;
            x11->xNextEvent = takeEvent;
        }
        else if (! on && x11->xNextEvent == takeEvent)
        {
            x11->xNextEvent = takeFromXlib;
            lastKeyPress.reset();
        }
    }

    // The key press JUCE took last, once: JUCE hands it through the window before
    // it takes the next event.
    static std::optional<XKeyEvent> takeLastKeyPress()
    {
        const auto key = lastKeyPress;
        lastKeyPress.reset();
        return key;
    }

    // `key` as the host's window would have had it, moved by the window's position in it.
    static void send (XKeyEvent key, int type, const HandedOn& to)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        XEvent event {};
        key.type = type;
        key.window = to.hostWindow;
        key.subwindow = 0;
        key.x += to.dx;
        key.y += to.dy;
        event.xkey = key;
        x11->xSendEvent (key.display, to.hostWindow, True, type == keyPressType ? KeyPressMask : KeyReleaseMask, &event);
        x11->xFlush (key.display);
    }

private:
    static int takeEvent (::Display* display, XEvent* event)
    {
        const auto result = takeFromXlib (display, event);
        lastKeyPress.reset();

        if (event->type == keyPressType)
            lastKeyPress = event->xkey;
        else if (event->type == KeyRelease && ! event->xkey.send_event)
            for (auto* keys : instances)
                release (*keys, event->xkey);

        return result;
    }

    // JUCE holds its X lock while it takes an event; it is the one this thread holds.
    static void release (HostKeys& keys, const XKeyEvent& key)
    {
        auto& held = keys.handedOn;
        const auto found = std::find_if (held.begin(), held.end(), [&] (const HandedOn& h) { return h.keycode == key.keycode; });

        if (found == held.end() || key.window != keys.ownWindow())
            return;

        send (key, KeyRelease, *found);
        held.erase (found);
    }

    static inline juce::X11Symbols::XNextEvent takeFromXlib = nullptr;
    static inline std::optional<XKeyEvent> lastKeyPress;
};

#endif

HostKeys::HostKeys (juce::Component& w, bool host) : window (w), inHost (host)
{
#if JUCE_LINUX || JUCE_BSD
    if (! inHost)
        return;

    if (instances.empty())
        Hook::install (true);

    instances.push_back (this);
#endif
}

HostKeys::~HostKeys()
{
    const auto found = std::find (instances.begin(), instances.end(), this);

    if (found == instances.end())
        return;

    instances.erase (found);

#if JUCE_LINUX || JUCE_BSD
    if (instances.empty())
        Hook::install (false);
#endif
}

unsigned long HostKeys::ownWindow() const
{
    auto* peer = window.getTopLevelComponent()->getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

bool HostKeys::takeUnused (const juce::KeyPress& key)
{
    if (! inHost)
        return false;

    if (isWindowsOwn (key) || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return true;

#if JUCE_LINUX || JUCE_BSD
    const auto event = Hook::takeLastKeyPress();

    // A key the host sent is the host's already; one typed into another window of
    // the plug-in's (a menu's) is none of this window's.
    if (! event || event->send_event || event->window != ownWindow())
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    HandedOn sent { event->keycode, parentWindowOf (event->display, event->window).value_or (0), 0, 0 };
    ::Window child = 0;

    if (sent.hostWindow == 0
        || ! x11->xTranslateCoordinates (event->display, event->window, sent.hostWindow, 0, 0, &sent.dx, &sent.dy, &child))
        return false;

    Hook::send (*event, keyPressType, sent);

    // a key held down comes again and again, and its release once
    if (std::none_of (handedOn.begin(), handedOn.end(), [&] (const HandedOn& h) { return h.keycode == sent.keycode; }))
        handedOn.push_back (sent);

    return true;
#else
    return false;
#endif
}
