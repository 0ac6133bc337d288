#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HandOff.h"

class KOLVEXAudioProcessor;

// One line of text naming the grid size ("grid") or the sequencer's step size
// ("seqstep"); a click offers the nine sizes in a menu. While the processor
// links the two, a change of one is copied to the other.
class GridSelector : public juce::SettableTooltipClient,
                     public juce::Component,
                     private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit GridSelector (KOLVEXAudioProcessor& p, bool isSeqStep);
    ~GridSelector() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // The menu of sizes; an item's id is its index into the grid sizes plus 1.
    static juce::PopupMenu createMenu();
    // What the menu's closing does: 0 (dismissed) nothing, else posts the choice.
    void menuResult (int result);

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void copyToPartner();
    const char* ownId() const { return isSeqStep ? "seqstep" : "grid"; }
    const char* partnerId() const { return isSeqStep ? "grid" : "seqstep"; }

    bool isSeqStep;
    KOLVEXAudioProcessor& audioProcessor;

    // For the menu's callbacks, which may outlive the selector.
    juce::Component::SafePointer<GridSelector> safeThis { this };

    // The parameter listener's work, which it hands over from whichever thread changed the parameter.
    HandOff linkCopier { [this] { copyToPartner(); } };
    HandOff repainter { [this] { repaint(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridSelector)
};
