#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/Pattern.h"

class KOLVEXAudioProcessor;

// Writes and reads what outlives one processor: the plug-in state a host saves
// (parameters, options, patterns, sequencer cells) and the user's settings file
// (window scale and size, paint patterns). Message thread.
class StateCodec
{
public:
    explicit StateCodec (KOLVEXAudioProcessor& owner);

    void write (juce::MemoryBlock& destData);
    void read (const void* data, int sizeInBytes);

    void loadSettings();
    void saveSettings();
    // Where the settings file is kept for this user.
    juce::File settingsFile() const { return settings.getStorageParameters().getDefaultFile(); }

private:
    // What they restore from outside data
    juce::ValueTree restoredParameterTree (const juce::XmlElement& stored);
    void holdParametersTo (const juce::ValueTree& tree);
    void restoreOptions (const juce::XmlElement& xml);
    void restorePattern (Pattern& target, const juce::String& text);
    static juce::PropertiesFile::Options settingsOptions();
    juce::PropertiesFile* openSettings();

    KOLVEXAudioProcessor& processor;
    juce::ApplicationProperties settings;
};
