/*
 * Tests of CustomLookAndFeel: every font resolves to the embedded Ubuntu Medium typeface, the
 * binary resource table holds exactly that font, the colour table and popup border are fixed, and
 * buttons and combo boxes are drawn as expected into off-screen images. A final test measures the
 * WCAG contrast of the labels on JUCE's own windows' buttons. Helpers in the anonymous namespace
 * draw a lone button background, compare images pixel by pixel, compute contrast, and collect
 * visible buttons recursively. Tests that attach the look to a component set it back to nullptr
 * before returning.
 */
#include "EditorProbe.h"

#include "BinaryData.h"
#include "CustomLookAndFeel.h"
#include "XErrors.h"
#include "globals.h"

#include <cstring>

namespace
{
// Builds an unparented 40 x 20 TextButton with the given ID and toggle state, and draws only its
// background through `look`, always passing COLOR_ACTIVE as the background colour. `ownColour`
// sets buttonColourId on the button itself, which the "other" case relies on.
juce::Image drawnButton (juce::LookAndFeel& look, const juce::String& id, bool on, bool highlighted, bool down,
                         bool ownColour = false)
{
    juce::TextButton button;
    button.setComponentID (id);
    if (ownColour)
        button.setColour (juce::TextButton::buttonColourId, globals::COLOR_ACTIVE);
    button.setSize (40, 20);
    button.setToggleState (on, juce::dontSendNotification);

    // Cleared to transparent, so any pixel the look leaves untouched has alpha 0; the "off is
    // hollow" check relies on this.
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    juce::Graphics g (image);
    look.drawButtonBackground (g, button, globals::COLOR_ACTIVE, highlighted, down);
    return image;
}

// Walks only a's dimensions, so b must be at least as large; the callers pass two images of the
// same size.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// WCAG's contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrast (juce::Colour a, juce::Colour b)
{
    // WCAG relative luminance: each sRGB channel is linearised, then weighted. For example, white
    // gives 1.0 and black 0.0, so their ratio is (1.0 + 0.05) / (0.0 + 0.05) = 21.
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 v)
        {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// How well a button's label or icon stands out from its box: the box's colour
// under the top edge against the pixel of the middle half that differs most.
double labelContrast (juce::Component& button)
{
    // The box colour is sampled 3 px below the top edge at the centre column. `best` starts at
    // 1.0, the contrast of a colour with itself, so a uniform middle scores 1. For an 80 x 28
    // button, the middle half searched is x 20..59 and y 7..20.
    const auto image = button.createComponentSnapshot (button.getLocalBounds());
    const auto box = image.getPixelAt (image.getWidth() / 2, 3);
    double best = 1.0;

    for (int y = image.getHeight() / 4; y < image.getHeight() * 3 / 4; ++y)
        for (int x = image.getWidth() / 4; x < image.getWidth() * 3 / 4; ++x)
            best = std::max (best, contrast (box, image.getPixelAt (x, y)));

    return best;
}

// Depth-first, with each button listed before its descendants; an invisible button is skipped, but
// its children are still searched.
std::vector<juce::Button*> buttonsIn (juce::Component& c)
{
    std::vector<juce::Button*> found;
    for (auto* child : c.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
            found.push_back (button);
        auto inner = buttonsIn (*child);
        found.insert (found.end(), inner.begin(), inner.end());
    }
    return found;
}

// The first Label child is the combo box's text field; returns nullptr if there is none.
juce::Label* textOf (juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}
}

// Whatever family, size or style is asked for, including a family that does not exist, the look
// returns the same typeface pointer.
TEST (LookAndFeel, EveryFontGetsTheEmbeddedTypeface)
{
    CustomLookAndFeel look;
    const auto embedded = look.getTypefaceForFont (juce::Font());
    ASSERT_NE (embedded, nullptr);
    EXPECT_EQ (embedded->getName(), "Ubuntu");
    EXPECT_EQ (embedded->getStyle(), "Medium");

    const juce::Font fonts[] = {
        juce::Font (12.0f, juce::Font::bold),
        juce::Font ("Serif", 20.0f, juce::Font::italic),
        juce::Font (juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::plain),
        juce::Font ("DejaVu Sans", 14.0f, juce::Font::bold | juce::Font::italic),
        juce::Font ("No Such Family", 30.0f, juce::Font::underlined),
    };

    for (const auto& font : fonts)
        EXPECT_EQ (look.getTypefaceForFont (font), embedded) << font.toString();
}

// JUCE looks fonts up through the default look, which the open window's is.
TEST (LookAndFeel, TextOfAnOpenWindowIsDrawnInTheEmbeddedTypeface)
{
    OpenEditor w;

    for (const auto& font : { juce::Font (16.0f), juce::Font ("Serif", 26.0f, juce::Font::bold) })
        EXPECT_EQ (font.getTypefacePtr()->getName(), "Ubuntu") << font.toString();
}

// Only the generated resource name finds the font: the original filename, an empty string, the
// wrong case and null all miss. A miss gives size 0, a null data pointer and a null original
// filename. TrueType files begin with the version bytes 00 01 00 00.
TEST (LookAndFeel, EmbeddedFontResource)
{
    EXPECT_EQ (BinaryData::UbuntuMedium_ttfSize, 285136);
    EXPECT_EQ (BinaryData::namedResourceListSize, 1);
    EXPECT_STREQ (BinaryData::namedResourceList[0], "UbuntuMedium_ttf");
    EXPECT_STREQ (BinaryData::originalFilenames[0], "Ubuntu-Medium.ttf");
    const unsigned char trueTypeTag[] = { 0, 1, 0, 0 };
    EXPECT_EQ (std::memcmp (BinaryData::UbuntuMedium_ttf, trueTypeTag, 4), 0);

    struct Case
    {
        const char* name;
        int size;
        const char* originalFile;
    };
    for (auto c : { Case { "UbuntuMedium_ttf", 285136, "Ubuntu-Medium.ttf" }, Case { "Ubuntu-Medium.ttf", 0, nullptr },
                    Case { "", 0, nullptr }, Case { "ubuntumedium_ttf", 0, nullptr }, Case { nullptr, 0, nullptr } })
    {
        const auto what = c.name == nullptr ? std::string ("null") : "\"" + std::string (c.name) + "\"";
        // Starts at −1, so a lookup that left `size` unwritten would fail the check against 0 on a
        // miss.
        int size = -1;
        const char* data = BinaryData::getNamedResource (c.name, size);
        EXPECT_EQ (size, c.size) << what;
        EXPECT_EQ (data, c.size > 0 ? BinaryData::UbuntuMedium_ttf : nullptr) << what;

        const char* file = BinaryData::getNamedResourceOriginalFilename (c.name);
        if (c.originalFile == nullptr)
        {
            EXPECT_EQ (file, nullptr) << what;
        }
        else
        {
            EXPECT_STREQ (file, c.originalFile) << what;
        }
    }
}

TEST (LookAndFeel, ColourTable)
{
    CustomLookAndFeel look;

    struct Case
    {
        int id;
        juce::uint32 argb;
    };
    for (auto c :
         { Case { juce::ComboBox::backgroundColourId, 0xff181818 }, Case { juce::ComboBox::textColourId, 0xff00e672 },
           Case { juce::ComboBox::arrowColourId, 0xff00e672 }, Case { juce::ComboBox::outlineColourId, 0xff00e672 },
           Case { juce::TooltipWindow::backgroundColourId, 0xff363636 }, Case { juce::PopupMenu::backgroundColourId, 0xfc00994c },
           Case { juce::PopupMenu::highlightedBackgroundColourId, 0xff007f3f },
           Case { juce::TextButton::buttonColourId, 0xff00e672 }, Case { juce::TextButton::buttonOnColourId, 0xff00e672 },
           Case { juce::TextButton::textColourOnId, 0xff181818 }, Case { juce::TextButton::textColourOffId, 0xff00e672 } })
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    // Failures above print the colour id in hex, as the ids are listed in JUCE's headers.
    EXPECT_EQ (look.getPopupMenuBorderSize(), 5);
}

// "button": a filled box when on, an outline when off, darker when hovered and darker still when pressed.
TEST (LookAndFeel, ButtonBoxesByComponentId)
{
    CustomLookAndFeel look;

    // (20, 10) is the centre of the 40 x 20 image.
    const auto on = drawnButton (look, "button", true, false, false);
    EXPECT_EQ (on.getPixelAt (20, 10), globals::COLOR_ACTIVE);

    const auto off = drawnButton (look, "button", false, false, false);
    EXPECT_EQ (off.getPixelAt (20, 10).getAlpha(), 0) << "off is hollow";
    EXPECT_EQ (off.getPixelAt (0, 10).getAlpha(), 255) << "off has an outline";

    const auto hovered = drawnButton (look, "button", true, true, false).getPixelAt (20, 10);
    const auto pressed = drawnButton (look, "button", true, true, true).getPixelAt (20, 10);
    // Each step must lower brightness by more than 0.1: active, then hovered, then pressed.
    EXPECT_LT (hovered.getBrightness(), globals::COLOR_ACTIVE.getBrightness() - 0.1f);
    EXPECT_LT (pressed.getBrightness(), hovered.getBrightness() - 0.1f);

    // the pattern bar: rounded outer corners only, and no hover shading
    struct Case
    {
        const char* id;
        bool leftRounded, rightRounded;
    };
    // Drawn off, highlighted and pressed, yet the centre must still be the plain active colour:
    // the bar is filled even when off and has no hover shading. A corner pixel with alpha under
    // 200 is taken as rounded away.
    for (auto c : { Case { "leftPattern", true, false }, Case { "rightPattern", false, true }, Case { "pattern", false, false } })
    {
        const auto bar = drawnButton (look, c.id, false, true, true);
        for (auto [x, rounded] : { std::pair { 0, c.leftRounded }, { 39, c.rightRounded } })
            for (int y : { 0, 19 })
                EXPECT_EQ (bar.getPixelAt (x, y).getAlpha() < 200, rounded) << c.id << " corner " << x << ", " << y;
        EXPECT_EQ (bar.getPixelAt (20, 10), globals::COLOR_ACTIVE) << c.id;
    }

    // For an ID the look does not special-case, with a colour of its own, the result must match
    // LookAndFeel_V4 pixel for pixel.
    juce::LookAndFeel_V4 plain;
    EXPECT_TRUE (
        sameImage (drawnButton (look, "other", false, true, false, true), drawnButton (plain, "other", false, true, false, true)))
        << "other ids with colours of their own draw as JUCE's own look";
}

// In a 75 x 25 box the text label is 55 px wide starting at x 1, leaving the right 19 px for the
// chevron, drawn 13 px from the right edge at x 62.
TEST (LookAndFeel, ComboBoxBodyArrowAndText)
{
    CustomLookAndFeel look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setSize (75, 25);

    auto* text = textOf (box);
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getBounds(), juce::Rectangle<int> (1, 1, 55, 23));
    EXPECT_EQ (text->getFont().getHeight(), look.getComboBoxFont (box).getHeight());

