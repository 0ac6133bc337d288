#include "BundleTest.h"

#include <vector>

namespace
{
constexpr int continuous = 0;   // no step count: JUCE's default

struct ExpectedParameter
{
    const char* id;
    const char* name;
    int numSteps;
    const char* minimum;   // the plug-in's own texts at the two ends and at the default
    const char* maximum;
    const char* defaultValue;
};

// Host order. Bool and choice parameters show the host one step per value; JUCE's
// VST3 layer shows int and float parameters as continuous, also those with an interval.
const ExpectedParameter expectedParameters[] = {
    { "pattern",    "Pattern",           continuous, "1",       "12",      "1" },
    { "mix",        "Mix",               continuous, "0",       "1",       "1" },
    { "patsync",    "Pattern Sync",      6,          "Off",     "4 Beats", "Off" },
    { "trigger",    "Trigger",           3,          "Sync",    "Audio",   "Sync" },
    { "sync",       "Sync",              18,         "Rate Hz", "1/1.",    "1/1" },
    { "rate",       "Rate Hz",           continuous, "0.1",     "5000",    "1" },
    { "phase",      "Phase",             continuous, "0",       "1",       "0" },
    { "min",        "Min",               continuous, "0",       "1",       "0" },
    { "max",        "Max",               continuous, "0",       "1",       "1" },
    { "smooth",     "Smooth",            continuous, "0",       "1",       "0" },
    { "attack",     "Attack",            continuous, "0",       "1",       "0" },
    { "release",    "Release",           continuous, "0",       "1",       "0" },
    { "tension",    "Tension",           continuous, "-1",      "1",       "0" },
    { "tensionatk", "Attack Tension",    continuous, "-1",      "1",       "0" },
    { "tensionrel", "Release Tension",   continuous, "-1",      "1",       "0" },
    { "snap",       "Snap",              2,          "Off",     "On",      "Off" },
    { "grid",       "Grid",              continuous, "0",       "8",       "2" },
    { "anoise",     "Anti-Noise",        4,          "Off",     "High",    "Medium" },
    { "seqstep",    "Sequencer Step",    continuous, "0",       "8",       "2" },
    { "algo",       "Audio Algorithm",   2,          "Simple",  "Drums",   "Simple" },
    { "threshold",  "Audio Threshold",   continuous, "0",       "1",       "0.5" },
    { "sense",      "Audio Sensitivity", continuous, "0",       "1",       "0.5" },
    { "lowcut",     "Audio LowCut",      continuous, "20",      "20000",   "20" },
    { "highcut",    "Audio HighCut",     continuous, "20",      "20000",   "20000" },
    { "offset",     "Audio Offset",      continuous, "-1",      "1",       "0" },
};

bool isNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789.-");
}

// Numbers compare by value (the plug-in writes "0.5000000" or "1.00"), other texts exactly.
void expectText (const juce::String& actual, const char* expected, const char* what, const char* id)
{
    if (isNumber (expected))
        EXPECT_TRUE (isNumber (actual) && std::abs (actual.getDoubleValue() - juce::String (expected).getDoubleValue()) < 1.0e-6)
            << id << " " << what << ": " << actual << " instead of " << expected;
    else
        EXPECT_EQ (actual, expected) << id << " " << what;
}
} // namespace

using ParameterTest = BundleTest;

TEST_F (ParameterTest, OwnParametersInHostOrderWithRangesAndDefaults)
{
    const auto parameters = plugin->parameters();
    ASSERT_EQ (parameters.size(), std::size (expectedParameters));

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& actual = parameters[i];
        const auto& expected = expectedParameters[i];

        EXPECT_EQ (actual.hostIndex, (int) i) << expected.id;
        EXPECT_EQ (actual.vst3Id, HostedPlugin::vst3IdFor (expected.id)) << expected.id << " is not at host index " << i;
        EXPECT_EQ (actual.name, expected.name);
        EXPECT_EQ (actual.numSteps, expected.numSteps == continuous ? juce::AudioProcessor::getDefaultNumParameterSteps()
                                                                    : expected.numSteps) << expected.id;
        expectText (actual.minimumText, expected.minimum, "minimum", expected.id);
        expectText (actual.maximumText, expected.maximum, "maximum", expected.id);
        expectText (actual.defaultText, expected.defaultValue, "default", expected.id);
    }
}

TEST_F (ParameterTest, ChoiceTextsByIndex)
{
    const std::pair<const char*, juce::StringArray> choices[] = {
        { "patsync", { "Off", "1/4 Beat", "1/2 Beat", "1 Beat", "2 Beats", "4 Beats" } },
        { "trigger", { "Sync", "MIDI", "Audio" } },
        { "sync", { "Rate Hz", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1", "1/16t", "1/8t", "1/4t", "1/2t",
                    "1/1t", "1/16.", "1/8.", "1/4.", "1/2.", "1/1." } },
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
    const std::pair<const char*, double> middles[] = { { "rate", 156.35 }, { "lowcut", 2002.0 }, { "highcut", 2002.0 } };

    for (const auto& [id, value] : middles)
    {
        auto* parameter = plugin->findParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        EXPECT_NEAR (parameter->getText (0.5f, 1024).getDoubleValue(), value, 1.0e-9) << id;
    }
}

TEST_F (ParameterTest, SetsValuesFromThePluginsOwnTexts)
{
    ASSERT_TRUE (plugin->setParameterFromText ("mix", "0.25"));
    ASSERT_TRUE (plugin->setParameterFromText ("sync", "1/4."));
    EXPECT_FALSE (plugin->setParameterFromText ("sync", "1/5"));
    EXPECT_FALSE (plugin->setParameterFromText ("nosuchparameter", "1"));

    EXPECT_NEAR (plugin->findParameter ("mix")->getValue(), 0.25f, 1.0e-6f);
    EXPECT_EQ (plugin->findParameter ("Sync")->getCurrentValueAsText(), "1/4.");
}
