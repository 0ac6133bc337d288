/*
 * Checks the plug-in's parameters as a host sees them: their order, ids, names, step counts, and
 * texts at both ends and at the default. It also checks the text of each choice, the midpoint of
 * skewed ranges, and the conversion of texts to values and back. The expectedParameters table
 * drives the first test by index, so its rows must stay in host order. The other tests look
 * parameters up on the fixture's shared plugin and change their values in place.
 */
#include "BundleTest.h"

#include <vector>

namespace
{
// Zero serves only as a marker: the test swaps it for JUCE's default step count. Every real step
// count in the table is 2 or more, so the marker cannot clash with one.
constexpr int continuous = 0; // no step count: JUCE's default

// One row per parameter, in the order a host lists them. The texts are compared as exact strings.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    // For bool and choice parameters, this is the number of values. For example, "trigger" has
    // three choices and 3 steps.
    int numSteps;
    const char* minimum; // the plug-in's own texts at the two ends and at the default
    const char* maximum;
    const char* defaultValue;
};

// Host order. Bool and choice parameters show the host one step per value; JUCE's
// VST3 layer shows int and float parameters as continuous, also those with an interval.
const ExpectedParameter expectedParameters[] = {
    { "pattern", "Pattern", continuous, "1", "12", "1" },
    { "mix", "Mix", continuous, "0.0 %", "100.0 %", "100.0 %" },
    { "patsync", "Pattern Sync", 6, "Off", "4 Beats", "Off" },
    { "trigger", "Trigger", 3, "Sync", "Audio", "Sync" },
    { "sync", "Sync", 18, "Rate Hz", "1/1.", "1/1" },
    { "rate", "Rate Hz", continuous, "0.10 Hz", "5000.00 Hz", "1.00 Hz" },
    { "phase", "Phase", continuous, "0.000", "1.000", "0.000" },
    { "min", "Min", continuous, "0.000", "1.000", "0.000" },
    { "max", "Max", continuous, "0.000", "1.000", "1.000" },
    { "smooth", "Smooth", continuous, "0.000", "1.000", "0.000" },
    { "attack", "Attack", continuous, "0.000", "1.000", "0.000" },
    { "release", "Release", continuous, "0.000", "1.000", "0.000" },
    { "tension", "Tension", continuous, "-1.000", "1.000", "0.000" },
    { "tensionatk", "Attack Tension", continuous, "-1.000", "1.000", "0.000" },
    { "tensionrel", "Release Tension", continuous, "-1.000", "1.000", "0.000" },
    { "snap", "Snap", 2, "Off", "On", "Off" },
    { "grid", "Grid", continuous, "4", "48", "16" },
    { "anoise", "Anti-Noise", 4, "Off", "High", "Medium" },
    { "seqstep", "Sequencer Step", continuous, "4", "48", "16" },
    { "algo", "Audio Algorithm", 2, "Simple", "Drums", "Simple" },
    { "threshold", "Audio Threshold", continuous, "0.000", "1.000", "0.500" },
    { "sense", "Audio Sensitivity", continuous, "0.000", "1.000", "0.500" },
    { "lowcut", "Audio LowCut", continuous, "20 Hz", "20000 Hz", "20 Hz" },
    { "highcut", "Audio HighCut", continuous, "20 Hz", "20000 Hz", "20000 Hz" },
    { "offset", "Audio Offset", continuous, "-1.000", "1.000", "0.000" },
};
} // namespace

using ParameterTest = BundleTest;

TEST_F (ParameterTest, OwnParametersInHostOrderWithRangesAndDefaults)
{
    const auto parameters = plugin->parameters();
    // ASSERT, because the loop indexes expectedParameters with the index of the actual parameters.
    ASSERT_EQ (parameters.size(), std::size (expectedParameters));

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& actual = parameters[i];
        const auto& expected = expectedParameters[i];

        EXPECT_EQ (actual.hostIndex, (int) i) << expected.id;
        // A mismatched id here usually means the parameters are out of order, hence the message
        // naming the host index.
        EXPECT_EQ (actual.vst3Id, HostedPlugin::vst3IdFor (expected.id)) << expected.id << " is not at host index " << i;
        EXPECT_EQ (actual.name, expected.name);
        EXPECT_EQ (actual.numSteps,
                   expected.numSteps == continuous ? juce::AudioProcessor::getDefaultNumParameterSteps() : expected.numSteps)
            << expected.id;
        EXPECT_EQ (actual.minimumText, expected.minimum) << expected.id;
        EXPECT_EQ (actual.maximumText, expected.maximum) << expected.id;
        EXPECT_EQ (actual.defaultText, expected.defaultValue) << expected.id;
    }
}

