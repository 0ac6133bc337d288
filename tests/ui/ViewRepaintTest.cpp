#include "EditorProbe.h"
#include "MouseEvents.h"
#include "OnScreen.h"
#include "ProcessorRig.h"
#include "UiTestSupport.h"
#include "View.h"
#include "ViewProbe.h"
#include "XErrors.h"
#include "XWindows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{
constexpr int samplesPerTick = 768; // 16 ms at 48 kHz

// The sync choices: "1/4" is a 0.5 s cycle at 120 bpm, "1 Bar" 2 s, "4 Bars" 8 s.
constexpr float quarter = 3.0f, oneBar = 5.0f, fourBars = 7.0f;

float tone (int, juce::int64 sample)
{
    return 0.6f * (float) std::sin ((double) sample * 0.01);
}

// A quiet tone with a single-sample click every 150 ms, loud enough to restart the
// cycle in the Audio trigger mode (which clears the level columns).
float clicks (int channel, juce::int64 sample)
{
    return sample % 7200 == 100 ? 0.9f : 0.5f * tone (channel, sample);
}

// A pattern view of a processor that plays, in a window of its own. Each tick
// runs 16 ms of audio and the View's tick, and paints what that tick asked to
// repaint into `picture`, as the window does: the picture is what the screen shows.
struct ScreenView
{
    ScreenView (int width, int height)
    {
        keepXErrorsNonFatal();
        view->setSize (width, height);
        view->addToDesktop (0);
        view->setVisible (true);
        picture = juce::Image (juce::Image::ARGB, width, height, true);

        const auto end = juce::Time::getMillisecondCounter() + 3000;
        while (! isOnScreen (*view) && juce::Time::getMillisecondCounter() < end)
            pumpMessages (5);

        pumpMessages (20); // the drawing width reaches the processor
    }

    void setPoints (const std::vector<std::tuple<double, double, int, double>>& points)
    {
        auto& p = *rig.processor.patterns.viewPattern.load();
        p.clear();

        for (const auto& [x, y, type, tension] : points)
            p.insertPoint (x, y, tension, type, false);

        PatternEditing::rebuild (p);
    }

    juce::RectangleList<int> tick()
    {
        if (signal)
            rig.run (samplesPerTick, signal);

        pumpMessages (1); // the hand-offs of that audio
        ViewProbe::tick (*view);
        auto stale = recorder.take();
        RepaintRecorder::paintArea (*view, picture, stale);
        return stale;
    }

    const juce::Image& fullPaint()
    {
        if (full.getBounds() != view->getLocalBounds())
            full = juce::Image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);

        RepaintRecorder::paintArea (*view, full, view->getLocalBounds());
        return full;
    }

    ProcessorRig rig;
    std::unique_ptr<View> view = std::make_unique<View> (rig.processor);
    RepaintRecorder& recorder = RepaintRecorder::installOn (*view, true); // only the picture is painted
    Mouse mouse { *view };
    ProcessorRig::Signal signal;
    juce::Image picture, full;
};

double areaOf (const juce::RectangleList<int>& list)
{
    double area = 0.0;

    for (const auto& r : list)
        area += (double) r.getWidth() * r.getHeight();

    return area;
}
} // namespace

