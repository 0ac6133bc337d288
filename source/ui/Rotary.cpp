/*
 * Draws a knob for one parameter and formats its value as text. paint reads the parameter's
 * normalised value and hands it to draw_rotary_slider, which draws the body, the track, the filled
 * value arc and a pointer turned by that value. It then converts the value back to its real range
 * for draw_label_value. That method writes the knob's name, or, while the knob is dragged, the
 * text valueText builds for its RotaryLabel.
 */
#include "Rotary.h"

#include "PluginProcessor.h"
#include "globals.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace
{
// v with exactly `decimals` digits after the point, as a stream writes it,
// with a point whatever the process's locale.
juce::String fixed (float v, int decimals)
{
    std::ostringstream out;
    // The classic locale keeps a '.' as the decimal mark, even when the process locale would write
    // a comma.
    out.imbue (std::locale::classic());
    out << std::fixed << std::setprecision (decimals) << v;
    return out.str();
}

juce::String wholeHz (float v)
{
    // The cast truncates, so 440.9 shows as "440 Hz".
    return juce::String ((int) v) + " Hz";
}
juce::String roundedPercent (float v)
{
    // 0.125 gives 12.5, and std::round takes halves away from zero, so it shows "13".
    return juce::String ((int) std::round (100.0f * v));
}

const juce::Colour knobBody { 0xff272727 };
const juce::Colour knobShade { 0x33000000 };
constexpr float trackRadius = 21.0f;
constexpr float labelHeight = 16.0f;

const juce::PathStrokeType arcStroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

constexpr float knobDragScale = 100.0f; // 400 px sweep the range, 4000 with Shift
}

Rotary::Rotary (KOLVEXAudioProcessor& p, juce::String id, juce::String n, RotaryLabel l, bool symmetric, bool audioKnob)
    : ParameterDial (p, std::move (id), knobDragScale),
      name (std::move (n)),
      label (l),
      isSymmetric (symmetric),
      isAudioKnob (audioKnob)
{
    setName (name);
}

juce::String Rotary::valueText (RotaryLabel label, float v)
{
    switch (label)
    {
        case RotaryLabel::Hz: return wholeHz (v);
        case RotaryLabel::HzHighCut: return v >= 20000.0f ? "Off" : wholeHz (v);
        case RotaryLabel::HzLowCut: return v <= 20.0f ? "Off" : wholeHz (v);
        // v is a linear gain: 0.5 gives 20 * log10(0.5) = -6.02, shown as "-6.0 dB". Zero or less
        // shows "-Inf" instead of taking the log of zero.
        case RotaryLabel::GainDb: return v > 0.0f ? fixed (20.0f * std::log10 (v), 1) + " dB" : "-Inf";
        case RotaryLabel::HzFine: return fixed (v, 1) + " Hz";
        case RotaryLabel::Percent: return roundedPercent (v) + " %";
        case RotaryLabel::PercentPlain: return roundedPercent (v);
        case RotaryLabel::Decimal1: return fixed (v, 1);
        case RotaryLabel::Decimal2: return fixed (v, 2);
        case RotaryLabel::PercentFine: return fixed (100.0f * v, 2);
        // The value is scaled by 5, so 1.0 shows as "5.0 ms".
        case RotaryLabel::OffsetMs: return fixed (5.0f * v, 1) + " ms";
    }
    return {};
}

void Rotary::paint (juce::Graphics& g)
{
    auto& p = parameter();
    const float normalised = p.getValue();
    draw_rotary_slider (g, normalised);
    draw_label_value (g, p.convertFrom0to1 (normalised));
}

void Rotary::draw_rotary_slider (juce::Graphics& g, float normalisedValue)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The centre sits 8 px above the middle, half of labelHeight, leaving room for the text
    // underneath.
    const juce::Point<float> centre (w / 2.0f, h / 2.0f - 8.0f);

    g.setColour (knobBody);
    g.fillEllipse (w / 2.0f - 16.0f, h / 2.0f - 24.0f, 32.0f, 32.0f);
    g.setColour (knobShade);
    g.fillEllipse (w / 2.0f - 15.0f, h / 2.0f - 21.0f, 30.0f, 30.0f);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, trackRadius, trackRadius, 0.0f, -arcAngle, arcAngle, true);
    g.setColour (knobBody);
    g.strokePath (track, arcStroke);

    // Maps 0..1 onto -130..+130 degrees from the top: 0.5 gives 0, which points straight up.
    const float angle = arcAngle * (2.0f * normalisedValue - 1.0f);
    // Symmetric knobs rest at the exact middle and the others at zero. In that rest position no
    // value arc is drawn.
    const bool atRest = isSymmetric ? normalisedValue == 0.5f : normalisedValue == 0.0f;

    if (! atRest)
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, trackRadius, trackRadius, 0.0f, isSymmetric ? 0.0f : -arcAngle, angle, true);
        g.setColour (isAudioKnob ? globals::COLOR_AUDIO : globals::COLOR_ACTIVE);
        g.strokePath (value, arcStroke);
    }

    juce::Path line, pointer;
    // A segment from radius 5 to 11 pointing up. Once stroked, it is rotated to the value's angle
    // and moved to the centre.
    line.startNewSubPath (0.0f, -5.0f);
    line.lineTo (0.0f, -11.0f);
    arcStroke.createStrokedPath (pointer, line);
    g.setColour (juce::Colours::white);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre));
}

void Rotary::draw_label_value (juce::Graphics& g, float value)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (labelHeight));
    g.drawText (isDragging() ? valueText (label, value) : name,
                juce::Rectangle<float> (0.0f, (float) getHeight() - labelHeight, (float) getWidth(), labelHeight),
                juce::Justification::centred, true);
}
