// Wraps JUCE's X11 window system singleton for tests. The define makes JUCE's headers expose X
// types such as ::Window and QueuedAfterReading.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1 // JUCE's X window system
#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceDisplay.h"

void* JuceDisplay::connection()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

bool JuceDisplay::isParentWindowOf (std::uintptr_t window, std::uintptr_t possibleChild)
{
    return juce::XWindowSystem::getInstance()->isParentWindowOf ((::Window) window, (::Window) possibleChild);
}

bool JuceDisplay::readIntoQueueAsARepaintDoes()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto end = juce::Time::getMillisecondCounter() + 1000;

    while (juce::Time::getMillisecondCounter() < end)
    {
        {
            // The lock covers only the queue check, so it is not held through the sleep.
            juce::XWindowSystemUtilities::ScopedXLock lock;

            // QueuedAfterReading reads pending data from the connection into the queue before
            // counting it, and dispatches nothing.
            if (juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAfterReading) > 0)
                return true;
        }

        juce::Thread::sleep (1);
    }

    return false;
}
