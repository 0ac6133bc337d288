#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Every window test shares the display's one pointer. A test that moves it runs
// alone and, on leaving, puts it in the screen's far corner, away from where test
// windows open: a window that opens under it would get the pointer's crossings,
// and hover drawing that the test never asked for.
struct MovesThePointer
{
    MovesThePointer() = default;
    ~MovesThePointer()
    {
        const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
        juce::Desktop::setMousePosition (screen.getBottomRight() - juce::Point<int> (1, 1));
    }

    MovesThePointer (const MovesThePointer&) = delete;
    MovesThePointer& operator= (const MovesThePointer&) = delete;
};
