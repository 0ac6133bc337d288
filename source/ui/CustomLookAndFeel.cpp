#include "CustomLookAndFeel.h"

#include "BinaryData.h"
#include "PluginWindow.h"
#include "globals.h"

namespace
{
constexpr float cornerSize = 3.0f;
constexpr int comboArrowInset = 13; // chevron centre from the right edge
constexpr int comboArrowZone = 20;  // kept free of the box's text
}

CustomLookAndFeel::CustomLookAndFeel()
    : typeface (juce::Typeface::createSystemTypefaceFor (BinaryData::UbuntuMedium_ttf, (size_t) BinaryData::UbuntuMedium_ttfSize))
{
    setColour (juce::ComboBox::backgroundColourId, globals::COLOR_BG);
    setColour (juce::ComboBox::textColourId, globals::COLOR_ACTIVE);
    setColour (juce::ComboBox::arrowColourId, globals::COLOR_ACTIVE);
    setColour (juce::ComboBox::outlineColourId, globals::COLOR_ACTIVE);
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff363636));
    setColour (juce::PopupMenu::backgroundColourId, globals::COLOR_ACTIVE_MID.withAlpha ((juce::uint8) 0xfc));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, globals::COLOR_ACTIVE_DARK);
    setColour (juce::TextButton::buttonColourId, globals::COLOR_ACTIVE);
    setColour (juce::TextButton::buttonOnColourId, globals::COLOR_ACTIVE);
    setColour (juce::TextButton::textColourOnId, globals::COLOR_BG);
    setColour (juce::TextButton::textColourOffId, globals::COLOR_ACTIVE);

    setDefaultSansSerifTypeface (typeface);
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

// Whatever family, style or weight a font asks for.
juce::Typeface::Ptr CustomLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    return typeface;
}

void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                              bool highlighted, bool down)
{
    const auto id = button.getComponentID();
    const auto bounds = button.getLocalBounds().toFloat();

    if (id == "button")
    {
        g.setColour (colour);

        if (button.getToggleState())
            g.fillRoundedRectangle (bounds, cornerSize);
        else
            g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);

        const auto shade = bounds.expanded (1.0f);

        if (highlighted)
        {
            g.setColour (juce::Colour (0x33000000));
            g.fillRoundedRectangle (shade, cornerSize);
        }

        if (down)
        {
            g.setColour (juce::Colour (0x66000000));
            g.fillRoundedRectangle (shade, cornerSize);
        }
    }
    else if (id == "leftPattern" || id == "rightPattern" || id == "pattern")
    {
        const bool left = id == "leftPattern";
        const bool right = id == "rightPattern";
        juce::Path bar;
        bar.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cornerSize, cornerSize,
                                 left, right, left, right);
        g.setColour (colour);
        g.fillPath (bar);
    }
    else if (! button.isColourSpecified (juce::TextButton::buttonColourId))
    {
        drawPlainButton (g, button, colour, highlighted, down);
    }
    else
    {
        juce::LookAndFeel_V4::drawButtonBackground (g, button, colour, highlighted, down);
    }
}

// The buttons of JUCE's own windows carry no ID of ours and take their colours
// from the table, where text and fill are the same green: in a dark box with a
// green outline (a filled one while on) the green text or icon stays readable on
// whatever the window around it is.
void CustomLookAndFeel::drawPlainButton (juce::Graphics& g, juce::Button& button, juce::Colour colour, bool highlighted,
                                         bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const auto enabled = button.isEnabled() ? 1.0f : 0.5f;

    g.setColour ((button.getToggleState() ? colour : globals::COLOR_BG).withMultipliedAlpha (enabled));
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (colour.withMultipliedAlpha (enabled));
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, button.hasKeyboardFocus (false) ? 2.0f : 1.0f);

    if (highlighted || down)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.2f : 0.1f));
        g.fillRoundedRectangle (bounds.reduced (1.0f), cornerSize);
    }
}

int CustomLookAndFeel::getPopupMenuBorderSize()
{
    return 5;
}

void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);

    const float cx = (float) (width - comboArrowInset);
    const float cy = (float) height * 0.5f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
    chevron.lineTo (cx, cy + 2.0f);
    chevron.lineTo (cx + 4.0f, cy - 2.0f);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void CustomLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth() - comboArrowZone, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

// A box of the plug-in's window, or of a component in it (JUCE's file dialog asks
// whether to overwrite that way), opens inside that window, over the component,
// at the window's scale: as a window of its own, one click on the host's window
// would put it behind that. Other boxes stay JUCE's own windows.
juce::AlertWindow* CustomLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    auto* box =
        LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons, associatedComponent);
    auto* window = pluginWindowOf (associatedComponent);

    if (window == nullptr)
        return box;

    window->addChildComponent (box);
    box->sendLookAndFeelChange(); // lays it out again for its size within the window

    const auto over = window->getLocalArea (associatedComponent, associatedComponent->getLocalBounds());
    box->setBounds (box->getBounds().withCentre (over.getCentre()).constrainedWithin (window->getLocalBounds()));
    return box;
}
