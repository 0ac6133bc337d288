#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HandOff.h"
#include "OnScreen.h"

class KOLVEXAudioProcessor;

// A control bound to one plug-in parameter by its id. It keeps no pointer to the
// parameter and looks it up again whenever it needs it, and it repaints when the
// parameter changes, on whichever thread that happens (a change on another
// thread while the control cannot be seen is drawn once it can).
class ParameterControl : public juce::SettableTooltipClient, public juce::Component
{
public:
    ~ParameterControl() override;

    // Sets a normalised value and tells the parameter's listeners (the host among them).
    static void setNotifying (juce::AudioProcessorParameter& parameter, float normalised);

protected:
    ParameterControl (KOLVEXAudioProcessor& audioProcessor, juce::String paramId);

    juce::RangedAudioParameter& parameter() const;
    // The real (not normalised) value, as the audio thread reads it.
    float realValue() const;

    KOLVEXAudioProcessor& audioProcessor;
    const juce::String paramId;

private:
    // Called on the thread that changed the parameter, the audio thread during
    // automation: it only hands the repaint over. A member rather than a base,
    // so that nothing it touches changes while a derived control is destroyed,
    // before the destructor here removes it.
    struct RepaintRequester : juce::AudioProcessorValueTreeState::Listener
    {
        explicit RepaintRequester (HandOff& h) : repainter (h) {}
        void parameterChanged (const juce::String&, float) override { repainter.request(); }
        HandOff& repainter;
    };

    HandOff repainter { [this] { repaint(); } };
    RepaintRequester repaintRequester { repainter };
    OnScreenWatch onScreen { *this, [this] (bool seen) { repainter.setPolling (seen); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterControl)
};
