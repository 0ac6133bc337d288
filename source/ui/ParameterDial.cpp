#include "ParameterDial.h"

namespace
{
constexpr float wheelStep = 0.05f;
constexpr float fineWheelStep = 0.01f; // with Shift
}

ParameterDial::ParameterDial (KOLVEXAudioProcessor& p, juce::String id, float scale)
    : ParameterControl (p, std::move (id)),
      dragScale (scale)
{
}

// The press position is kept in screen pixels through the control's transform,
// so the pointer lands right at every window scale.
void ParameterDial::mouseDown (const juce::MouseEvent& e)
{
    e.source.enableUnboundedMouseMovement (true);
    setMouseCursor (juce::MouseCursor::NoCursor);
    dragging = true;
    dragValue = parameter().getValue();
    lastMousePos = e.getPosition();
    mouseDownScreenPos = localPointToGlobal (e.getPosition());
    draggingChanged();
    parameter().beginChangeGesture();
}

void ParameterDial::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const float divisor = dragScale * (e.mods.isShiftDown() ? 40.0f : 4.0f);
    const float delta = (float) ((p.x - lastMousePos.x) + (lastMousePos.y - p.y)) / divisor;
    dragValue = juce::jlimit (0.0f, 1.0f, dragValue + delta);
    lastMousePos = p;
    setNotifying (parameter(), dragValue);
}

void ParameterDial::mouseUp (const juce::MouseEvent& e)
{
    dragging = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    e.source.enableUnboundedMouseMovement (false);
    juce::Desktop::setMousePosition (mouseDownScreenPos);
    draggingChanged();
    parameter().endChangeGesture();
}

// A double-click arrives between the second press's mouse-down and mouse-up,
// whose gesture it joins: a gesture of its own would nest inside that one. A
// drag that follows in the same press carries on from the default.
void ParameterDial::mouseDoubleClick (const juce::MouseEvent&)
{
    auto& p = parameter();
    dragValue = p.getDefaultValue();
    setNotifying (p, dragValue);
}

// One step in the direction of the vertical delta, whatever its size, inside one
// change gesture. The sum stays within 0..1, so the host never hears a value
// outside the range. Upwards, a parameter whose legal values round the step back
// to 0 gets larger steps until it moves. A wheel turned while a button is held
// changes nothing.
void ParameterDial::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
        return;

    auto& p = parameter();
    const float step = e.mods.isShiftDown() ? fineWheelStep : wheelStep;
    float signedStep = wheel.deltaY > 0.0f ? step : (wheel.deltaY < 0.0f ? -step : 0.0f);

    p.beginChangeGesture();
    const float start = p.getValue();

    for (;;)
    {
        setNotifying (p, juce::jlimit (0.0f, 1.0f, start + signedStep));

        if (! (wheel.deltaY > 0.0f && p.getValue() == 0.0f))
            break;

        signedStep += wheelStep;
    }

    p.endChangeGesture();
}
