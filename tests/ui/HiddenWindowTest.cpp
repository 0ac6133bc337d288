#include "EditorProbe.h"
#include "View.h"
#include "ViewProbe.h"
#include "XWindows.h"

#include <cmath>
#include <functional>
#include <thread>

namespace
{
// Sets real parameter values on a thread of its own, as host automation does on
// the audio thread.
void automate (KOLVEXAudioProcessor& processor, std::initializer_list<std::pair<const char*, float>> values)
{
    std::thread (
        [&]
        {
            for (const auto& [id, value] : values)
                setRawParameter (processor, id, value);
        })
        .join();
}

// Whether an object's own timer runs, and so calls it back every period. The
// window's components and JUCE's desktop hold their Timer base privately; a
// C-style cast (to a base, checked as one) is the one way to it.
template <typename T>
bool timerRuns (T& owner)
{
    static_assert (std::is_base_of_v<juce::Timer, T>);
    return ((juce::Timer&) owner).isTimerRunning();
}

struct Difference
{
    int pixels = 0; // differing by more than a rounding
};

Difference compareRgb (const juce::Image& a, const juce::Image& b)
{
    Difference d;

    for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int most = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                         std::abs (p.getBlue() - q.getBlue()) });
            d.pixels += most > 2 ? 1 : 0;
        }

    return d;
}
} // namespace

