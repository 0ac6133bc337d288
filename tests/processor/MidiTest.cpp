#include <gtest/gtest.h>

#include "PluginProcessor.h"

namespace
{
void setParam (KOLVEXAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.params.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TEST (PatternQueue, CountdownToTheNextBoundaryOfThePatsyncGrid)
{
    KOLVEXAudioProcessor processor;
    processor.isPlaying = true;
    processor.samplesPerBeat = 24000;   // 120 bpm at 48000 Hz

    struct Case { int patsync; juce::int64 samplePos, countdown; };
    const Case cases[] = {
        { 0, 30000, 0 },          // "Off"
        { 1, 31000, 5000 },       // 1/4 Beat: next multiple of 6000 is 36000
        { 2, 30000, 6000 },       // 1/2 Beat: 36000
        { 3, 30000, 18000 },      // 1 Beat: 48000
        { 3, 48000, 0 },          // on the boundary: at once
        { 4, 30000, 18000 },      // 2 Beats: 48000
        { 5, 30000, 66000 },      // 4 Beats: 96000
        { 3, -100, 100 },         // before the song start: the boundary at 0
    };

    for (const auto& c : cases)
    {
        setParam (processor, "patsync", (float) c.patsync);
        processor.samplePos = c.samplePos;
        processor.queuePattern (7);
        EXPECT_EQ (processor.queuedPattern.load(), 7);
        EXPECT_EQ (processor.queuedPatternCountdown.load(), c.countdown) << c.patsync << " at " << c.samplePos;
    }

    processor.isPlaying = false;
    processor.samplePos = 30000;
    processor.queuePattern (2);
    EXPECT_EQ (processor.queuedPatternCountdown.load(), 0);   // stopped: at once, whatever "patsync" says

    processor.isPlaying = true;
    processor.samplesPerBeat = 3;   // a tempo so high the quarter grid is empty
    setParam (processor, "patsync", 1.0f);
    processor.queuePattern (4);
    EXPECT_EQ (processor.queuedPatternCountdown.load(), 0);
}
