#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours shared by every part of the window.
namespace globals
{
const juce::Colour COLOR_BG { 0xff181818 };     // window and control background
const juce::Colour COLOR_ACTIVE { 0xff00e672 }; // accent green
const juce::Colour COLOR_AUDIO { 0xffffd42a };  // everything that belongs to the audio trigger
const juce::Colour COLOR_MIDI { 0xff50a9ff };   // the MIDI trigger; also the point selection and the sequencer's step range
const juce::Colour COLOR_SELECTION_FILL = COLOR_MIDI.withAlpha ((juce::uint8) 0x40); // inside the selection and the rubber band
const juce::Colour COLOR_GREY { 0xff666666 };        // what is off or not chosen: dimmed icons and outlines
const juce::Colour COLOR_LEVEL { 0xff7f7f7f };       // the input's level, in the waveform and the level display
const juce::Colour COLOR_PLAY { 0xff00ff00 };        // the play sign and the play cursor
const juce::Colour COLOR_ACTIVE_DARK { 0xff007f3f }; // a darker accent: unlit pattern buttons, the menu's highlight
const juce::Colour COLOR_ACTIVE_MID { 0xff00994c };  // between the two: the menu's background, the range slider's track
}
