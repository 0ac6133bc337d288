#include <dlfcn.h>

// Hiding the pointer makes JUCE create a cursor through libXcursor, which it loads at
// run time and unloads at shutdown. The library holds its per-display state from its
// own globals; once it is unloaded the leak checker of the sanitizer builds loses
// those roots and reports that state as leaked. Keeping the library loaded for the
// whole process keeps it visible. (Without the library nothing is loaded here.)
static const void* const xcursorKeptLoaded = dlopen ("libXcursor.so.1", RTLD_NOW | RTLD_NODELETE);
