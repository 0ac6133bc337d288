/*
 * Checks the knob's text for every label format against a table, then draws knobs into images and
 * reads single pixels. It reads the yellow value arc and the dark track at radius 21 around the
 * centre, the white pointer at radius 8, and the label strip, which shows the name except while
 * the mouse is down. The drawing fixture owns a processor whose parameters the knobs read, so each
 * value is set through that processor after the knob is built.
 */
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "Rotary.h"
#include "UiTestSupport.h"
#include "globals.h"

#include <cmath>

TEST (RotaryText, EveryLabelFormat)
{
    // Each row is a label format, a value in the parameter's own units and the text expected. Hz
    // truncates toward zero (440.7 gives 440, -3.7 gives -3). GainDb takes a linear gain (0.5
    // gives -6.0 dB, 0 gives -Inf). Percent rounds half away from zero (0.125 gives 13, -0.125
    // gives -13). OffsetMs scales by 5 (-1 gives -5.0 ms).
    struct Row
    {
        RotaryLabel label;
        float v;
        const char* text;
    } rows[] = {
        { RotaryLabel::Hz, 440.7f, "440 Hz" },        { RotaryLabel::Hz, -3.7f, "-3 Hz" },
        { RotaryLabel::HzHighCut, 20000.0f, "Off" },  { RotaryLabel::HzHighCut, 19999.9f, "19999 Hz" },
        { RotaryLabel::HzLowCut, 20.0f, "Off" },      { RotaryLabel::HzLowCut, 21.0f, "21 Hz" },
        { RotaryLabel::GainDb, 0.0f, "-Inf" },        { RotaryLabel::GainDb, 1.0f, "0.0 dB" },
        { RotaryLabel::GainDb, 0.5f, "-6.0 dB" },     { RotaryLabel::GainDb, 0.1f, "-20.0 dB" },
        { RotaryLabel::HzFine, 2.26f, "2.3 Hz" },     { RotaryLabel::HzFine, 1000.0f, "1000.0 Hz" },
        { RotaryLabel::Percent, 0.125f, "13 %" },     { RotaryLabel::Percent, -0.125f, "-13 %" },
        { RotaryLabel::Percent, 1.0f, "100 %" },      { RotaryLabel::PercentPlain, 0.125f, "13" },
        { RotaryLabel::PercentPlain, 0.004f, "0" },   { RotaryLabel::Decimal1, 0.26f, "0.3" },
        { RotaryLabel::Decimal1, -1.0f, "-1.0" },     { RotaryLabel::Decimal2, 0.126f, "0.13" },
        { RotaryLabel::Decimal2, 3.0f, "3.00" },      { RotaryLabel::PercentFine, 0.123f, "12.30" },
        { RotaryLabel::PercentFine, 1.0f, "100.00" }, { RotaryLabel::OffsetMs, -1.0f, "-5.0 ms" },
        { RotaryLabel::OffsetMs, 0.5f, "2.5 ms" },    { RotaryLabel::OffsetMs, 0.0f, "0.0 ms" },
    };

    // The label is cast to int so the failure message can name the row that failed.
    for (const auto& row : rows)
        EXPECT_EQ (Rotary::valueText (row.label, row.v), juce::String (row.text))
            << "label " << (int) row.label << ", v " << row.v;
}

namespace
{
struct RotaryDrawing : testing::Test
{
    // A knob 80 x 65 as the editor builds them; its centre lies at (40, 24.5).
    std::unique_ptr<Rotary> knob (const char* id, bool symmetric, float normalised)
    {
        // Every drawn knob uses Decimal2, since only the arc and pointer are checked in this test,
        // not the text.
        auto k = std::make_unique<Rotary> (processor, id, id, RotaryLabel::Decimal2, symmetric, true);
        k->setBounds (0, 0, 80, 65);
        // The value is set after the knob exists, so each case checks that the knob follows the
        // parameter rather than a value it read when built.
        processor.params.getParameter (id)->setValueNotifyingHost (normalised);
        return k;
    }

    // The pixel at `radius` from the centre, at an angle clockwise from 12 o'clock.
    static juce::Colour at (const juce::Image& image, float degrees, float radius)
    {
        // Angles run clockwise from 12 o'clock with y growing downward, hence sin for x and minus
        // cos for y: 90 degrees at radius 21 reads pixel (61, 24).
        const float a = juce::degreesToRadians (degrees);
        return image.getPixelAt ((int) std::floor (40.0f + radius * std::sin (a)),
                                 (int) std::floor (24.5f - radius * std::cos (a)));
    }

    static bool isYellow (juce::Colour c)
    {
        // The thresholds leave room for antialiasing, and alpha above 200 keeps edge pixels
        // blended with transparency from counting.
        return c.getRed() > 200 && c.getGreen() > 170 && c.getBlue() < 90 && c.getAlpha() > 200;
    }
    static bool isTrack (juce::Colour c) { return c.getRed() < 0x40 && c.getAlpha() > 200; }
    static bool isWhite (juce::Colour c) { return c.getRed() > 200 && c.getBlue() > 200 && c.getAlpha() > 200; }

