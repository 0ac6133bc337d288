// Keeps a table of up to eight of kvhost's own X connections and installs one process-wide Xlib
// error handler that checks each reporting connection against it. An error on a listed connection
// is dropped. Any other error is dropped too unless install got true; then its text goes to stderr
// and the process ends at once with status 1 through _Exit, skipping exit handlers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1 // JUCE's X window system, for its display
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostXErrors.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
// Read by the handler on whichever thread Xlib reports an error.
std::array<std::atomic<::Display*>, 8> ownConnections {};
std::atomic<bool> errorsAreFatal { false };
bool installed = false;

bool isOwn (::Display* display)
{
    for (const auto& own : ownConnections)
        if (own.load() == display)
            return true;

    return false;
}

int handleXError (::Display* display, XErrorEvent* event)
{
    if (isOwn (display) || ! errorsAreFatal.load())
        return 0;

    char text[80] = {};
    XGetErrorText (display, event->error_code, text, (int) sizeof text);
    std::fprintf (stderr, "kvhost: received an X Window System error on the plug-in's connection: %s (request_code %d)\n", text,
                  (int) event->request_code);
    std::fflush (stderr);
    std::_Exit (1);
}
} // namespace

void HostXErrors::install (bool fatal)
{
    if (installed)
        return;

    installed = true;
    errorsAreFatal = fatal;

    if (auto* windowSystem = juce::XWindowSystem::getInstance(); windowSystem->isX11Available())
        addOwnConnection (windowSystem->getDisplay());

    XSetErrorHandler (handleXError);
}

bool HostXErrors::isInstalled()
{
    // Xlib offers no getter, so the handler is set and the one it replaced put back straight away,
    // which reveals which was current.
    const auto current = XSetErrorHandler (handleXError);
    XSetErrorHandler (current);
    return current == handleXError;
}

void HostXErrors::addOwnConnection (void* display)
{
    for (auto& own : ownConnections)
    {
        ::Display* empty = nullptr;

        // Takes the first empty slot; the compare-exchange keeps two threads from claiming the
        // same one.
        if (own.compare_exchange_strong (empty, static_cast<::Display*> (display)))
            return;
    }

    jassertfalse; // more connections than kvhost ever opens at once
}

void HostXErrors::removeOwnConnection (void* display)
{
    for (auto& own : ownConnections)
    {
        auto* expected = static_cast<::Display*> (display);
        // Clears every slot holding this connection, not only the first.
        own.compare_exchange_strong (expected, nullptr);
    }
}
