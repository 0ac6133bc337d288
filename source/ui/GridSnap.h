#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

#include "PluginProcessor.h"

// Grid snapping shared by the pattern view's editing tools.
namespace GridSnap
{
    // Snapping is on when the "snap" switch is set, or while Shift is held to invert it.
    inline bool isSnapping (const KOLVEXAudioProcessor& processor, const juce::ModifierKeys& mods)
    {
        return (processor.getParam ("snap") == 1.0f) != mods.isShiftDown();
    }

    // A pixel coordinate moved to the nearest grid line from origin in steps of cell,
    // halves away from zero.
    inline double snap (double v, double origin, double cell)
    {
        return std::round ((v - origin) / cell) * cell + origin;
    }
}
