#include "DisplayPointer.h"
#include "EditorProbe.h"
#include "XErrors.h"
#include "XWindows.h"

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// The window's menus driven as a user drives them: the pointer moved, rested
// and clicked through the X server, the screen read back from it. The pointer
// is the display's only one, so these run alone (see tests/CMakeLists.txt).
namespace
{
constexpr int waitMs = 1000; // far beyond what a menu takes to answer here

bool waitFor (const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pumpMessages (10);
    }

    return true;
}

// The open menu windows, a submenu's included.
std::vector<juce::Component*> menuWindows()
{
    std::vector<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isShowing())
            found.push_back (c);

    return found;
}

// The row of an open menu that shows `text`, and the window it is in.
std::pair<juce::Component*, juce::Component*> findRow (const juce::String& text)
{
    for (auto* window : menuWindows())
        for (auto* row : window->getChildren())
            if (auto* handler = row->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                return { window, row };

    return {};
}

bool sameColour (std::uint32_t screen, juce::Colour drawn)
{
    const auto near = [] (int a, int b) { return std::abs (a - b) <= 8; };
    return near ((int) (screen >> 16) & 0xff, drawn.getRed()) && near ((int) (screen >> 8) & 0xff, drawn.getGreen())
           && near ((int) screen & 0xff, drawn.getBlue());
}

// What `c` draws at a screen pixel, as its own snapshot shows it.
juce::Colour drawnAt (juce::Component& c, juce::Point<int> screen)
{
    const auto local = c.getLocalPoint (nullptr, screen);
    return snapshotOf (c).getPixelAt (local.x, local.y);
}

juce::Point<int> rowCentre (const juce::String& text)
{
    return findRow (text).second->getScreenBounds().getCentre();
}
} // namespace

// Round after round: a press on the settings button, a rest on each submenu's
// row down to a choice, a click on it, then the button again, with the pointer
// at rest in between. Each round the menu shows, the choice arrives, and the
// screen shows the window again where the menu was.
TEST (RealPointer, SettingsMenuTakesNestedChoicesAndOpensAgainRoundAfterRound)
{
    const MovesThePointer pointer;
    keepXErrorsNonFatal();
    XWindows x;
    ASSERT_TRUE (x.isOpen());

    OpenEditor w;
    auto& editor = *w.editor;
    auto& options = w.processor.options;
    // The editor in an opaque window of its own, as the Standalone and hosts hold
    // it (the X server would keep pixels of its own for a translucent one).
    juce::Component window;
    window.setOpaque (true);
    window.setBounds (100, 100, editor.getWidth(), editor.getHeight());
    window.addAndMakeVisible (editor);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true); // no window manager here: the window takes the X focus itself
    pumpMessages (200);

    const auto rest = [&x] (juce::Point<int> at)
    {
        x.movePointer (at.x, at.y);
        pumpMessages (250); // a menu opens a submenu, or highlights a row, on its own timer
    };

    // The rows down to the choice, and the value it leaves stored, from the one before.
    struct Choice
    {
        std::vector<const char*> path;
        std::function<int()> stored;
        std::function<int (int)> after;
    };
    const auto toggled = [] (int before) { return before == 0 ? 1 : 0; };
    const Choice choices[] = {
        { { "Options", "Output", "CV" }, [&] { return (int) options.outputCV; }, toggled },
        { { "Options", "Dual smooth" }, [&] { return (int) options.dualSmooth; }, toggled },
        { { "Options", "MIDI trigger chn", "5" }, [&] { return (int) options.midiTriggerChn; }, [] (int) { return 4; } },
        { { "Options", "MIDI trigger chn", "9" }, [&] { return (int) options.midiTriggerChn; }, [] (int) { return 8; } },
    };
    const auto button = w.probe().settings().getScreenBounds().getCentre();

    for (int round = 0; round < 12; ++round)
    {
        const auto& choice = choices[(size_t) round % std::size (choices)];
        SCOPED_TRACE ("round " + std::to_string (round) + ", " + choice.path.back());
        const auto wanted = choice.after (choice.stored());

        rest (button);
        x.click();
        ASSERT_TRUE (waitFor ([] { return findRow ("Options").first != nullptr; })) << "the press opened no menu";

        // A pixel of the menu's background, inside its border, below its last row.
        auto* menu = findRow ("Options").first;
        const auto probe = menu->getScreenBounds().getBottomRight() - juce::Point<int> (8, 4);
        const auto menuColour = drawnAt (*menu, probe);
        const auto windowColour = drawnAt (editor, probe);
        ASSERT_NE (menuColour, windowColour);
        EXPECT_TRUE (waitFor ([&] { return sameColour (x.pixel (probe.x, probe.y), menuColour); })) << "the menu is not drawn";

        for (size_t i = 0; i + 1 < choice.path.size(); ++i)
        {
            rest (rowCentre (choice.path[i]));
            ASSERT_TRUE (waitFor ([&] { return findRow (choice.path[i + 1]).first != nullptr; }))
                << "no submenu under " << choice.path[i];
        }

        rest (rowCentre (choice.path.back()));
        x.click();
        EXPECT_TRUE (waitFor ([&] { return choice.stored() == wanted && menuWindows().empty(); })) << "the choice was not taken";
        EXPECT_TRUE (waitFor ([&] { return sameColour (x.pixel (probe.x, probe.y), windowColour); }))
            << "the screen still shows the menu";

        juce::PopupMenu::dismissAllActiveMenus(); // whatever a failed round left open
        pumpMessages (50);
    }
}