    // Runs any pending messages before the processor member is destroyed.
    void TearDown() override { pumpMessages (10); }

    KOLVEXAudioProcessor processor;
};
}

TEST_F (RotaryDrawing, ValueArcAndPointer)
{
    // The pointer sits at -130 + 260 n degrees, so n 0.5 points straight up and the full sweep is
    // 260 degrees. Angles in yellowAt must fall on the value arc and angles in trackAt on the
    // unlit track.
    struct Case
    {
        const char* id;
        bool symmetric;
        float n;
        std::vector<float> yellowAt, trackAt;
        float pointer;
    } cases[] = {
        // A plain knob's arc runs from -130 degrees; at 0 there is none.
        { ParamId::threshold, false, 0.0f, {}, { -129.0f, 90.0f }, -130.0f },
        { ParamId::threshold, false, 1.0f, { -120.0f, 120.0f }, {}, 130.0f },
        { ParamId::threshold, false, 0.5f, { -120.0f, -10.0f }, { 10.0f, 120.0f }, 0.0f },
        // A symmetric one's runs from the top; at 0.5 there is none.
        { ParamId::offset, true, 0.5f, {}, { -10.0f, 10.0f }, 0.0f },
        { ParamId::offset, true, 1.0f, { 10.0f, 120.0f }, { -120.0f, -10.0f }, 130.0f },
        { ParamId::offset, true, 0.0f, { -120.0f, -10.0f }, { 10.0f, 120.0f }, -130.0f },
    };

    for (const auto& c : cases)
    {
        auto k = knob (c.id, c.symmetric, c.n);
        const auto image = snapshotOf (*k);
        writeEnlargedPng (*k, "knob-" + juce::String (c.id) + "-" + juce::String (c.n));
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.n));

        for (float degrees : c.yellowAt)
            EXPECT_TRUE (isYellow (at (image, degrees, 21.0f))) << degrees << ": " << at (image, degrees, 21.0f).toString();
        for (float degrees : c.trackAt)
            EXPECT_TRUE (isTrack (at (image, degrees, 21.0f))) << degrees << ": " << at (image, degrees, 21.0f).toString();

        EXPECT_TRUE (isWhite (at (image, c.pointer, 8.0f))) << "pointer at " << c.pointer;
        // The spot 90 degrees off the pointer, at the same radius, must not be white, so a white
        // ring in place of a pointer would fail.
        EXPECT_FALSE (isWhite (at (image, c.pointer + 90.0f, 8.0f))) << "no pointer across";
        // The top-left corner stays transparent, so the knob paints no background of its own.
        EXPECT_EQ (image.getPixelAt (4, 4).getAlpha(), 0) << "no background of its own";
    }
}

// The name under the knob, the value while it is dragged, the name again after.
TEST_F (RotaryDrawing, LabelShowsTheValueOnlyWhileDragged)
{
    auto k = std::make_unique<Rotary> (processor, ParamId::threshold, "Thres", RotaryLabel::GainDb, false, true);
    k->setBounds (0, 0, 80, 65);
    processor.params.getParameter (ParamId::threshold)->setValueNotifyingHost (0.5f);

    // The bottom 16 pixels of the 65-pixel knob, where it writes its label.
    const juce::Rectangle<int> labelArea { 0, 49, 80, 16 };
    auto labelOf = [&] { return snapshotOf (*k).getClippedImage (labelArea).createCopy(); };
    // Written where the knob writes it: JUCE keeps the layout of each text drawn in
    // an area and finds it again by the font's description, not its typeface, so
    // once a window has drawn the same label in another typeface, only a text
    // written in the same area comes out alike.
    auto written = [&] (const juce::String& text)
    {
        return drawnImage (80, 65,
                           [&] (juce::Graphics& g)
                           {
                               g.setColour (juce::Colours::white);
                               g.setFont (juce::Font (16.0f));
                               g.drawText (text, labelArea.toFloat(), juce::Justification::centred, true);
                           })
            .getClippedImage (labelArea)
            .createCopy();
    };

    EXPECT_TRUE (samePixels (labelOf(), written ("Thres")));

    Mouse mouse (*k);
    mouse.down (40, 30);
    // A press with no movement already swaps the name for the value. The value stays at what
    // normalised 0.5 gives, which is expected to read -6.0 dB.
    EXPECT_TRUE (samePixels (labelOf(), written ("-6.0 dB")));
    writeEnlargedPng (*k, "knob-dragging");
    mouse.up (40, 30);
    // After mouse-up the name returns, although the value never changed.
    EXPECT_TRUE (samePixels (labelOf(), written ("Thres")));
}
