#include "XWindows.h"

#include <X11/Xlib.h>

namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
}

XWindows::XWindows() : display (XOpenDisplay (nullptr)) {}

XWindows::~XWindows()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

std::uintptr_t XWindows::createParent (int width, int height)
{
    auto* d = asDisplay (display);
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
