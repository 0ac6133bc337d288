#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours shared by every part of the window.
namespace globals
{
    const juce::Colour COLOR_BG { 0xff181818 };      // window and control background
    const juce::Colour COLOR_ACTIVE { 0xff00e672 };  // accent green
    const juce::Colour COLOR_AUDIO { 0xffffd42a };   // everything that belongs to the audio trigger
}
