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

#if JUCE_LINUX
namespace
{
::Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

bool anyQueuedOn (::Display* display)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
}
} // namespace
#endif

void QueuedXEvents::dispatch()
{
#if JUCE_LINUX
    auto* display = juceDisplay();

    // The connection's own handler reads and dispatches every queued event.
    if (display != nullptr && anyQueuedOn (display))
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
#endif
}

bool QueuedXEvents::anyWaiting()
{
#if JUCE_LINUX
    auto* display = juceDisplay();
    return display != nullptr && anyQueuedOn (display);
#else
    return false;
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

QueuedXEventsOfWindow::QueuedXEventsOfWindow (juce::Component& c)
    : frames (&c,
              [this]
              {
                  if (QueuedXEvents::anyWaiting())
                      triggerAsyncUpdate();
              })
{
}

QueuedXEventsOfWindow::~QueuedXEventsOfWindow()
{
    cancelPendingUpdate();
}

void QueuedXEventsOfWindow::handleAsyncUpdate()
{
    QueuedXEvents::dispatch();
}
