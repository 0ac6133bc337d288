// JUCE's own X declarations (its display, its lock, its Xlib calls), as its
// plug-in wrappers include them; only this file sees them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "QueuedXEvents.h"

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
constexpr int intervalMs = 10;   // the longest an event waits
constexpr int afterLastMs = 250; // kept up after the last modal component, for what its result opens
}

void QueuedXEvents::dispatch()
{
#if JUCE_LINUX
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x11.xEventsQueued (display, QueuedAlready);
    }

    // The connection's own handler reads and dispatches every queued event.
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11.xConnectionNumber (display));
#endif
}

void QueuedXEvents::dispatchWhileModal()
{
    lastModal = juce::Time::getMillisecondCounter();

    if (! isTimerRunning())
        startTimer (intervalMs);
}

void QueuedXEvents::timerCallback()
{
    // First: a closed pop-up's window is destroyed after its modal state ends,
    // and what it covered is exposed then.
    dispatch();

    const auto now = juce::Time::getMillisecondCounter();

    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        lastModal = now;
    else if (now - lastModal > (juce::uint32) afterLastMs)
        stopTimer();
}
