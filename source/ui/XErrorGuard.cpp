// JUCE's X window system and its bindings of the X library, which JUCE loads at run
// time: the plug-in itself links no X library.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "XErrorGuard.h"

#if JUCE_LINUX || JUCE_BSD

#include <dlfcn.h>

#include <array>
#include <atomic>

namespace
{
// What the handler reads, on whichever thread Xlib reports an error. Statics, not
// members of the installation below, so that they outlive it for a handler left in
// another's chain.
std::atomic<::Display*> ownDisplay { nullptr };

// The handlers ours went on top of, oldest first; any that went over ours in
// between may hold ours and pass errors on to it. Errors go on to the last; an
// error that comes back to ours through such a handler goes one further down each
// time, so the chain never loops.
constexpr int maxLevels = 32;
std::array<std::atomic<XErrorHandler>, maxLevels> below {};
std::atomic<int> levels { 0 };
thread_local int nesting = 0;

int passOnForeignErrors (::Display* display, XErrorEvent* event)
{
    if (display != nullptr && display == ownDisplay.load())
        return 0;

    const auto level = levels.load() - 1 - nesting;

    if (level < 0)
        return 0;

    ++nesting;
    const auto result = below[(size_t) level].load() (display, event);
    --nesting;
    return result;
}

// A handler of ours left in another's chain must never point into unloaded code.
void keepThisLibraryLoaded()
{
    Dl_info info {};

    if (dladdr (reinterpret_cast<void*> (&passOnForeignErrors), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE); // never closed
}

// The guards of this library: the handler is on while any lives. Deleted when
// JUCE's GUI shuts down, before JUCE closes its display (made after JUCE's window
// system, so deleted before it).
class Installation : public juce::DeletedAtShutdown
{
public:
    Installation()
    {
        auto* windowSystem = juce::XWindowSystem::getInstance();

        if (windowSystem->isX11Available())
            display = windowSystem->getDisplay();
    }

    ~Installation() override
    {
        if (users > 0)
            takeOff();

        ownDisplay = nullptr; // the address is free for another connection once JUCE's closes
        clearSingletonInstance();
    }

    // With every guard, not only the first: a handler installed over ours since
    // would otherwise hear of the new window's errors first.
    void acquire()
    {
        if (display == nullptr)
            return;

        ++users;
        goOnTop();
    }

    void release()
    {
        if (users > 0 && --users == 0)
            takeOff();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Installation)

private:
    void goOnTop()
    {
        ownDisplay = display;
        auto* x11 = juce::X11Symbols::getInstance();
        const auto found = x11->xSetErrorHandler (passOnForeignErrors);
        const auto n = levels.load();

        if (found == passOnForeignErrors)
            return;

        if (n == maxLevels)
        {
            x11->xSetErrorHandler (found);
            return;
        }

        below[(size_t) n] = found;
        levels = n + 1;
    }

    void takeOff()
    {
        // Xlib tells which handler is installed only by installing another.
        auto* x11 = juce::X11Symbols::getInstance();
        const auto found = x11->xSetErrorHandler (passOnForeignErrors);
        const auto n = levels.load() - 1;

        if (found == passOnForeignErrors && n >= 0)
        {
            x11->xSetErrorHandler (below[(size_t) n].load());
            levels = n;
        }
        else
        {
            x11->xSetErrorHandler (found);
        }

        if (levels.load() > 0) // a handler that went over ours may still pass errors on to it
            keepThisLibraryLoaded();
    }

    ::Display* display = nullptr;
    int users = 0;
};

JUCE_IMPLEMENT_SINGLETON (Installation)
} // namespace

XErrorGuard::XErrorGuard()
{
    Installation::getInstance()->acquire();
}

XErrorGuard::~XErrorGuard()
{
    // JUCE destroys an editor's window after the editor, with requests of its own.
    juce::MessageManager::callAsync (
        []
        {
            if (auto* installation = Installation::getInstanceWithoutCreating())
                installation->release();
        });
}

#else

XErrorGuard::XErrorGuard() = default;
XErrorGuard::~XErrorGuard() = default;

#endif
