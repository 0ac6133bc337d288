/*
 * Tests how AudioDisplay draws the detector's history ring and the threshold line, and how the
 * display's width becomes the ring's length. The fixture uses a 200 by 50 display with its ring's
 * write position at 5 and a threshold of 0.5. setColumn writes the ring entry that a given column
 * shows, and isYellow and isGrey classify pixels as hits and as levels.
 */
#include <gtest/gtest.h>

#include "AudioDisplay.h"
#include "ControlTestSupport.h"
#include "UiTestSupport.h"

namespace
{
// A display 200 x 50 whose ring's write position is 5: column c shows ring entry (5 + c) % 200.
struct AudioDisplayTest : testing::Test
{
    void SetUp() override
    {
        display.setBounds (0, 0, 200, 50);
        processor.detector.audioHistoryPos = 5.3;
        setRawParameter (processor, ParamId::threshold, 0.5f);
    }

    void TearDown() override { pumpMessages (10); }

    // Column 199 maps to entry 204 % 200 = 4, just behind the write position; column 0 maps to
    // entry 5.
    void setColumn (int column, double v) { processor.detector.audioHistory.store ((size_t) ((5 + column) % 200), v); }

    static bool isYellow (juce::Colour c)
    {
        return c.getAlpha() > 60 && c.getRed() > 200 && c.getGreen() > 170 && c.getBlue() < 90;
    }
    static bool isGrey (juce::Colour c)
    {
        // Grey means red within 8 of 0x7f and red equal to blue.
        return c.getAlpha() > 60 && std::abs (c.getRed() - 0x7f) < 8 && c.getRed() == c.getBlue();
    }

    KOLVEXAudioProcessor processor;
    AudioDisplay display { processor };
};
}

TEST_F (AudioDisplayTest, AnEmptyRingShowsTheFrameAndTheThreshold)
{
    const auto image = snapshotOf (display);

    for (int y = 1; y < 49; ++y)
    {
        // Rows 24 and 25 are skipped because the 0.5 threshold line crosses them; every other
        // pixel inside the one-pixel frame must be transparent.
        for (int x = 1; x < 199 && y != 24 && y != 25; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
    }

    EXPECT_EQ (image.getPixelAt (0, 10), juce::Colour (0x66ffffff)) << "frame";
    EXPECT_EQ (image.getPixelAt (199, 10), juce::Colour (0x66ffffff)) << "frame";
    EXPECT_GT (image.getPixelAt (100, 24).getAlpha(), 0) << "threshold 0.5 across the middle";
    EXPECT_GT (image.getPixelAt (100, 25).getAlpha(), 0);
}

TEST_F (AudioDisplayTest, LevelsHitsAndTheWritePosition)
{
    setColumn (0, 0.9);    // still being filled: not drawn
    setColumn (50, 10.5);  // a hit at half height
    setColumn (100, 10.0); // a hit at level 0: only its dot, on the bottom edge
    setColumn (150, 0.8);  // a level
    setColumn (199, 1.7);  // the newest entry, limited to the full height

    const auto image = snapshotOf (display);
    writeEnlargedPng (display, "audio-display");

    // Column 0 shows the entry at the write position, so only the frame colour is there.
    EXPECT_EQ (image.getPixelAt (0, 20), juce::Colour (0x66ffffff)) << "column 0 shows only the frame";

    EXPECT_TRUE (isYellow (image.getPixelAt (50, 40))) << image.getPixelAt (50, 40).toString();
    // The hit at half height fills the lower half and puts a dot at its top near row 23, leaving
    // row 15 empty.
    EXPECT_TRUE (isYellow (image.getPixelAt (50, 23))) << "the dot at the top " << image.getPixelAt (50, 23).toString();
    EXPECT_EQ (image.getPixelAt (50, 15).getAlpha(), 0);

    EXPECT_TRUE (isYellow (image.getPixelAt (100, 48))) << image.getPixelAt (100, 48).toString();
    EXPECT_EQ (image.getPixelAt (100, 40).getAlpha(), 0);

    EXPECT_TRUE (isGrey (image.getPixelAt (150, 20))) << image.getPixelAt (150, 20).toString();
    EXPECT_TRUE (isGrey (image.getPixelAt (150, 45)));
    EXPECT_EQ (image.getPixelAt (150, 5).getAlpha(), 0);

    // The value 1.7 is limited to the full height, so grey reaches row 3 near the right edge.
    EXPECT_TRUE (isGrey (image.getPixelAt (198, 3))) << "the newest on the right " << image.getPixelAt (198, 3).toString();
}

TEST_F (AudioDisplayTest, ThresholdZeroRunsAlongTheBottomEdge)
{
    setRawParameter (processor, ParamId::threshold, 0.0f);
    const auto image = snapshotOf (display);

    EXPECT_EQ (image.getPixelAt (100, 24).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 25).getAlpha(), 0);
    // With a threshold of 0, the line falls on row 49 and drawing over the frame raises the alpha
    // above the frame's own 0x66.
    EXPECT_GT (image.getPixelAt (100, 49).getAlpha(), 0x66) << "over the frame's bottom row";
}

// The ring's length follows the width, once the posted call has run; a call
// whose display has gone does nothing.
TEST_F (AudioDisplayTest, WidthBecomesTheRingsLength)
{
    // The ring's length is set by a posted call, so it changes only once the message loop has run.
    pumpMessages();
    EXPECT_EQ (processor.detector.audioHistorySize, 200);

    display.setSize (640, 50);
    // Still 200 here because the resize's posted call has not yet run.
    EXPECT_EQ (processor.detector.audioHistorySize, 200);
    pumpMessages();
    EXPECT_EQ (processor.detector.audioHistorySize, 640);

    {
        // This display is destroyed before its posted call runs, so the length stays 640.
        AudioDisplay other (processor);
        other.setSize (300, 50);
    }
    pumpMessages();
    EXPECT_EQ (processor.detector.audioHistorySize, 640);
}
