#pragma once

#include <juce_core/juce_core.h>

#include "PatternBank.h"

// The factory programs, loaded into a pattern bank: "Init" gives every pattern
// a flat line, the first program of each bank of thirteen ("Load All") fills all
// twelve patterns, and every other one loads its shape into the pattern that
// plays. And the paint presets: the shapes of the first paint patterns.
// Message thread.
class Programs
{
public:
    static constexpr int perBank = 13; // a bank's "Load All" program, then one per pattern

    explicit Programs (PatternBank& bank);

    static int count();
    static juce::String name (int index); // empty outside the programs

    void load (int index) const;
    void loadPaintPresets() const;

private:
    PatternBank& bank;
};