    const auto drawn = [&look, &box]
    {
        juce::Image image (juce::Image::ARGB, 75, 25, true);
        juce::Graphics g (image);
        look.drawComboBox (g, 75, 25, false, 0, 0, 0, 0, box);
        return image;
    };

    auto image = drawn();
    EXPECT_EQ (image.getPixelAt (30, 12), globals::COLOR_BG) << "body";
    EXPECT_GT (image.getPixelAt (0, 12).getGreen(), 200) << "outline";
    EXPECT_GT (image.getPixelAt (62, 13).getGreen(), 180) << "chevron 13 px from the right edge";
    EXPECT_LT (image.getPixelAt (55, 13).getGreen(), 40) << "nothing left of the chevron";

    // Redrawn after disabling, to check that the chevron fades.
    box.setEnabled (false);
    image = drawn();
    EXPECT_LT (image.getPixelAt (62, 13).getGreen(), 90) << "faint chevron when disabled";
    box.setLookAndFeel (nullptr);
}

// The buttons of JUCE's own windows, which take their colours from the look's
// table (text and fill the same green): a message box's OK, the file dialog's
// Save, Cancel, New Folder and folder-up buttons, and a button on a bar like the
// Standalone's "Options" and "Settings...". Each label stands out from its box.
TEST (LookAndFeel, ButtonsOfJucesOwnWindowsAreReadable)
{
    ASSERT_TRUE (keepXErrorsNonFatal()); // the message box is a window on the display
    CustomLookAndFeel look;

    // The message box is owned here; the look is set on it after creation so its buttons are drawn
    // by the look.
    std::unique_ptr<juce::AlertWindow> box (look.createAlertWindow ("Export Successful",
                                                                    "Patterns exported successfully to:\n/a/b.kvpat", "OK", {},
                                                                    {}, juce::MessageBoxIconType::InfoIcon, 1, nullptr));
    box->setLookAndFeel (&look);

    // on the heap: JUCE stops the browser's folder-reading thread without a join,
    // and ThreadSanitizer would take the stack it leaves for a race
    auto browser = std::make_unique<juce::FileBrowserComponent> (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
        juce::File::getSpecialLocation (juce::File::userHomeDirectory), nullptr, nullptr);
    juce::Component dialog; // the file dialog's content, without a window of its own
    dialog.setLookAndFeel (&look);
    dialog.addAndMakeVisible (*browser);
    browser->setBounds (0, 0, 600, 400);
    juce::TextButton save ("Save"), cancel ("Cancel"), newFolder ("New Folder");
    for (auto* b : { &save, &cancel, &newFolder })
    {
        dialog.addAndMakeVisible (b);
        b->setSize (80, 28);
    }

    juce::Component bar;
    bar.setLookAndFeel (&look);
    juce::TextButton options ("Options"), settings ("Settings...");
    for (auto* b : { &options, &settings })
    {
        bar.addAndMakeVisible (b);
        b->setSize (70, 22);
    }

    // Buttons are collected from the alert box, the dialog (including the browser's own buttons,
    // reached by recursion) and the bar; at least 7 are expected: OK, Save, Cancel, New Folder,
    // the folder-up button, Options and Settings....
    std::vector<juce::Button*> buttons = buttonsIn (*box);
    for (auto* owner : { &dialog, &bar })
        for (auto* b : buttonsIn (*owner))
            buttons.push_back (b);

    ASSERT_GE (buttons.size(), 7u);
    for (auto* b : buttons)
    {
        // 4.5 is the WCAG AA minimum contrast ratio for normal text.
        EXPECT_GT (labelContrast (*b), 4.5) << b->getName() << " " << b->getButtonText();

        if (dynamic_cast<juce::TextButton*> (b) != nullptr) // the icon of the folder-up button has no "on" colour
        {
            // Each TextButton is checked again toggled on, so the "on" colours are covered too.
            b->setToggleState (true, juce::dontSendNotification);
            EXPECT_GT (labelContrast (*b), 4.5) << b->getButtonText() << " on";
        }
    }

    // The look is detached from every component it was set on, and the dialog's children are
    // removed, before the locals are destroyed.
    box->setLookAndFeel (nullptr);
    dialog.removeAllChildren();
    dialog.setLookAndFeel (nullptr);
    bar.setLookAndFeel (nullptr);
}
