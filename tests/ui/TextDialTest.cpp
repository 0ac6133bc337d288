/*
 * Checks that TextDial shows the right text for each parameter value. Each row sets the raw
 * parameter and compares the dial's snapshot pixel by pixel with the same text drawn by hand in
 * the dial's font and colour. The frequency test also checks the string frequencyText returns.
 * Enlarged PNGs are written for inspection.
 */
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "TextDial.h"
#include "UiTestSupport.h"
#include "globals.h"

namespace
{
struct TextDialDrawing : testing::Test
{
    // Pumps after each test so messages it left queued are handled before the next one.
    void TearDown() override { pumpMessages (10); }

    // What the dial should show: its texts drawn by hand in its font and colour.
    static juce::Image written (int w, int h, float fontSize, juce::Colour colour,
                                const std::function<void (juce::Graphics&)>& text)
    {
        // Draws the expected picture: the background colour, then the text in the given font size
        // and colour.
        return drawnImage (w, h,
                           [&] (juce::Graphics& g)
                           {
                               g.fillAll (globals::COLOR_BG);
                               g.setFont (juce::Font (fontSize));
                               g.setColour (colour);
                               text (g);
                           });
    }

    KOLVEXAudioProcessor processor;
};
}

TEST_F (TextDialDrawing, FrequencyTexts)
{
    TextDial rate (processor, ParamId::rate, "", TextDialMode::Frequency, 16.0f, juce::Colours::white);
    rate.setBounds (0, 0, 70, 20);

    struct Row
    {
        float hz;
        const char* text;
    } rows[] = {
        { 1.0f, "1 Hz" },       { 2.5f, "2.5 Hz" },     { 0.25f, "0.25 Hz" },   { 0.1f, "0.1 Hz" },
        { 9.99f, "9.99 Hz" },   { 10.0f, "10 Hz" },     { 440.0f, "440 Hz" },   { 999.6f, "1000 Hz" },
        { 1000.0f, "1000 Hz" }, { 1050.0f, "1.1 kHz" }, { 1234.0f, "1.2 kHz" }, { 5000.0f, "5 kHz" },
    };

    for (const auto& row : rows)
    {
        setRawParameter (processor, ParamId::rate, row.hz);
        EXPECT_EQ (TextDial::frequencyText (processor.getParam (ParamId::rate)), juce::String (row.text)) << row.hz;
        // The frequency text is drawn left-aligned and vertically centred in the full 70 × 20 box.
        EXPECT_TRUE (samePixels (snapshotOf (rate),
                                 written (70, 20, 16.0f, juce::Colours::white,
                                          [&] (juce::Graphics& g)
                                          { g.drawFittedText (row.text, 0, 0, 70, 20, juce::Justification::centredLeft, 1); })))
            << "painted text at " << row.hz << " Hz";
    }

    writeEnlargedPng (rate, "dial-rate");
}

// The caption stays in the top half, the truncated percentage below it.
TEST_F (TextDialDrawing, PercentTexts)
{
    const juce::Colour grey (0x99999999);
    TextDial mix (processor, ParamId::mix, "Mix ", TextDialMode::Percent, 14.0f, grey);
    mix.setBounds (0, 0, 50, 35);

    struct Row
    {
        float v;
        const char* text;
    } rows[] = {
        { 1.0f, "100%" },
        { 0.999f, "99%" },
        { 0.5f, "50%" },
        { 0.0f, "0%" },
    };

    for (const auto& row : rows)
    {
        setRawParameter (processor, ParamId::mix, row.v);
        EXPECT_TRUE (samePixels (snapshotOf (mix),
                                 written (50, 35, 14.0f, grey,
                                          [&] (juce::Graphics& g)
                                          {
                                              // The caption takes rows 0 to 16 and the value rows
                                              // 18 to 34 of the 35-pixel height, each centred.
                                              g.drawFittedText ("Mix ", 0, 0, 50, 17, juce::Justification::centred, 1);
                                              g.drawFittedText (row.text, 0, 18, 50, 17, juce::Justification::centred, 1);
                                          })))
            << "painted text at " << row.v;
    }

    writeEnlargedPng (mix, "dial-mix");
}
