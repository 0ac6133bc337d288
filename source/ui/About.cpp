/*
 * Draws the About panel as a translucent dark backdrop with title, version and credit rows,
 * followed by a fixed column of gesture hints. A press anywhere on it hides it.
 */
#include "About.h"

#include "globals.h"

namespace
{
// The alpha byte 0xdd keeps the backdrop slightly short of opaque.
const juce::Colour backdrop { 0xdd000000 };
constexpr int margin = 50, titleHeight = 35, lineHeight = 25, gapBeforeHints = 40, hintWidth = 540;
constexpr float titleFont = 30.0f, textFont = 20.0f;

const char* const creditLines[] {
    "KOL-VEX " KOLVEX_VERSION_STRING ", free software under the GNU GPL v3",
    "Built on JUCE (GPL v3) and the Ubuntu font (UFL 1.0)",
};

const char* const hints[] {
    "- Shift for fine slider adjustments.",
    "- Shift toggles snap on/off.",
    "- Mouse wheel on view changes grid size.",
    "- Right click points changes point type.",
    "- Alt + click to insert new points.",
    "- Alt + drag selection handles skews selected points.",
    "- Right click + drag in paint mode changes paint tool tension.",
    "- Shift + mouse wheel in sequencer changes step size.",
};
} // namespace

About::About() = default;
About::~About() = default;

void About::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

// Rows are taken from the top of the area inside the margin, each as high as it
// asks or as what is left; a window too low for all of them shows the first.
void About::paint (juce::Graphics& g)
{
    g.fillAll (backdrop);

    auto area = getLocalBounds().reduced (margin);
    // Each call cuts its band off the top of area, so rows appear in call order. The final
    // drawText argument shortens text that does not fit with an ellipsis.
    const auto row = [&g, &area] (int height, const juce::String& text, juce::Colour colour, float fontHeight)
    {
        const auto box = area.removeFromTop (height);
        g.setColour (colour);
        g.setFont (juce::Font (fontHeight, juce::Font::plain));
        g.drawText (text, box, juce::Justification::centred, true);
    };

    row (titleHeight, "KOL-VEX", juce::Colours::white, titleFont);
    row (lineHeight, "v" KOLVEX_VERSION_STRING, juce::Colours::white, textFont);
    row (lineHeight, creditLines[0], juce::Colours::white, textFont);
    // The second credit line alone takes the active colour.
    row (lineHeight, creditLines[1], globals::COLOR_ACTIVE, textFont);
    area.removeFromTop (gapBeforeHints);

    g.setColour (juce::Colours::white);
    for (const auto* hint : hints)
    {
        // Hints take their height from the margined area but their column from the whole width:
        // hintWidth wide, centred on the component and left-aligned inside it, so the leading
        // dashes line up.
        const auto band = area.removeFromTop (lineHeight);
        g.drawText (hint, getWidth() / 2 - hintWidth / 2, band.getY(), hintWidth, band.getHeight(),
                    juce::Justification::centredLeft, true);
    }
}
