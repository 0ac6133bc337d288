#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1   // JUCE's X window system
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
