#pragma once

#include <juce_events/juce_events.h>

#include "PatternEditing.h"
#include "PluginProcessor.h"

#include <vector>

// Runs the message loop long enough for posted functions and change messages to arrive.
inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Sets a parameter by its real (unnormalised) value, as a host or a control would.
inline void setRawParameter (KOLVEXAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.params.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Counts the change messages a broadcaster delivers while it is attached.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

inline bool samePoints (const std::vector<PPoint>& a, const std::vector<PPoint>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const PPoint& p, const PPoint& q)
                       { return p.id == q.id && p.x == q.x && p.y == q.y && p.tension == q.tension && p.type == q.type; });
}
