#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter edits shared by the window's knobs, dials and selectors. They go
// through JUCE's parameter interface only, so the host records automation and
// every other view of the parameter follows.
namespace ParameterEdits
{
    // Sets a normalised value and tells the parameter's listeners (the host among them).
    inline void setNotifying (juce::AudioProcessorParameter& parameter, float normalised)
    {
        parameter.setValue (normalised);
        parameter.sendValueChangedMessageToListeners (normalised);
    }

    // One wheel event: a step of 0.05 of the range (0.01 with Shift) in the
    // direction of the vertical delta, inside one change gesture. The sum stays
    // within 0..1, so the host never hears a value outside the range. Upwards, a
    // parameter whose legal values round the step back to 0 gets larger steps
    // until it moves. A wheel turned while a button is held changes nothing.
    inline void wheel (juce::AudioProcessorParameter& parameter, const juce::MouseEvent& e,
                       const juce::MouseWheelDetails& details)
    {
        if (e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
            return;

        const float step = e.mods.isShiftDown() ? 0.01f : 0.05f;
        float signedStep = details.deltaY > 0.0f ? step : (details.deltaY < 0.0f ? -step : 0.0f);

        parameter.beginChangeGesture();
        const float start = parameter.getValue();

        for (;;)
        {
            setNotifying (parameter, juce::jlimit (0.0f, 1.0f, start + signedStep));

            if (! (details.deltaY > 0.0f && parameter.getValue() == 0.0f))
                break;

            signedStep += 0.05f;
        }

        parameter.endChangeGesture();
    }

    // A drag hides the pointer and lets it move without bounds; its release puts
    // the pointer back where the press was. The press position is kept in the
    // component's own pixels and converted through its screen transform, so the
    // pointer lands right at every window scale.
    inline void beginHiddenDrag (juce::Component& c, const juce::MouseEvent& e)
    {
        e.source.enableUnboundedMouseMovement (true);
        c.setMouseCursor (juce::MouseCursor::NoCursor);
    }

    inline void endHiddenDrag (juce::Component& c, const juce::MouseEvent& e, juce::Point<int> pressScreenPos)
    {
        c.setMouseCursor (juce::MouseCursor::NormalCursor);
        e.source.enableUnboundedMouseMovement (false);
        juce::Desktop::setMousePosition (pressScreenPos);
    }

    // A double-click's reset: the default value, set and notified. Returns it.
    inline float setToDefault (juce::AudioProcessorParameter& parameter)
    {
        const float value = parameter.getDefaultValue();
        setNotifying (parameter, value);
        return value;
    }

    // The change of a drag's value for a move from `last` to `p`: right and up raise it.
    inline float dragDelta (juce::Point<int> last, juce::Point<int> p, float divisor)
    {
        return (float) ((p.x - last.x) + (last.y - p.y)) / divisor;
    }
}