// After every tick the screen shows what a full paint of the same state shows,
// though ticks repaint only what changed: the columns the cursor passed, the
// cursor, an edited stretch of the curve, the rubber band, or the whole View for
// every other change.
TEST (ViewRepaint, EachTickLeavesThePictureOfAFullPaint)
{
    constexpr int width = 800, height = 500; // drawing window (15, 25, 770, 460)
    using Step = std::function<void (ScreenView&, int tick)>;

    struct Case
    {
        const char* name;
        std::function<void (ScreenView&)> setUp;
        Step during;             // before each tick
        double largestMeanStale; // of the View's area per tick, from the tenth on
    };

    // Mouse positions in pattern units
    const auto px = [] (double x) { return 15.0f + (float) (width - 30) * (float) x; };
    const auto py = [] (double y) { return 25.0f + (float) (height - 40) * (float) y; };
    // A gesture: down at tick `from`, dragged to `to` by tick `until`, released there.
    const auto gesture = [&] (int from, int until, juce::Point<double> start, juce::Point<double> end,
                              juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        return [=] (ScreenView& s, int t)
        {
            const auto at = [&] (double f) { return start + (end - start) * f; };
            const auto p = at (juce::jlimit (0.0, 1.0, (t - from) / (double) (until - from)));

            if (t == from)
            {
                s.mouse.move (px (start.x), py (start.y));
                s.mouse.down (px (start.x), py (start.y), buttons);
            }
            else if (t > from && t < until)
                s.mouse.drag (px (p.x), py (p.y));
            else if (t == until)
                s.mouse.up (px (end.x), py (end.y));
        };
    };
    const auto steps = [] (std::vector<Step> list)
    {
        return [list] (ScreenView& s, int t)
        {
            for (const auto& step : list)
                step (s, t);
        };
    };

    const auto play = [] (float sync, ProcessorRig::Signal signal = tone)
    {
        return [sync, signal] (ScreenView& s)
        {
            s.rig.set (ParamId::sync, sync);
            s.rig.play (120.0);
            s.signal = signal;
        };
    };
    const auto both = [] (auto first, auto second)
    {
        return [=] (ScreenView& s)
        {
            first (s);
            second (s);
        };
    };
    const auto inMode = [] (UIMode mode)
    {
        return [mode] (ScreenView& s)
        {
            s.rig.processor.setUIMode (mode);
            pumpMessages (20);
        };
    };

    const Case cases[] {
        { "resting", {}, {}, 0.0 },
        { "playing a 0.5 s cycle", play (quarter), {}, 0.1 },
        { "playing an 8 s cycle", play (fourBars), {}, 0.03 },
        { "Audio mode with hits",
          both (play (quarter, clicks),
                [] (ScreenView& s)
                {
                    s.rig.set (ParamId::trigger, 2.0f);
                    s.rig.set (ParamId::threshold, 0.5f);
                    s.rig.set (ParamId::sense, 0.5f);
                }),
          {},
          0.1 },
        { "paint mode, a stamp sized and applied", both (play (quarter), inMode (UIMode::Paint)),
          steps ({ gesture (5, 40, { 0.1, 0.1 }, { 0.3, 0.4 }), gesture (50, 51, { 0.5, 0.2 }, { 0.5, 0.2 }) }), 1.0 },
        { "sequencer open, cells painted, tool modes", both (play (oneBar), inMode (UIMode::Seq)),
          steps ({ gesture (10, 30, { 0.1, 0.5 }, { 0.6, 0.2 }),
                   [] (ScreenView& s, int t)
                   {
                       if (t == 40)
                           s.rig.processor.sequencer->editMode = SeqEditMode::Tension;
                       if (t == 50)
                           s.rig.processor.sequencer->editMode = SeqEditMode::FlipX;
                   } }),
          1.0 },
        { "a selection made and dragged, all selected, a point hovered", play (oneBar),
          steps ({ gesture (5, 20, { 0.62, 0.05 }, { 0.95, 0.85 }), gesture (22, 35, { 0.75, 0.7 }, { 0.65, 0.5 }),
                   [&] (ScreenView& s, int t)
                   {
                       if (t == 40)
                           s.view->handleContextMenuResult (1); // "Select all"
                       if (t == 50)
                           s.mouse.move (px (0.0), py (0.6));
                   } }),
          1.0 },
        { "a point and a tension handle dragged", play (fourBars),
          steps ({ gesture (5, 25, { 0.25, 0.3 }, { 0.3, 0.45 }), gesture (30, 50, { 0.5, 0.5 }, { 0.5, 0.2 }) }), 0.6 },
        { "the host changes grid, tension, pattern and program", play (quarter),
          [] (ScreenView& s, int t)
          {
              if (t == 10)
                  s.rig.set (ParamId::grid, 3.0f);
              if (t == 20)
                  s.rig.set (ParamId::tension, 0.5f);
              if (t == 30)
                  s.rig.processor.queuePattern (3);
              if (t == 45)
                  s.rig.processor.setCurrentProgram (5);
          },
          1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScreenView s (width, height);
        ASSERT_TRUE (isOnScreen (*s.view));
        s.setPoints (
            { { 0.0, 0.6, Curve, 0.0 }, { 0.25, 0.3, Pulse, 0.0 }, { 0.75, 0.7, Curve, 0.4 }, { 1.0, 0.5, SCurve, 0.0 } });

        if (c.setUp)
            c.setUp (s);

        double stale = 0.0;
        PictureDifference worst;

        for (int t = 0; t < 60; ++t)
        {
            if (c.during)
                c.during (s, t);

            const auto area = s.tick();

            if (t >= 10)
                stale += areaOf (area) / (width * height) / 50.0;

            if (t % 10 == 9) // a few ticks after each change of the cases
            {
                const auto d = comparePictures (s.picture, s.fullPaint());
                EXPECT_LE (d.largest, 3) << "tick " << t;
                EXPECT_LE (d.pixels, width * height / 10000) << "tick " << t;
                worst = { std::max (worst.largest, d.largest), std::max (worst.pixels, d.pixels) };
            }
        }

        EXPECT_LE (stale, c.largestMeanStale);
        writePng (s.picture, juce::File ("/tmp/kolvex-view-repaint-" + juce::String (&c - cases) + ".png"));
        std::printf ("%s: %.4f of the View repainted per tick, up to %d pixels off a full paint, by up to %d\n", c.name, stale,
                     worst.pixels, worst.largest);
    }
}

// An editor that cannot be seen paints nothing, however its View's levels and
// cursor move: not while the host hides it by unmapping its own window, nor
// while its window is unmapped, the editor hidden or the About overlay over it.
// The View, the audio-trigger display and the paint strip all keep still. The
// first tick after it shows again repaints the whole View.
TEST (ViewRepaint, AnEditorThatCannotBeSeenPaintsNothing)
{
    ASSERT_TRUE (keepXErrorsNonFatal());
    XWindows x;
    ASSERT_TRUE (x.isOpen());

    struct Case
    {
        const char* name;
        bool embedded; // in a window of the host's, as a plug-in editor is
        // The About overlay is translucent: whenever the window paints it (an
        // expose, however late), what lies under it is painted too. Only the
        // repaints the editor asks for itself are its own cost there.
        bool paintedOnlyWhenAsked;
        std::function<void (KOLVEXAudioProcessorEditor&, std::uintptr_t hostWindow)> hide, show;
    };

    const auto peerWindow = [] (juce::Component& c) { return (std::uintptr_t) c.getPeer()->getNativeHandle(); };

    const Case cases[] {
        { "the host's window unmapped", true, false, [&] (auto&, auto host) { x.unmap (host); },
          [&] (auto&, auto host) { x.map (host); } },
        { "its own window unmapped", false, false, [&] (auto& e, auto) { x.unmap (peerWindow (e)); },
          [&] (auto& e, auto) { x.map (peerWindow (e)); } },
        { "the editor hidden", false, false, [] (auto& e, auto) { e.setVisible (false); },
          [] (auto& e, auto) { e.setVisible (true); } },
        { "the About overlay over it", false, true, [] (auto& e, auto) { EditorProbe { e }["about"].setVisible (true); },
          [] (auto& e, auto) { EditorProbe { e }["about"].setVisible (false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenEditor w;
        w.openAudioKnobs();
        w.processor.setUIMode (UIMode::Paint); // the paint strip shows, and the View draws the cursor
        pumpMessages();

        auto& editor = *w.editor;
        const auto host = c.embedded ? x.createParent (editor.getWidth(), editor.getHeight()) : 0;
        editor.addToDesktop (0, c.embedded ? (void*) host : nullptr);
        editor.setVisible (true);

        auto probe = w.probe();
        auto& view = dynamic_cast<View&> (probe["view"]);
        std::vector<RepaintRecorder*> recorders;

        for (const char* name : { "view", "audioDisplay", "paintWidget" })
            recorders.push_back (&RepaintRecorder::installOn (probe[name]));

        // 16 ms of a playing cycle: the cursor moves on and writes its columns' levels
        double phase = 0.0;
        const auto play = [&] (int ticks)
        {
            for (int i = 0; i < ticks; ++i)
            {
                phase = std::fmod (phase + 0.01, 1.0);
                w.processor.engine.playheadX = phase;
                w.processor.engine.playheadY = 0.5;
                w.processor.engine.showPlayhead = true;
                w.processor.engine.preSamples.store ((size_t) (phase * 600.0), 0.5 + 0.4 * phase);
                pumpMessages (16);
            }
        };
        // What the recorders collected since the last take: for each, whether it
        // asked for a repaint, and whether it was painted.
        struct Activity
        {
            bool asked, painted;
        };
        const auto take = [&]
        {
            std::vector<Activity> result;

            for (auto* r : recorders)
            {
                result.push_back ({ ! r->take().isEmpty(), r->paints > 0 });
                r->paints = 0;
            }

            return result;
        };
        const auto all = [] (const std::vector<Activity>& list, bool Activity::*what, bool value)
        { return std::all_of (list.begin(), list.end(), [&] (const Activity& a) { return a.*what == value; }); };

        play (10);
        const auto shown = take();
        EXPECT_TRUE (all (shown, &Activity::asked, true) && all (shown, &Activity::painted, true)) << "shown, each repaints";

        // Hiding may cost a last paint (of the About overlay over the View, or one
        // asked for before the window went): wait for 150 ms without any, then expect none.
        c.hide (editor, host);
        const auto settled = juce::Time::getMillisecondCounter() + 3000;
        std::vector<Activity> hidden;

        for (int quietRounds = 0; quietRounds < 3 && juce::Time::getMillisecondCounter() < settled;)
        {
            play (3);
            hidden = take();
            const bool quiet = all (hidden, &Activity::asked, false) && all (hidden, &Activity::painted, false);
            quietRounds = quiet ? quietRounds + 1 : 0;
        }

        play (30);
        hidden = take();
        EXPECT_TRUE (all (hidden, &Activity::asked, false)) << "hidden, no repaint is asked for";
        if (! c.paintedOnlyWhenAsked)
        {
            EXPECT_TRUE (all (hidden, &Activity::painted, false)) << "hidden, nothing is painted";
        }

        c.show (editor, host);
        const auto end = juce::Time::getMillisecondCounter() + 3000;
        auto& viewRecorder = *recorders[0];

        // Nothing plays from here on: only what was made stale while unseen repaints.
        while (! viewRecorder.area.containsRectangle (view.getLocalBounds()) && juce::Time::getMillisecondCounter() < end)
            pumpMessages (1);

        EXPECT_TRUE (viewRecorder.area.containsRectangle (view.getLocalBounds())) << "seen again, it repaints it all";

        editor.removeFromDesktop();

        if (c.embedded)
            x.destroy (host);
    }
}
