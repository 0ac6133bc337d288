#pragma once

#include <gtest/gtest.h>

#include "MouseEvents.h"
#include "PluginProcessor.h"
#include "UiTestSupport.h"
#include "View.h"
#include "ViewProbe.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// A View of its own processor, sized so that its drawing window is
// (15, 25, 400, 400): pattern position (x, y) lies at pixel (15 + 400x, 25 + 400y).
struct ViewRig
{
    struct P
    {
        double x, y;
        int type = Curve;
        double tension = 0.0;
    };

    // Pop-up menus open as children of a plain component, not as desktop
    // windows, which need a window manager under Xvfb.
    struct MenuLook : juce::LookAndFeel_V4
    {
        juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override { return &host; }
        juce::Component host;
    };

    ViewRig()
    {
        menuLook.host.setSize (2000, 2000);
        juce::LookAndFeel::setDefaultLookAndFeel (&menuLook);
        view->setSize (430, 440);
        tick();
    }

    ~ViewRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    Pattern& pattern() { return *processor.patterns.viewPattern.load(); }

    static float px (double x) { return 15.0f + 400.0f * (float) x; }
    static float py (double y) { return 25.0f + 400.0f * (float) y; }

    // Replaces the shown pattern's points (new ids, a new version) and lets the
    // View see it.
    void setPoints (const std::vector<P>& points)
    {
        auto& p = pattern();
        p.clear();

        for (const auto& q : points)
            p.insertPoint (q.x, q.y, q.tension, q.type, false);

        PatternEditing::rebuild (p);
        p.clearUndoHistory();
        tick();
    }

    // Runs a tick of the View, which takes the present levels and cursor, then the
    // message loop until its timer has taken in the current pattern, mode and
    // queued switch.
    void tick()
    {
        ViewProbe::tick (*view);
        waitUntil (
            [this]
            {
                const bool queued = processor.patterns.queuedPattern.load() != 0;
                return view->patternVersion == pattern().versionID && view->lastUIMode == (int) processor.windowState.mode()
                       && std::abs (view->getAlpha() - (queued ? 0.5f : 1.0f)) < 0.01f;
            });
        pumpMessages (20);
    }

    static void waitUntil (const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + 3000;

        while (! condition() && juce::Time::getMillisecondCounter() < end)
            pumpMessages (5);

        ASSERT_TRUE (condition());
    }

    size_t undoSteps() { return pattern().history().undoSteps(); }

    MenuLook menuLook;
    KOLVEXAudioProcessor processor;
    std::unique_ptr<View> view = std::make_unique<View> (processor);
    Mouse mouse { *view };
};
