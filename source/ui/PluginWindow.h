#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's window a component belongs to: the editor it is in, or is; none
// for a component outside every editor. Dialogs and boxes open inside it.
inline juce::AudioProcessorEditor* pluginWindowOf (juce::Component* component)
{
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (component))
        return editor;

    return component != nullptr ? component->findParentComponentOfClass<juce::AudioProcessorEditor>() : nullptr;
}
