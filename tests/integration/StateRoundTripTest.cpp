#include "BundleTest.h"
#include "OfflineRenderer.h"
#include "PluginStateXml.h"

#include <string>
#include <vector>

namespace
{
// A few blocks on a playing transport, which carries out the queued pattern switch.
void play (HostedPlugin& plugin)
{
    juce::AudioBuffer<float> input (2, 2048);
    input.clear();
    OfflineRenderer::render (plugin, input, {});
}

const std::pair<const char*, const char*> richAttributes[] = {
    { "currentProgram", "14" },
    { "alwaysPlaying", "1" },
    { "dualSmooth", "0" },
    { "dualTension", "1" },
    { "triggerChn", "16" },
    { "useMonitor", "1" },
    { "useSidechain", "1" },
    { "outputCC", "20" },
    { "outputCCChan", "3" },
    { "outputCV", "1" },
    { "outputATMIDI", "37" },
    { "bipolarCC", "1" },
    { "paintTool", "12" },
    { "paintPage", "1" },
    { "pointMode", "5" },
    { "anoise", "2" },
    { "audioIgnoreHitsWhilePlaying", "1" },
    { "linkSeqToGrid", "0" },
    { "currpattern", "4" },
    { "midiTriggerChn", "-1" },
    { "pattern0", "0 0 0 0 0.25 0.5 -0.3 1 1 0.75 0.206 6 " },
    { "pattern1", "0 0 0 0 0.5 0.75 0 2 0.5 0.25 0.1 0 1 0 0 0 " }, // an equal-x pair, in this order
    { "pattern2", "" },
    { "pattern3", "0 1 0 3 0.333333 0 0.5 4 1 1 0 7 " },
    { "pattern4", "0 0.5 0 5 " },
    { "pattern5", "0 0 0 1 1 1 0 1 " },
    { "pattern6", "0.125 0.125 -1 6 0.875 0.875 1 6 " },
    { "pattern7", "0 0.0625 0 2 0.5 0.9375 0 2 " },
    { "pattern8", "0 0 0 0 1e-05 1 0 1 1 0 0 0 " },
    { "pattern9", "0 0.9 0 2 0.1 0.1 0 2 0.2 0.9 0 2 " },
    { "pattern10", "0 0.0625 0 6 1 0.9375 -0.5 6 " },
    { "pattern11", "0 0.25 0 0 0.75 0.75 0 1 " },
    { "seqcells", "7 7 0 0 0 0.0625 0 1 0 0 0\n8 8 5 1 0.25 0.3125 0.125 0.875 0.5 -0.25 0.3\n2 2 0 0 0.5 0.75 0.2 0.6 0 0 0\n" },
};

// MIDI trigger: Sync mode switches continuous play ("alwaysPlaying") off.
const std::pair<const char*, double> richParameters[] = {
    { "pattern", 4.0 }, { "mix", 0.5 },      { "trigger", 1.0 }, { "sync", 3.0 },
    { "min", 0.25 },    { "tension", -0.5 }, { "grid", 5.0 },    { "lowcut", 120.0 },
};
} // namespace

// Get the state, load it into a new instance, get it again: the host gets the same bytes.
TEST_F (BundleTest, StateRoundTripsByteForByte)
{
    auto rich = pluginXml (plugin->getState());
    ASSERT_NE (rich, nullptr);
    ASSERT_EQ (rich->getTagName(), "PluginState");

    for (const auto& [name, text] : richAttributes)
        rich->setAttribute (name, text);
    for (const auto& [id, value] : richParameters)
        rich->getChildByName ("PARAMETERS")->getChildByAttribute ("id", id)->setAttribute ("value", value);

    plugin->setState (withPluginXml (plugin->getState(), *rich));
    play (*plugin);
    const auto saved = plugin->getState();

    juce::String error;
    auto restored = HostedPlugin::load (bundle(), error);
    ASSERT_NE (restored, nullptr) << error;
    restored->setState (saved);
    play (*restored);
    const auto again = restored->getState();

    EXPECT_EQ (again, saved);

    // And what went round is the rich state, not a default one.
    const auto xml = pluginXml (again);
    ASSERT_NE (xml, nullptr);
    for (const auto& [name, text] : richAttributes)
        EXPECT_EQ (xml->getStringAttribute (name), text) << name;
    for (const auto& [id, value] : richParameters)
        EXPECT_NEAR (xml->getChildByName ("PARAMETERS")->getChildByAttribute ("id", id)->getDoubleAttribute ("value"), value,
                     1e-4)
            << id;
    EXPECT_NEAR (restored->findParameter ("mix")->getValue(), 0.5f, 1e-6f);
}

namespace
{
std::vector<juce::AudioProcessorParameter*> ownParameters (HostedPlugin& plugin)
{
    std::vector<juce::AudioProcessorParameter*> own;
    for (const auto& parameter : plugin.parameters())
        own.push_back (plugin.instance().getParameters()[parameter.hostIndex]);
    return own;
}

void setRandomValues (const std::vector<juce::AudioProcessorParameter*>& parameters, juce::Random& random)
{
    for (auto* parameter : parameters)
        parameter->setValue (random.nextFloat());
}
} // namespace

// A host that sets values without running a block in between, as a validator does
// with its tests in random order: after a restore every parameter reads exactly
// what a new instance reads from the same state (the bool too, which the host had
// left between its two values), shows the text it showed when saved, and the
// state saved again is the state restored.
TEST_F (BundleTest, RestoredParametersReadBackAsSavedWithoutABlockBetween)
{
    const auto own = ownParameters (*plugin);
    auto* snap = plugin->findParameter ("snap");
    juce::Random random (0x10f4cc6);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        setRandomValues (own, random);
        snap->setValue (0.184f); // off
        const auto saved = plugin->getState();

        juce::StringArray texts;
        for (auto* parameter : own)
            texts.add (parameter->getCurrentValueAsText());

        setRandomValues (own, random);
        snap->setValue (0.48f); // off again
        plugin->setState (saved);

        juce::String error;
        auto fresh = HostedPlugin::load (bundle(), error);
        ASSERT_NE (fresh, nullptr) << error;
        fresh->setState (saved);
        const auto reference = ownParameters (*fresh);

        for (size_t i = 0; i < own.size(); ++i)
        {
            const auto name = own[i]->getName (64);
            EXPECT_EQ (own[i]->getValue(), reference[i]->getValue()) << name;
            EXPECT_EQ (own[i]->getCurrentValueAsText(), texts[(int) i]) << name;
        }

        EXPECT_EQ (snap->getValue(), 0.0f);
        EXPECT_EQ (plugin->getState(), saved);
    }
}

// The host picks a pattern and saves before a block has run: the state holds the
// pattern picked, not the one still playing, and restoring it plays it.
TEST_F (BundleTest, PatternChosenWhileNoBlockRunsSurvivesSaveAndRestore)
{
    ASSERT_TRUE (plugin->setParameterFromText ("pattern", "7"));
    const auto saved = plugin->getState();
    ASSERT_TRUE (plugin->setParameterFromText ("pattern", "3"));

    plugin->setState (saved);
    EXPECT_EQ (plugin->findParameter ("pattern")->getCurrentValueAsText(), "7");

    play (*plugin);
    const auto xml = pluginXml (plugin->getState()); // no switch waits now: "currpattern" is the one playing
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("currpattern"), 7);
}
