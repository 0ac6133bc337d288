/*
 * Binds a control to one parameter by its id: the constructor registers the repaint requester for
 * that id and the destructor removes it. setNotifying sets the value first, because setValue alone
 * notifies no listener.
 */
#include "ParameterControl.h"

#include "PluginProcessor.h"

ParameterControl::ParameterControl (KOLVEXAudioProcessor& p, juce::String id) : audioProcessor (p), paramId (std::move (id))
{
    audioProcessor.params.addParameterListener (paramId, &repaintRequester);
}

ParameterControl::~ParameterControl()
{
    audioProcessor.params.removeParameterListener (paramId, &repaintRequester);
}

void ParameterControl::setNotifying (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.setValue (normalised);
    parameter.sendValueChangedMessageToListeners (normalised);
}

juce::RangedAudioParameter& ParameterControl::parameter() const
{
    return *audioProcessor.params.getParameter (paramId);
}

float ParameterControl::realValue() const
{
    return audioProcessor.params.getRawParameterValue (paramId)->load();
}
