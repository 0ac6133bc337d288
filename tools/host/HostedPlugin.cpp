/*
 * Wraps a JUCE AudioPluginInstance built from the first VST3 class in a bundle, created at 48000
 * Hz with 512-sample blocks, and answers what a host asks of it. A listener added in the
 * constructor and removed in the destructor counts the plug-in's non-parameter state changes. The
 * prepared flag tracks activation: prepare, the layout calls and the destructor all go through
 * release, so releaseResources runs at most once per prepare. Parameters are found by hashed id
 * string, by name or by VST3 id, and a text value is set only after it is checked against the
 * plug-in's own text for it.
 */
#include "HostedPlugin.h"

// The VST3 SDK's interfaces, as JUCE ships them: headers only.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
constexpr int maximumTextLength = 1024;

// "92.5 %" -> "92.5", "%": the number a text starts with and what follows it; no
// number when the text does not start with one.
std::pair<juce::String, juce::String> splitNumber (const juce::String& text)
{
    // The leading run of digits, signs, dots and exponent letters: "92.5 %" gives "92.5". A text
    // such as "Echo" yields the run "E", which the digit check below rejects, returning no number
    // and the whole text.
    const auto number = text.initialSectionContainingOnly ("0123456789.-+eE");

    if (! number.containsAnyOf ("0123456789"))
        return { {}, text };

    // The rest is trimmed, so "92.5 %" gives the unit "%".
    return { number, text.substring (number.length()).trim() };
}
} // namespace

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> found;
    // Only the one format added above is registered, so index 0 is the VST3 format.
    formats.getFormat (0)->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    constexpr double initialSampleRate = 48000.0;
    constexpr int initialBlockSize = 512;
    // On failure createPluginInstance fills error, which is then prefixed with the class name.
    auto instance = formats.createPluginInstance (*found[0], initialSampleRate, initialBlockSize, error);

    if (instance == nullptr)
    {
        error = "cannot create " + found[0]->name + ": " + error;
        return nullptr;
    }

    return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (instance)));
}

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> p) : plugin (std::move (p))
{
    plugin->addListener (&unsavedChangeCounter);
}

HostedPlugin::~HostedPlugin()
{
    release();
    // The counter is declared after plugin and so is destroyed before it; removing it here keeps
    // the instance from calling a listener that no longer exists.
    plugin->removeListener (&unsavedChangeCounter);
}

//==============================================================================
// What the host sees

HostedPlugin::Identity HostedPlugin::identity() const
{
    const auto description = plugin->getPluginDescription();
    return { description.name,         description.manufacturerName, description.version,   description.category,
             description.isInstrument, plugin->acceptsMidi(),        plugin->producesMidi() };
}

std::vector<HostedPlugin::Bus> HostedPlugin::buses() const
{
    std::vector<Bus> result;

    // Inputs come before outputs, each in bus index order.
    for (const auto isInput : { true, false })
        for (int i = 0; i < plugin->getBusCount (isInput); ++i)
        {
            const auto* bus = plugin->getBus (isInput, i);
            result.push_back ({ isInput, i, bus->getName(), bus->getDefaultLayout() });
        }

    return result;
}

bool HostedPlugin::supportsLayout (const juce::AudioProcessor::BusesLayout& layout)
{
    release();
    return plugin->checkBusesLayoutSupported (layout);
}

bool HostedPlugin::setLayout (const juce::AudioProcessor::BusesLayout& layout)
{
    release();
    return plugin->setBusesLayout (layout);
}

//==============================================================================
// Parameters

juce::String HostedPlugin::vst3IdFor (const juce::String& parameterId)
{
    // A hash of the id string, with the top bit cleared (JUCE's default for VST3).
    return juce::String ((juce::uint32) parameterId.hashCode() & 0x7fffffffu);
}

std::vector<HostedPlugin::Parameter> HostedPlugin::parameters() const
{
    // JUCE's VST3 layer lists the plug-in's own parameters first, then its bypass
    // and program parameters, then 2048 non-automatable MIDI-controller stand-ins.
    std::vector<Parameter> own;
    const auto& all = plugin->getParameters();

    // The loop stops at the bypass parameter, so the program and controller parameters after it
    // are never reached. With no bypass parameter the comparison never matches and every parameter
    // is walked. Non-automatable ones are skipped either way.
    for (int i = 0; i < all.size() && all[i] != plugin->getBypassParameter(); ++i)
        if (all[i]->isAutomatable())
            own.push_back (describe (i, *all[i]));

    return own;
}

HostedPlugin::Parameter HostedPlugin::describe (int hostIndex, juce::AudioProcessorParameter& parameter) const
{
    // Only hosted parameters carry an id; any other gets an empty vst3Id.
    const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter);
    const auto defaultValue = parameter.getDefaultValue();

    return { hostIndex,
             hosted != nullptr ? hosted->getParameterID() : juce::String(),
             parameter.getName (maximumTextLength),
             parameter.getNumSteps(),
             defaultValue,
             parameter.getText (0.0f, maximumTextLength),
             parameter.getText (1.0f, maximumTextLength),
             parameter.getText (defaultValue, maximumTextLength) };
}

