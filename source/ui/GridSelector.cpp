#include "GridSelector.h"

#include "PluginProcessor.h"
#include "globals.h"

namespace
{
constexpr int firstTriplet = 5; // grid sizes from this index on divide in triplets
}

GridSelector::GridSelector (KOLVEXAudioProcessor& p, bool seqStep)
    : ParameterControl (p, seqStep ? ParamId::seqstep : ParamId::grid),
      isSeqStep (seqStep)
{
    audioProcessor.params.addParameterListener (paramId, &linkWatch);
}

GridSelector::~GridSelector()
{
    audioProcessor.params.removeParameterListener (paramId, &linkWatch);
}

void GridSelector::paint (juce::Graphics& g)
{
    g.fillAll (globals::COLOR_BG);

    const auto index = (size_t) realValue();
    g.setFont (juce::Font (16.0f));
    g.setColour (globals::COLOR_ACTIVE);
    g.drawFittedText ((isSeqStep ? "Step " : "Grid ") + juce::String (KOLVEXAudioProcessor::GRID_SIZES[index]), getLocalBounds(),
                      juce::Justification::centredLeft, 1);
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
    const auto options =
        juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ bottomLeft.x, bottomLeft.y, 1, 1 });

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

    juce::MessageManager::callAsync (
        [safe = safeThis, result]
        {
            if (safe == nullptr)
                return;

            auto& own = safe->parameter();
            setNotifying (own, own.convertTo0to1 ((float) (result - 1)));
        });
}

// Whether to copy is decided when the change happens, the copy made on the
// message thread. While linked, the partner takes the own parameter's value as
// it is when the copy runs, not as it was here: so a burst of changes ends on
// the last one, and the partner's selector, hearing a value equal to its
// partner's, copies nothing back.
void GridSelector::ownParameterChanged()
{
    const float own = parameter().getValue();
    const float partner = audioProcessor.params.getParameter (partnerId())->getValue();

    if (audioProcessor.options.linkSeqToGrid != 0 && own != partner)
        linkCopier.request();
}

// On the message thread. Copies carry no change gesture.
void GridSelector::copyToPartner()
{
    const float value = parameter().getValue();
    auto& partnerParameter = *audioProcessor.params.getParameter (partnerId());

    if (partnerParameter.getValue() != value)
        setNotifying (partnerParameter, value);
}
