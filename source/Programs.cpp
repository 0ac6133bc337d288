#include "PluginProcessor.h"

#include "model/Presets.h"

#include <utility>

// Factory programs and the paint presets.

int KOLVEXAudioProcessor::getNumPrograms()
{
    return Presets::numPrograms;
}

int KOLVEXAudioProcessor::getCurrentProgram()
{
    return options.currentProgram == -1 ? 0 : options.currentProgram;
}

void KOLVEXAudioProcessor::setCurrentProgram (int index)
{
    if (index != options.currentProgram)
        loadProgram (index);
}

const juce::String KOLVEXAudioProcessor::getProgramName (int index)
{
    const auto& names = Presets::getProgramNames();
    return juce::isPositiveAndBelow (index, (int) names.size()) ? juce::String (names[(size_t) index]) : juce::String();
}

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

void KOLVEXAudioProcessor::loadProgram (int index)
{
    sequencer->close();
    options.currentProgram = index;

    if (index == 0)
    {
        for (auto& target : patterns)
            target->load (initPoints);
    }
    else if (index % programsPerBank == 1)
    {
        for (int j = 0; j < (int) patterns.size(); ++j)
            patterns[(size_t) j]->load (presetPoints (index + j));
    }
    else
    {
        patterns.pattern->load (presetPoints (index - 1));
    }

    setUIMode (UIMode::Normal);
    sendChangeMessage();
}

void KOLVEXAudioProcessor::restorePaintPatterns()
{
    loadPaintPresets();
    sendChangeMessage();
}

void KOLVEXAudioProcessor::loadPaintPresets()
{
    const auto& paintPresets = Presets::getPaintPresets();

    for (size_t i = 0; i < paintPresets.size(); ++i)
        patterns.paintPatterns[i]->load (Presets::parsePreset (paintPresets[i]));
}
