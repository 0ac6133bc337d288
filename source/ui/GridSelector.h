#pragma once

#include "ParameterControl.h"
#include "Parameters.h"

// One line of text naming the grid size ("grid") or the sequencer's step size
// ("seqstep"); a click offers the nine sizes in a menu. While the processor
// links the two, a change of one is copied to the other.
class GridSelector : public ParameterControl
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
    // Called on whichever thread changed the own parameter.
    struct LinkWatch : juce::AudioProcessorValueTreeState::Listener
    {
        explicit LinkWatch (GridSelector& s) : selector (s) {}
        void parameterChanged (const juce::String&, float) override { selector.ownParameterChanged(); }
        GridSelector& selector;
    };

    void ownParameterChanged();
    void copyToPartner();
    const char* partnerId() const { return isSeqStep ? ParamId::grid : ParamId::seqstep; }

    bool isSeqStep;

    // For the menu's callbacks, which may outlive the selector.
    juce::Component::SafePointer<GridSelector> safeThis { this };

    // The link's copy, which the watch hands over to the message thread: from
    // another thread only while the selector can be seen, as a closed window
    // copies nothing either.
    HandOff linkCopier { [this] { copyToPartner(); } };
    LinkWatch linkWatch { *this };
    OnScreenWatch onScreen { *this, [this] (bool seen) { linkCopier.setPolling (seen); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridSelector)
};
