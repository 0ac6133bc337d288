#include "BundleTest.h"

using BusLayoutTest = BundleTest;

// The main input and output must match and be mono or stereo; the sidechain's
// set never changes the answer. (A disabled main bus reaches a VST3 plug-in as a
// bus deactivation, which JUCE's VST3 layer always accepts and feeds with silence;
// the processor's own answer for it is tested in-process.)
TEST_F (BusLayoutTest, MainBusesMustMatchAndBeMonoOrStereo)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set in, out;
        bool supported;
    };

    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
        for (const auto& sidechain : { Set::mono(), Set::stereo(), Set::disabled() })
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses = { c.in, sidechain };
            layout.outputBuses = { c.out };
            EXPECT_EQ (plugin->supportsLayout (layout), c.supported)
                << c.in.getDescription() << " -> " << c.out.getDescription() << ", sidechain " << sidechain.getDescription();
        }
}

TEST_F (BusLayoutTest, AMonoLayoutProcessesOneChannel)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses = { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() };
    mono.outputBuses = { juce::AudioChannelSet::mono() };
    ASSERT_TRUE (plugin->setLayout (mono));

    plugin->prepare (48000.0, 512, false);
    EXPECT_EQ (plugin->instance().getMainBusNumInputChannels(), 1);
    EXPECT_EQ (plugin->instance().getMainBusNumOutputChannels(), 1);
}
