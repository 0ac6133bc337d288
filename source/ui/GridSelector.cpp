#include "GridSelector.h"

#include "ParameterEdits.h"
#include "PluginProcessor.h"
#include "globals.h"

namespace
{
    constexpr int firstTriplet = 5;   // grid sizes from this index on divide in triplets
}

GridSelector::GridSelector (KOLVEXAudioProcessor& p, bool seqStep) : isSeqStep (seqStep), audioProcessor (p)
{
    audioProcessor.params.addParameterListener (ownId(), this);
}

GridSelector::~GridSelector()
{
    audioProcessor.params.removeParameterListener (ownId(), this);
}

void GridSelector::paint (juce::Graphics& g)
{
    g.fillAll (globals::COLOR_BG);

    const auto index = (size_t) audioProcessor.params.getRawParameterValue (ownId())->load();
    g.setFont (juce::Font (16.0f));
    g.setColour (globals::COLOR_ACTIVE);
    g.drawFittedText ((isSeqStep ? "Step " : "Grid ") + juce::String (KOLVEXAudioProcessor::GRID_SIZES[index]),
                      getLocalBounds(), juce::Justification::centredLeft, 1);
}

juce::PopupMenu GridSelector::createMenu()
{
    const auto& sizes = KOLVEXAudioProcessor::GRID_SIZES;
    juce::PopupMenu menu;

    for (int i = 0; i < (int) sizes.size(); ++i)
    {
        if (i == 0)
            menu.addSectionHeader ("Straight");
        if (i == firstTriplet)
            menu.addSectionHeader ("Triplet");

        menu.addItem (i + 1, juce::String (sizes[(size_t) i]));
    }

    return menu;
}

// Opens below the control's left edge, at the window's scale.
void GridSelector::mouseDown (const juce::MouseEvent&)
{
    const auto bottomLeft = localPointToGlobal (juce::Point<int> (0, getHeight()));
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ bottomLeft.x, bottomLeft.y, 1, 1 });

    createMenu().showMenuAsync (options,
                                [safe = safeThis] (int result)
                                {
                                    if (safe != nullptr)
                                        safe->menuResult (result);
                                });
}

// A menu choice sets the size without a change gesture.
void GridSelector::menuResult (int result)
{
    if (result == 0)
        return;

    juce::MessageManager::callAsync ([safe = safeThis, result]
    {
        if (safe == nullptr)
            return;

        auto& parameter = *safe->audioProcessor.params.getParameter (safe->ownId());
        ParameterEdits::setNotifying (parameter, parameter.convertTo0to1 ((float) (result - 1)));
    });
}

// Called on whichever thread changed the own parameter. While linked, the
// partner takes the own parameter's value as it is when the copy runs, not as
// it was here: so a burst of changes ends on the last one, and the partner's
// selector, hearing a value equal to its partner's, copies nothing back.
void GridSelector::parameterChanged (const juce::String&, float)
{
    const float own = audioProcessor.params.getParameter (ownId())->getValue();
    const float partner = audioProcessor.params.getParameter (partnerId())->getValue();

    if (audioProcessor.options.linkSeqToGrid != 0 && own != partner)
        linkCopier.request();

    repainter.request();
}

// On the message thread. Copies carry no change gesture.
void GridSelector::copyToPartner()
{
    const float value = audioProcessor.params.getParameter (ownId())->getValue();
    auto& partnerParameter = *audioProcessor.params.getParameter (partnerId());

    if (partnerParameter.getValue() != value)
        ParameterEdits::setNotifying (partnerParameter, value);
}
