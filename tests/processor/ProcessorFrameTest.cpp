/*
 * Checks the fixed host-facing answers of a new processor, the patterns it starts with, and which
 * bus layouts it accepts; each test builds its own processor and only queries it.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"

TEST (ProcessorFrame, FixedAnswers)
{
    KOLVEXAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "KOL-VEX");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
}

TEST (ProcessorFrame, NewInstancePlaysAFlatFirstPattern)
{
    KOLVEXAudioProcessor processor;
    // A new instance both plays and shows pattern 0.
    EXPECT_EQ (processor.patterns.pattern, processor.patterns[0]);
    EXPECT_EQ (processor.patterns.viewPattern.load(), processor.patterns[0]);

    // Every pattern starts flat: two Hold points at x 0 and 1, both at y 0.
    for (const auto& pattern : processor.patterns)
    {
        ASSERT_EQ (pattern->getPoints().size(), 2u);
        EXPECT_EQ (pattern->getPoints()[0].x, 0.0);
        EXPECT_EQ (pattern->getPoints()[1].x, 1.0);
        for (const auto& point : pattern->getPoints())
        {
            EXPECT_EQ (point.y, 0.0);
            EXPECT_EQ (point.type, Hold);
        }
    }

    // Paint patterns from index 8 on start as a Curve ramp ending at y 1 and carry index 100 + i,
    // for example 108 at i = 8.
    for (size_t i = 8; i < processor.patterns.paintPatterns.size(); ++i)
    {
        const auto& points = processor.patterns.paintPatterns[i]->getPoints();
        ASSERT_EQ (points.size(), 2u);
        EXPECT_EQ (points[1].y, 1.0);
        EXPECT_EQ (points[0].type, Curve);
        EXPECT_EQ (processor.patterns.paintPatterns[i]->index, 100 + (int) i);
    }
}

TEST (ProcessorFrame, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    KOLVEXAudioProcessor processor;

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
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    // Each input/output pair is tried with a mono, a stereo and a disabled sidechain. The
    // sidechain never changes the answer; only matching mono or stereo main buses pass.
    for (const auto& c : cases)
        for (const auto& sidechain : { Set::mono(), Set::stereo(), Set::disabled() })
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses = { c.in, sidechain };
            layout.outputBuses = { c.out };
            EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
                << c.in.getDescription() << " -> " << c.out.getDescription();
        }

    // A layout with no output bus is rejected even with stereo inputs.
    juce::AudioProcessor::BusesLayout noOutput;
    noOutput.inputBuses = { Set::stereo(), Set::stereo() };
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noOutput));
}
