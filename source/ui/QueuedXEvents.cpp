// JUCE's own X declarations (its display, its lock, its Xlib calls), as its
// plug-in wrappers include them; only this file sees them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "QueuedXEvents.h"

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
#if JUCE_LINUX
::Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
#endif

// Whether any X event waits in Xlib's queue; asks the server nothing.
bool anyWaiting()
{
#if JUCE_LINUX
    auto* display = juceDisplay();

    if (display == nullptr)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
#else
    return false;
#endif
}
} // namespace

QueuedXEvents::QueuedXEvents (juce::Component& c)
    : frames (&c,
              [this]
              {
                  if (anyWaiting())
                      triggerAsyncUpdate();
              })
{
}

QueuedXEvents::~QueuedXEvents()
{
    cancelPendingUpdate();
}

void QueuedXEvents::handleAsyncUpdate()
{
#if JUCE_LINUX
    // The connection's own handler reads and dispatches every queued event, as
    // the event loop does on new bytes.
    if (anyWaiting())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (
            juce::X11Symbols::getInstance()->xConnectionNumber (juceDisplay()));
#endif
}
