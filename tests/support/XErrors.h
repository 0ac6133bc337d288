#pragma once

#include <dlfcn.h>

// JUCE installs its X error handlers only inside an application of its own. A
// test that puts a window on the desktop under Xvfb, where no window manager
// defines the atoms JUCE sets, would end on the first such error; this makes
// them non-fatal, as JUCE's own handler does. libX11 is the one JUCE loads.
inline void keepXErrorsNonFatal()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    static const bool installed = []
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW);
        auto* setHandler = x11 != nullptr ? reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")) : nullptr;
        if (setHandler != nullptr)
            setHandler ([] (void*, void*) { return 0; });
        return setHandler != nullptr;
    }();

    (void) installed;
}
