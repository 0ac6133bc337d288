#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

#include "PluginProcessor.h"

// The pattern view's grid: its sizes and its snapping, shared by the view, its
// editing tools and the sequencer.
namespace GridSnap
{
// The grid size a "grid" or "seqstep" value stands for, the value held to the list.
inline int sizeAt (float rawIndex)
{
    const auto& sizes = KOLVEXAudioProcessor::GRID_SIZES;
    return sizes[(size_t) juce::jlimit (0, (int) sizes.size() - 1, (int) rawIndex)];
}

// The triplet sizes (6, 12, 24, 48) are the multiples of 6.
inline bool isTriplet (int size)
{
    return size % 6 == 0;
}

// Snapping is on when the "snap" switch is set, or while Shift is held to invert it.
inline bool isSnapping (const KOLVEXAudioProcessor& processor, const juce::ModifierKeys& mods)
{
    return (processor.getParam (ParamId::snap) == 1.0f) != mods.isShiftDown();
}

// A pixel coordinate moved to the nearest grid line from origin in steps of cell,
// halves away from zero.
inline double snap (double v, double origin, double cell)
{
    return std::round ((v - origin) / cell) * cell + origin;
}

// A pixel position moved to the nearest crossing of a grid of `size` cells a side
// over the window.
inline juce::Point<double> snap (juce::Point<double> p, juce::Rectangle<int> window, int size)
{
    const double cellW = window.getWidth() / (double) size;
    const double cellH = window.getHeight() / (double) size;
    return { snap (p.x, window.getX(), cellW), snap (p.y, window.getY(), cellH) };
}

// A value of 0..1 moved to the nearest twelfth on a triplet grid, else sixteenth.
inline double snapValue (double v, int gridSize)
{
    const double steps = isTriplet (gridSize) ? 12.0 : 16.0;
    return std::round (v * steps) / steps;
}
}
