/*
 * Turns a program index into the points each pattern of the bank gets. Index 0 gives every pattern
 * the two-point line, a bank's "Load All" index fills the patterns from consecutive factory
 * entries, and any other index fills only `bank.pattern`. Paint presets are parsed and loaded into
 * the paint pattern at the same position.
 */
#include "Programs.h"

#include "model/Presets.h"

namespace
{
const std::vector<PPoint> initPoints { { 0, 0.0, 0.0, 0.0, Hold }, { 0, 1.0, 0.0, 0.0, Hold } };

// The points of factory entry `entry`; an entry outside the table gives none.
std::vector<PPoint> presetPoints (int entry)
{
    const auto& presets = Presets::getPresets();

    if (! juce::isPositiveAndBelow (entry, (int) presets.size()))
        return {};

    return Presets::parsePreset (presets[(size_t) entry]);
}
} // namespace

Programs::Programs (PatternBank& b) : bank (b) {}

int Programs::count()
{
    return Presets::numPrograms;
}

juce::String Programs::name (int index)
{
    const auto& names = Presets::getProgramNames();
    return juce::isPositiveAndBelow (index, (int) names.size()) ? juce::String (names[(size_t) index]) : juce::String();
}

void Programs::load (int index) const
{
    if (index == 0)
    {
        for (auto& target : bank)
            target->load (initPoints);
    }
    else if (index % perBank == 1)
    {
        // Pattern j takes entry index + j, so index 14 (14 % 13 == 1) loads entries 14 to 25; an
        // entry past the table loads no points.
        for (int j = 0; j < (int) bank.size(); ++j)
            bank[(size_t) j]->load (presetPoints (index + j));
    }
    else
    {
        // Index 2 loads entry 1.
        bank.pattern->load (presetPoints (index - 1));
    }
}

void Programs::loadPaintPresets() const
{
    const auto& paintPresets = Presets::getPaintPresets();

    for (size_t i = 0; i < paintPresets.size(); ++i)
        bank.paintPatterns[i]->load (Presets::parsePreset (paintPresets[i]));
}
