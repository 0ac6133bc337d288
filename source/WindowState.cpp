/*
 * Holds the window's mode, panel flags, knob flags and size, and each setter writes only its own
 * fields.
 */
#include "WindowState.h"

void WindowState::enter (UIMode mode, bool paintShape) noexcept
{
    // In Seq the paint strip follows paintShape, and in every other mode it shows unless the mode
    // is Normal.
    paintWidget = mode == UIMode::Seq ? paintShape : mode != UIMode::Normal;
    sequencer = mode == UIMode::Seq;
    previous = current;
    current = mode;
}

void WindowState::toggleKnobs() noexcept
{
    knobs = ! knobs;

    if (! knobs)
        audioKnobs = false;
}

bool WindowState::toggleAudioKnobs() noexcept
{
    audioKnobs = ! audioKnobs;
    // True when the flags now differ, for example audio knobs on with the row off, so the caller
    // toggles the row.
    return knobs != audioKnobs;
}

void WindowState::setSize (int width, int height) noexcept
{
    windowWidth = width;
    windowHeight = height;
}