juce::AudioProcessorParameter* HostedPlugin::findByVst3Id (const juce::String& vst3Id) const
{
    for (auto* parameter : plugin->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == vst3Id)
                return parameter;

    return nullptr;
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& idOrName) const
{
    // Lookup order: the text as the plug-in's own id string, hashed the way JUCE does it; then the
    // names of the plug-in's own parameters; then the text as a literal VST3 id. So an id string
    // "mix" wins over another parameter named "mix".
    if (auto* byId = findByVst3Id (vst3IdFor (idOrName)))
        return byId;

    for (const auto& own : parameters())
        if (own.name == idOrName)
            return plugin->getParameters()[own.hostIndex];

    return findByVst3Id (idOrName);
}

bool HostedPlugin::setParameterFromText (const juce::String& idOrName, const juce::String& text)
{
    auto* parameter = findParameter (idOrName);

    if (parameter == nullptr)
        return false;

    const auto trimmed = text.trim();
    // The value is parsed first and the text validated afterwards, because the parsed value alone
    // does not show whether the text made sense.
    const auto value = parameter->getValueForText (trimmed);

    // A number is taken bare or with the unit the plug-in writes after its own
    // numbers ("25", "25 %"); any other text must name one of the parameter's
    // values ("1/4", "Audio"), or a typing error would silently select the first choice.
    const auto [number, unit] = splitNumber (trimmed);
    // The unit comes from the plug-in's own text for the parsed value. Input "25 %" against a text
    // of "25.0 %" gives units "%" and "%", so it counts as a number. Input "25 dB" does not match
    // that unit and falls to the exact-text check below.
    const auto ownUnit = splitNumber (parameter->getText (value, maximumTextLength)).second;
    const bool isNumber = number.isNotEmpty() && (unit.isEmpty() || unit.equalsIgnoreCase (ownUnit));

    // A choice name passes only if the plug-in's text for the parsed value equals it, ignoring
    // case: "audio" passes against "Audio", "Audoi" does not.
    if (! isNumber && ! parameter->getText (value, maximumTextLength).equalsIgnoreCase (trimmed))
        return false;

    // The notifying setter also tells the instance's listeners, as an edit from the host.
    parameter->setValueNotifyingHost (value);
    return true;
}

//==============================================================================
// Programs and state

juce::StringArray HostedPlugin::programNames()
{
    juce::StringArray names;

    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));

    return names;
}

bool HostedPlugin::selectProgram (int index)
{
    // Negative indexes and those at or past the count are refused; with no programs every index is
    // refused.
    if (! juce::isPositiveAndBelow (index, plugin->getNumPrograms()))
        return false;

    plugin->setCurrentProgram (index);
    // The program is read back, so a plug-in that ignores the request gives false.
    return plugin->getCurrentProgram() == index;
}

int HostedPlugin::currentProgram()
{
    return plugin->getCurrentProgram();
}

juce::MemoryBlock HostedPlugin::getState()
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

void HostedPlugin::setState (const juce::MemoryBlock& state)
{
    plugin->setStateInformation (state.getData(), (int) state.getSize());
}

bool HostedPlugin::saveState (const juce::File& file, juce::String& error)
{
    const auto state = getState();

    if (! file.replaceWithData (state.getData(), state.getSize()))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}

bool HostedPlugin::loadState (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock state;

    if (! file.loadFileAsData (state))
    {
        error = "cannot read " + file.getFullPathName();
        return false;
    }

    // Success means the file was read and its bytes handed to the plug-in; setState reports
    // nothing back.
    setState (state);
    return true;
}

//==============================================================================
// Activation

void HostedPlugin::prepare (double sampleRate, int maximumBlockSize, bool doublePrecision)
{
    // Releasing first means a second prepare deactivates before reactivating, and the precision is
    // set while inactive.
    release();

    // Double precision only when both asked for and supported; otherwise single.
    plugin->setProcessingPrecision (doublePrecision && plugin->supportsDoublePrecisionProcessing()
                                        ? juce::AudioProcessor::doublePrecision
                                        : juce::AudioProcessor::singlePrecision);
    plugin->prepareToPlay (sampleRate, maximumBlockSize);
    prepared = true;
}

void HostedPlugin::release()
{
    // The flag keeps releaseResources from being called on an instance that is not prepared.
    if (prepared)
        plugin->releaseResources();

    prepared = false;
}

int HostedPlugin::latencySamples() const
{
    // Asked of the plug-in itself: JUCE's host learns of a change only later,
    // when the plug-in's own message thread tells it.
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        // Visited only for a VST3-backed instance; for any other, component stays null.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;

    plugin->getExtensions (finder);
    auto* component = finder.component;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    // Without a component or an IAudioProcessor, JUCE's own cached latency is returned instead.
    if (component == nullptr
        || component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, (void**) &processor) != Steinberg::kResultOk)
        return plugin->getLatencySamples();

    const auto latency = (int) processor->getLatencySamples();
    // queryInterface added a reference to the processor, which is dropped here once the value is
    // read.
    processor->release();
    return latency;
}
