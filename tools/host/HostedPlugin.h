#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// One instance of a VST3 plug-in loaded from its bundle through JUCE's VST3
// hosting, with what the host sees of it: identity, buses, parameters,
// programs, state and latency. It is made, used and destroyed on the message
// thread; OfflineRenderer drives its audio.
class HostedPlugin
{
public:
    struct Identity
    {
        juce::String name, manufacturer, version, category;
        bool isInstrument = false;
        bool acceptsMidi = false;
        bool producesMidi = false;
    };

    struct Bus
    {
        bool isInput = true;
        int index = 0;
        juce::String name;
        juce::AudioChannelSet defaultLayout;
    };

    struct Parameter
    {
        int hostIndex = 0;   // position among all the parameters the host sees
        juce::String vst3Id; // the VST3 parameter id, as a decimal number
        juce::String name;
        int numSteps = 0;                                   // JUCE's default (0x7fffffff) for continuous parameters
        float defaultValue = 0.0f;                          // normalised
        juce::String minimumText, maximumText, defaultText; // the plug-in's own texts at 0, 1 and the default
    };

    // Loads the first plug-in class in the bundle; null with error set when it cannot.
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, juce::String& error);

    ~HostedPlugin();

    Identity identity() const;
    std::vector<Bus> buses() const;

    // A plug-in answers and takes layouts only while inactive: both release it first.
    bool supportsLayout (const juce::AudioProcessor::BusesLayout& layout);
    bool setLayout (const juce::AudioProcessor::BusesLayout& layout);

    // The plug-in's own parameters in host order, without the bypass, program and
    // MIDI-controller parameters that JUCE's VST3 layer adds.
    std::vector<Parameter> parameters() const;

    // Finds a parameter by the plug-in's own id (such as "mix"), by its name, or by its VST3 id.
    juce::AudioProcessorParameter* findParameter (const juce::String& idOrName) const;

    // Sets a parameter from its text form as the plug-in writes it ("0.5", "1/4", "Audio").
    bool setParameterFromText (const juce::String& idOrName, const juce::String& text);

    juce::StringArray programNames();
    bool selectProgram (int index);
    int currentProgram();

    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);
    bool saveState (const juce::File& file, juce::String& error);
    bool loadState (const juce::File& file, juce::String& error);

    void prepare (double sampleRate, int maximumBlockSize, bool doublePrecision);
    void release();

    // The latency the plug-in reports; only meaningful once prepared.
    int latencySamples() const;

    juce::AudioPluginInstance& instance() { return *plugin; }

    // How often the plug-in told the host that its state changed outside the
    // parameters (IComponentHandler2::setDirty, which JUCE's VST3 hosting hands
    // on as a change with nonParameterStateChanged), since it was loaded.
    int unsavedChanges() const noexcept { return unsavedChangeCounter.count; }

    // The VST3 id JUCE's VST3 layer gives a parameter with this id string.
    static juce::String vst3IdFor (const juce::String& parameterId);

private:
    explicit HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> plugin);

    Parameter describe (int hostIndex, juce::AudioProcessorParameter& parameter) const;
    juce::AudioProcessorParameter* findByVst3Id (const juce::String& vst3Id) const;

    struct UnsavedChangeCounter : juce::AudioProcessorListener
    {
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++count;
        }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        std::atomic<int> count { 0 };
    };

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    UnsavedChangeCounter unsavedChangeCounter; // listens to `plugin` for its whole life
    bool prepared = false;
};