// A host hides a closed editor by unmapping its own window; the Standalone's is
// unmapped, or an editor hidden. For as long as that lasts, not one timer of the
// window runs: over a second, each kind is asked for what its callback would do,
// and none does it. Shown again, the first tick serves what was asked meanwhile
// and the screen shows the present.
TEST (HiddenWindow, NoTimerOfTheWindowRunsWhileItCannotBeSeen)
{
    XWindows x;
    ASSERT_TRUE (x.isOpen());

    const auto peerWindow = [] (juce::Component& c) { return (std::uintptr_t) c.getPeer()->getNativeHandle(); };

    struct Way
    {
        const char* name;
        bool embedded; // in a window of the host's, as a plug-in editor is
        std::function<void (juce::Component&editor, std::uintptr_t host)> hide, show;
    };

    const Way ways[] {
        { "the host's window unmapped", true, [&] (auto&, auto host) { x.unmap (host); },
          [&] (auto&, auto host) { x.map (host); } },
        { "its own window unmapped", false, [&] (auto& e, auto) { x.unmap (peerWindow (e)); },
          [&] (auto& e, auto) { x.map (peerWindow (e)); } },
        { "the editor hidden", false, [] (auto& e, auto) { e.setVisible (false); }, [] (auto& e, auto) { e.setVisible (true); } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        OpenEditor w;
        auto probe = w.probe();
        auto& processor = w.processor;

        // Everything with a timer shows: the level display (audio knobs), the
        // sequencer's tool bar (Seq mode) and the paint strip (its paint-pattern shape).
        w.openAudioKnobs();
        processor.sequencer->selectedShape = CellShape::PaintPattern;
        processor.setUIMode (UIMode::Seq);
        pumpMessages();

        const auto host = way.embedded ? x.createParent (w.editor->getWidth(), w.editor->getHeight()) : 0;
        ASSERT_TRUE (w.putOnScreen ((void*) host));

        auto& view = dynamic_cast<View&> (probe["view"]);
        auto& displayComponent = dynamic_cast<AudioDisplay&> (probe["audioDisplay"]);
        auto& stripComponent = dynamic_cast<PaintToolWidget&> (probe["paintWidget"]);
        auto& toolBarComponent = dynamic_cast<SequencerWidget&> (probe["sequencerWidget"]);
        auto& shown = *processor.patterns.viewPattern.load();
        auto& grid = *processor.params.getParameter (ParamId::grid);
        auto& step = *processor.params.getParameter (ParamId::seqstep);
        auto& display = RepaintRecorder::installOn (displayComponent);
        auto& strip = RepaintRecorder::installOn (stripComponent);
        auto& toolBar = RepaintRecorder::installOn (toolBarComponent);
        auto& knob = RepaintRecorder::installOn (probe["thresholdKnob"]);

        // Each kind of timer: what asks for its work in round r (0 shown, 1 hidden),
        // whether that work is done, and whether its timer runs (a component's own),
        // which calls it back every period. Either shows a callback.
        struct Kind
        {
            const char* name;
            std::function<void (int round)> ask;
            std::function<bool (int round)> done;
            std::function<bool()> runs = [] { return false; };

            bool ran (int round) const { return done (round) || runs(); }
        };

        const float syncs[] { (float) Choice::sync1_4, (float) Choice::syncRateHz }, thresholds[] { 0.2f, 0.6f },
            grids[] { (float) Choice::grid16, (float) Choice::grid64 };
        const auto asked = [] (RepaintRecorder& r) { return [&r] (int) { return ! r.take().isEmpty(); }; };
        const auto nothing = [] (int) {};

        const Kind kinds[] {
            { "the pattern view's tick (a new version of the shown pattern)", [&] (int) { shown.clear(); },
              [&] (int) { return view.patternVersion == shown.versionID; }, [&] { return timerRuns (view); } },
            { "the level display's tick", nothing, asked (display), [&] { return timerRuns (displayComponent); } },
            { "the paint strip's tick", nothing, asked (strip), [&] { return timerRuns (stripComponent); } },
            { "the link icon's tick (the link turned)", [&] (int r) { processor.options.linkSeqToGrid = r; }, asked (toolBar),
              [&] { return timerRuns (toolBarComponent); } },
            { "the re-layout's poll (\"sync\" automated)",
              [&] (int r) {
                  automate (processor, { { ParamId::sync, syncs[r] } });
              },
              [&] (int r) { return probe["rateDial"].isVisible() == (syncs[r] == (float) Choice::syncRateHz); } },
            { "a knob's repaint poll (\"threshold\" automated)",
              [&] (int r) {
                  automate (processor, { { ParamId::threshold, thresholds[r] } });
              },
              asked (knob) },
            { "the link's copy poll (\"grid\" automated while linked)",
              [&] (int r)
              {
                  processor.options.linkSeqToGrid = 1;
                  automate (processor, { { ParamId::grid, grids[r] } });
              },
              [&] (int) { return step.getValue() == grid.getValue(); } },
            // JUCE's desktop polls the mouse while anything listens to it everywhere,
            // as a tooltip window does for as long as it exists.
            { "the tooltips' poll", nothing, [] (int) { return timerRuns (juce::Desktop::getInstance()); } },
        };

        // The link is asked for before it turns, so that its copy is wanted.
        const auto askAll = [&] (int round)
        {
            for (const int k : { 6, 0, 1, 2, 3, 4, 5, 7 })
                kinds[k].ask (round);
        };

        const auto getsDone = [] (const Kind& kind, int round)
        {
            for (int i = 0; i < 200; ++i, pumpMessages (10))
                if (kind.done (round))
                    return true;

            return false;
        };

        // The play cursor, which only a tick takes from the engine.
        const auto playAt = [&] (double at)
        {
            processor.engine.playheadX = at;
            processor.engine.playheadY = 0.5;
            processor.engine.showPlayhead = true;
        };

        playAt (0.2);
        askAll (0);

        for (const auto& kind : kinds)
            EXPECT_TRUE (getsDone (kind, 0)) << "shown: " << kind.name;

        // Repaints already asked for when the window went may still come: wait for a quiet 150 ms.
        way.hide (*w.editor, host);

        for (int quiet = 0, tries = 0; quiet < 15 && tries < 300; ++tries, pumpMessages (10))
            quiet = std::none_of (std::begin (kinds) + 1, std::begin (kinds) + 4, [] (const Kind& k) { return k.done (1); })
                        ? quiet + 1
                        : 0;

        playAt (0.7);
        askAll (1);
        std::vector<int> callbacks (std::size (kinds));

        for (int i = 0; i < 100; ++i, pumpMessages (10))
            for (size_t k = 0; k < callbacks.size(); ++k)
                callbacks[k] += kinds[k].ran (1) ? 1 : 0;

        for (size_t k = 0; k < callbacks.size(); ++k)
            EXPECT_EQ (callbacks[k], 0) << "hidden for a second: " << kinds[k].name;

        // Shown again: the first tick brings all up to date.
        auto& viewRecorder = RepaintRecorder::installOn (view);
        way.show (*w.editor, host);

        for (int i = 0; i < 300 && ! viewRecorder.area.containsRectangle (view.getLocalBounds()); ++i)
            pumpMessages (1);

        EXPECT_TRUE (viewRecorder.area.containsRectangle (view.getLocalBounds())) << "the first tick repaints the whole view";

        for (const auto& kind : kinds)
            EXPECT_TRUE (getsDone (kind, 1)) << "shown again: " << kind.name;

        // The screen shows the present: the cursor where the engine put it while
        // the window was hidden, and the view as a full paint of it now. The
        // window's pixels reach the server a moment after the repaint.
        const auto viewArea = view.getBounds();
        const auto cursorRows = [&] (const juce::Image& picture, double at)
        {
            const int px = juce::roundToInt (view.mapping.bounds().getX() + at * view.mapping.bounds().getWidth());
            int green = 0;
            for (int y = view.mapping.bounds().getY(); y < view.mapping.bounds().getBottom(); ++y)
                green += picture.getPixelAt (px, y).getGreen() > picture.getPixelAt (px, y).getRed() + 60 ? 1 : 0;
            return green;
        };
        const auto current = [&] (const juce::Image& picture)
        {
            return compareRgb (picture, w.editor->createComponentSnapshot (viewArea, false)).pixels
                       <= viewArea.getWidth() * viewArea.getHeight() / 10000
                   && cursorRows (picture, 0.7) > view.mapping.bounds().getHeight() / 2
                   && cursorRows (picture, 0.2) < view.mapping.bounds().getHeight() / 2;
        };

        juce::Image onScreen;
        for (int i = 0; i < 30 && ! (onScreen.isValid() && current (onScreen)); ++i)
        {
            pumpMessages (100);
            onScreen = x.capture (peerWindow (*w.editor)).getClippedImage (viewArea);
        }
        ASSERT_TRUE (onScreen.isValid());
        EXPECT_TRUE (current (onScreen)) << "the screen shows the present, the cursor where it is now";

        writePng (onScreen, juce::File ("/tmp/kolvex-hidden-window-" + juce::String (&way - ways) + ".png"));
        w.editor->removeFromDesktop();

        if (way.embedded)
            x.destroy (host);
    }
}
