#pragma once

#include <cstdint>

// JUCE's own connection to the X display in this process (a ::Display*, null
// without X), and JUCE's own walk up the window tree on it: the walk that tells
// whether the window with the focus lies inside a given one, which fails when a
// window on the way is gone.
namespace JuceDisplay
{
void* connection();
bool isParentWindowOf (std::uintptr_t window, std::uintptr_t possibleChild);

// Reads what the server has sent to JUCE's connection into Xlib's queue and
// dispatches none of it, as JUCE's repaint does when it looks for the server's
// word that a picture is drawn. False if nothing came within a second.
bool readIntoQueueAsARepaintDoes();
}