TEST_F (ParameterTest, ChoiceTextsByIndex)
{
    const std::pair<const char*, juce::StringArray> choices[] = {
        { "patsync", { "Off", "1/4 Beat", "1/2 Beat", "1 Beat", "2 Beats", "4 Beats" } },
        { "trigger", { "Sync", "MIDI", "Audio" } },
        { "sync",
          { "Rate Hz", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1", "1/16t", "1/8t", "1/4t", "1/2t", "1/1t", "1/16.", "1/8.",
            "1/4.", "1/2.", "1/1." } },
        { "anoise", { "Off", "Low", "Medium", "High" } },
        { "algo", { "Simple", "Drums" } },
    };

    for (const auto& [id, texts] : choices)
    {
        auto* parameter = plugin->findParameter (id);
        ASSERT_NE (parameter, nullptr) << id;

        for (int i = 0; i < texts.size(); ++i)
            EXPECT_EQ (parameter->getText ((float) i / (float) (texts.size() - 1), 1024), texts[i]) << id << " " << i;
    }
}

// The middle of a skewed range, snapped to the interval: 0.01 Hz for "rate", 1 Hz for the cutoffs.
TEST_F (ParameterTest, SkewedRangesAtTheirMiddle)
{
    // Each text is the value shown at normalised 0.5, which a skew places well below the
    // arithmetic middle of the range.
    const std::pair<const char*, const char*> middles[] = { { "rate", "156.35 Hz" },
                                                            { "lowcut", "2002 Hz" },
                                                            { "highcut", "2002 Hz" } };

    for (const auto& [id, text] : middles)
    {
        auto* parameter = plugin->findParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        EXPECT_EQ (parameter->getText (0.5f, 1024), text) << id;
    }
}

// setParameterFromText rejects an unknown choice text, a wrong unit and an unknown id by returning
// false. The checks at the end show that the rejected calls left the earlier values (mix 0.25,
// sync "1/4.") in place.
TEST_F (ParameterTest, SetsValuesFromThePluginsOwnTexts)
{
    ASSERT_TRUE (plugin->setParameterFromText ("mix", "25 %"));
    ASSERT_TRUE (plugin->setParameterFromText ("sync", "1/4."));
    EXPECT_FALSE (plugin->setParameterFromText ("sync", "1/5"));
    EXPECT_FALSE (plugin->setParameterFromText ("patsync", "5 Beats"));
    EXPECT_FALSE (plugin->setParameterFromText ("mix", "25 Hz"));
    EXPECT_FALSE (plugin->setParameterFromText ("nosuchparameter", "1"));

    EXPECT_NEAR (plugin->findParameter ("mix")->getValue(), 0.25f, 1.0e-6f);
    // This lookup passes the name "Sync" rather than the id "sync".
    EXPECT_EQ (plugin->findParameter ("Sync")->getCurrentValueAsText(), "1/4.");
}

// What a user types into a host's parameter view, with or without the unit, and
// the text the host then shows.
TEST_F (ParameterTest, TypedTextsSetTheValueTheyName)
{
    // One typed entry and the exact text the parameter must show after it is set.
    struct Case
    {
        const char* id;
        const char* typed;
        const char* shown;
    };
    // Beyond units and spacing, these cases show clamping ("150" gives 100.0 %), "nan" falling to
    // the bottom of the range, and rounding to the shown precision ("1234.567" gives "1234.57
    // Hz").
    const Case cases[] = {
        { "mix", "92.5 %", "92.5 %" },
        { "mix", "92.5%", "92.5 %" },
        { "mix", "92.5", "92.5 %" },
        { "mix", "150", "100.0 %" },
        { "mix", "nan", "0.0 %" },
        { "rate", "2.5 Hz", "2.50 Hz" },
        { "rate", "2.5hz", "2.50 Hz" },
        { "rate", "1234.567", "1234.57 Hz" },
        { "lowcut", "120 Hz", "120 Hz" },
        { "highcut", "4000.4", "4000 Hz" },
        { "phase", "0.25", "0.250" },
        { "min", "0.3333", "0.333" },
        { "tension", "-0.5", "-0.500" },
        { "offset", "-0.0001", "0.000" },
        { "threshold", "0.0625", "0.063" },
        { "grid", "16", "16" },
        { "grid", "48", "48" },
        { "seqstep", "6", "6" },
        { "grid", "10", "8" }, // not a size: the nearest, the straight one of two as near
        { "pattern", "7", "7" },
        { "sync", "1/8t", "1/8t" },
    };

    for (const auto& c : cases)
    {
        auto* parameter = plugin->findParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        // The typed text is converted and then set through the host-notifying path, as a host's
        // parameter view would set it. The shown text is read back from the current value.
        parameter->setValueNotifyingHost (parameter->getValueForText (c.typed));
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.shown) << c.id << " typed " << c.typed;
    }
}

// Every text the plug-in shows, typed back, gives a value that shows the same text.
TEST_F (ParameterTest, ShownTextsReadBackToTheSameValue)
{
    // Each parameter is checked at 41 evenly spaced normalised values: 0, 0.025, and so on up to
    // 1.
    for (const auto& own : plugin->parameters())
    {
        // Looked up by VST3 id, the same key a host uses.
        auto* parameter = plugin->findParameter (own.vst3Id);

        for (int i = 0; i <= 40; ++i)
        {
            const auto text = parameter->getText ((float) i / 40.0f, 1024);
            // Only the text must survive the round trip, not the value itself, because the texts
            // are rounded.
            EXPECT_EQ (parameter->getText (parameter->getValueForText (text), 1024), text) << own.name;
        }
    }
}
