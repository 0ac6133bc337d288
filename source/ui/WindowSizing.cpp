// JUCE's X window system and its bindings of the X library, which JUCE loads at run
// time: the plug-in itself links no X library.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowSizing.h"
#include "XWindowTree.h"

#include <cmath>

namespace
{
#if JUCE_LINUX || JUCE_BSD
// The size of the top-level window around the X window `own`, the host's and
// the window manager's frame, in the X server's pixels; empty where it cannot be told.
juce::Rectangle<int> outermostAround (::Window own)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return {};

    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto top = own;

    for (;;)
    {
        const auto parent = parentWindowOf (display, top);

        if (! parent)
            return {};

        if (*parent == 0)
            break;

        top = *parent;
    }

    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;

    if (x11->xGetGeometry (display, top, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return {};

    return { (int) (width + 2 * border), (int) (height + 2 * border) };
}
#endif
} // namespace

void WindowSizing::asked (juce::Rectangle<int> size)
{
    askedSize = size;
    askedAt = juce::Time::getMillisecondCounter();
    awaitingAnswer = true;
}

bool WindowSizing::isUsersSize (juce::Rectangle<int> size)
{
    if (! awaitingAnswer)
        return true;

    if (juce::Time::getMillisecondCounter() - askedAt > answerMilliseconds)
    {
        awaitingAnswer = false;
        return true;
    }

    // the host may take the size asked for first and answer with its own after it
    if (size == askedSize)
        return true;

    awaitingAnswer = false;
    return false;
}

juce::Rectangle<int> WindowSizing::fitting (juce::Rectangle<int> size, float scale, juce::Rectangle<int> room, int minSize,
                                            int maxSize)
{
    if (room.isEmpty() || size.isEmpty())
        return size;

    const auto factor = std::min (
        { 1.0, room.getWidth() / (size.getWidth() * (double) scale), room.getHeight() / (size.getHeight() * (double) scale) });

    if (factor >= 1.0)
        return size;

    const auto limit = [&] (int length) { return juce::jlimit (minSize, maxSize, (int) std::floor (length * factor)); };
    return { limit (size.getWidth()), limit (size.getHeight()) };
}

// What is around the window (a host's bar, the Standalone's, a title) takes room too.
juce::Rectangle<int> WindowSizing::roomOnScreen (const juce::Component& component)
{
    auto* peer = component.getPeer();
    const auto bounds = component.getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);

    if (peer == nullptr || display == nullptr)
        return {};

    auto room = display->userArea.withZeroOrigin();

#if JUCE_LINUX || JUCE_BSD
    const auto outermost =
        outermostAround ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle()).toDouble() / display->scale;

    if (! outermost.isEmpty())
        room.setSize (room.getWidth() - std::max (0, juce::roundToInt (outermost.getWidth()) - bounds.getWidth()),
                      room.getHeight() - std::max (0, juce::roundToInt (outermost.getHeight()) - bounds.getHeight()));
#endif

    return room.getWidth() > 0 && room.getHeight() > 0 ? room : juce::Rectangle<int>();
}
