/*
 * Tests that drive the editor's controls through an EditorProbe. Each test opens an editor with
 * OpenEditor, clicks named components or calls their callbacks directly, and then checks the
 * processor's pattern, sequencer cells, options, parameters and window state. The helpers seed the
 * view pattern with three known points and clear its undo history, so the undo steps a single
 * click adds can be counted from zero. Most tests run a table of cases, and each case gets a fresh
 * window, so no mode, option or history carries over from one case to the next.
 */
#include "EditorProbe.h"
#include "XErrors.h"

namespace
{
// Three points with distinct heights, none at the ends of the cycle.
std::vector<PPoint> knownPoints (Pattern& pattern)
{
    // Clearing first makes these three the only points. Clearing the undo history after the
    // rebuild means the seeding adds no steps, so a test can expect exactly one undo step from the
    // click it makes.
    pattern.clear();
    for (auto [x, y] : { std::pair { 0.1, 0.2 }, { 0.5, 0.6 }, { 0.95, 0.9 } })
        pattern.insertPoint (x, y, 0.0, Curve, true);
    PatternEditing::rebuild (pattern);
    pattern.clearUndoHistory();
    // This snapshot is what undo must bring back, and it is what the rotation tests shift.
    return pattern.getPoints();
}

double wrapped (double x)
{
    // Brings a shifted x back into the cycle by at most one wrap. That is enough because every
    // shift used here is smaller than one cycle. For example, 0.95 + 1/12 ≈ 1.033 becomes ≈ 0.033,
    // while 0.1 − 1/12 ≈ 0.017 is left as it is.
    return x < 0.0 ? x + 1.0 : x > 1.0 ? x - 1.0 : x;
}

Cell cellAt (double minX, double maxX)
{
    // The other Cell fields keep their defaults. Only the span and a full height are set.
    Cell cell;
    cell.minX = minX;
    cell.maxX = maxX;
    cell.maxY = 1.0;
    return cell;
}
}

// One click shifts every point by one grid cell around the cycle, as one undo step.
TEST (EditorControls, RotateByOneGridCell)
{
    struct Case
    {
        // The raw grid parameter value. The cases pin grid 2 to a 1/16 step and grid 6 to a 1/12
        // step.
        int gridIndex;
        const char* button;
        // The expected signed shift in x. It is negative for the left button.
        double d;
    };

    for (auto c : { Case { 2, "rotRightButton", 1.0 / 16.0 }, Case { 6, "rotRightButton", 1.0 / 12.0 },
                    Case { 6, "rotLeftButton", -1.0 / 12.0 } })
    {
        OpenEditor w;
        auto probe = w.probe();
        auto& pattern = *w.processor.patterns.viewPattern.load();
        const auto before = knownPoints (pattern);
        // The grid is set after seeding, and the rotation step follows the grid in force at the
        // click.
        setRawParameter (w.processor, ParamId::grid, (float) c.gridIndex);

        probe.click (c.button);

        const auto after = pattern.getPoints();
        ASSERT_EQ (after.size(), before.size()) << c.button << " grid " << c.gridIndex;
        for (const auto& p : before)
        {
            // Points are matched by id rather than by position. With grid 6 to the right, the
            // point at 0.95 wraps to about 0.033, so its place in the list may change.
            auto moved = std::find_if (after.begin(), after.end(), [&p] (const PPoint& q) { return q.id == p.id; });
            ASSERT_NE (moved, after.end());
            // The tolerance covers floating-point rounding in x + d.
            EXPECT_NEAR (moved->x, wrapped (p.x + c.d), 1e-12) << c.button << " grid " << c.gridIndex << " point at " << p.x;
            // Rotation moves points only in time, so heights must match exactly.
            EXPECT_EQ (moved->y, p.y);
        }
        // The whole rotation is a single undo step, not one step per point.
        EXPECT_EQ (pattern.history().undoSteps(), 1u);

        probe.click ("undoButton");
        EXPECT_TRUE (samePoints (pattern.getPoints(), before)) << "undo after " << c.button;
        probe.click ("redoButton");
        EXPECT_TRUE (samePoints (pattern.getPoints(), after)) << "redo after " << c.button;
    }
}

TEST (EditorControls, RotateInSeqModeMovesCellsAcrossTheCycleEnd)
{
    struct Case
    {
        const char* button;
        double minX, maxX, newMinX, newMaxX;
    };

    // Right from [15/16, 1] must give [0, 1/16], so a cell at the end moves whole to the start.
    // Left from [0, 1/16] gives [15/16, 1]. The middle case moves [0.25, 0.5] by 0.0625 to
    // [0.3125, 0.5625].
    for (auto c :
         { Case { "rotRightButton", 15.0 / 16.0, 1.0, 0.0, 1.0 / 16.0 },
           Case { "rotLeftButton", 0.0, 1.0 / 16.0, 15.0 / 16.0, 1.0 }, Case { "rotRightButton", 0.25, 0.5, 0.3125, 0.5625 } })
    {
        OpenEditor w;
        auto probe = w.probe();
        w.processor.setUIMode (UIMode::Seq);
        // Lets the editor act on the mode switch before the rotate button is clicked.
        pumpMessages();
        auto& seq = *w.processor.sequencer;
        // A single known cell replaces whatever the sequencer held, and clearing the history makes
        // the click the first undo step.
        seq.cells = { cellAt (c.minX, c.maxX) };
        seq.history.clear();

        probe.click (c.button);

        // The cell that crosses the cycle end is moved, not split into two.
        ASSERT_EQ (seq.cells.size(), 1u);
        EXPECT_DOUBLE_EQ (seq.cells[0].minX, c.newMinX) << c.button << " from " << c.minX;
        EXPECT_DOUBLE_EQ (seq.cells[0].maxX, c.newMaxX) << c.button << " from " << c.minX;
        EXPECT_EQ (seq.history.undoSteps(), 1u);

        probe.click ("undoButton");
        EXPECT_DOUBLE_EQ (seq.cells[0].minX, c.minX) << "undo";
        probe.click ("redoButton");
        EXPECT_DOUBLE_EQ (seq.cells[0].minX, c.newMinX) << "redo";
    }
}

TEST (EditorControls, UndoAndRedoWithEmptyStacksChangeNothing)
{
    OpenEditor w;
    auto probe = w.probe();
    auto& pattern = *w.processor.patterns.viewPattern.load();
    const auto before = knownPoints (pattern);

    // The history is empty here because knownPoints cleared it. Undo and redo with nothing stored
    // must leave the points as they were.
    probe.click ("undoButton");
    probe.click ("redoButton");
    EXPECT_TRUE (samePoints (pattern.getPoints(), before));
}

// The Paint and Seq buttons toggle their mode; PaintEdit entered from one counts as it.
TEST (EditorControls, ModeButtons)
{
    struct Case
    {
        // The modes are applied in order, so { Seq, PaintEdit } means PaintEdit was entered from
        // Seq.
        std::vector<UIMode> modes; // set before the click
        const char* button;
        UIMode result;
        bool paintLit, seqLit;
    };

    // For example, after Seq then PaintEdit, the Seq button returns to Normal as if the mode were
    // Seq, while the Paint button switches to Paint.
    const Case cases[] = {
        { {}, "paintButton", UIMode::Paint, true, false },
        { {}, "seqButton", UIMode::Seq, false, true },
        { { UIMode::Paint }, "paintButton", UIMode::Normal, false, false },
        { { UIMode::Paint }, "seqButton", UIMode::Seq, false, true },
        { { UIMode::Seq }, "seqButton", UIMode::Normal, false, false },
        { { UIMode::Seq, UIMode::PaintEdit }, "seqButton", UIMode::Normal, false, false },
        { { UIMode::Seq, UIMode::PaintEdit }, "paintButton", UIMode::Paint, true, false },
        { { UIMode::Paint, UIMode::PaintEdit }, "paintButton", UIMode::Normal, false, false },
    };

    for (const auto& c : cases)
    {
        OpenEditor w;
        auto probe = w.probe();
        for (auto mode : c.modes)
            w.processor.setUIMode (mode);
        // Runs the queued updates so the button lights match the mode before the click.
        pumpMessages();

        probe.click (c.button);

        const auto where = std::string (c.button) + " after " + std::to_string (c.modes.size()) + " modes";
        // The enum is compared as int so that a failure prints readable numbers.
        EXPECT_EQ ((int) w.processor.windowState.mode(), (int) c.result) << where;
        EXPECT_EQ (probe.button ("paintButton").getToggleState(), c.paintLit) << where;
        EXPECT_EQ (probe.button ("seqButton").getToggleState(), c.seqLit) << where;
    }
}

TEST (EditorControls, PaintButtonStaysLitInPaintEditEnteredFromPaint)
{
    OpenEditor w;
    auto probe = w.probe();
    w.processor.setUIMode (UIMode::Paint);
    w.processor.setUIMode (UIMode::PaintEdit);
    pumpMessages();
    EXPECT_TRUE (probe.button ("paintButton").getToggleState());
}

TEST (EditorControls, AudioKnobsIconTwiceRestoresTheState)
{
    OpenEditor w;
    auto probe = w.probe();
    // Trigger 2 is the choice that shows the audio-knobs button, which is why it is set before the
    // click.
    w.setParameter (ParamId::trigger, 2.0f);

    probe.click ("audioKnobsButton");
    EXPECT_TRUE (w.processor.windowState.showsAudioKnobs());
    EXPECT_TRUE (w.processor.windowState.showsKnobs());
    EXPECT_TRUE (probe["thresholdKnob"].isVisible());
    // Opening the knobs moves the tool row down by 75 pixels, from 85 to 160. Closing them brings
    // it back to 85.
    EXPECT_EQ (probe["paintButton"].getY(), 160);

    probe.click ("audioKnobsButton");
    EXPECT_FALSE (w.processor.windowState.showsAudioKnobs());
    EXPECT_FALSE (w.processor.windowState.showsKnobs());
    EXPECT_FALSE (probe["thresholdKnob"].isVisible());
    EXPECT_EQ (probe["paintButton"].getY(), 85);
}

// Each option button flips its processor field; the re-layout shows it as the toggle.
TEST (EditorControls, OptionButtons)
{
    struct Case
    {
        const char* button;
        // A pointer to member, so one loop can check each option's field.
        RelaxedAtomic<bool> Options::*field;
        // The loop button's toggle light is not checked. Only its option field is.
        bool showsToggle;
    };

    for (auto c : { Case { "sidechainButton", &Options::useSidechain, true },
                    Case { "monitorButton", &Options::useMonitor, true }, Case { "loopButton", &Options::alwaysPlaying, false } })
    {
        OpenEditor w;
        auto probe = w.probe();

        // In a fresh window, the first click turns the option on and the second turns it off
        // again.
        for (bool expected : { true, false })
        {
            probe.click (c.button);
            EXPECT_EQ (w.processor.options.*c.field, expected) << c.button;
            if (c.showsToggle)
            {
                EXPECT_EQ (probe.button (c.button).getToggleState(), expected) << c.button;
            }
        }
    }
}

TEST (EditorControls, SnapButtonTogglesTheParameter)
{
    OpenEditor w;
    auto probe = w.probe();

    probe.click ("snapButton");
    EXPECT_EQ (w.processor.getParam (ParamId::snap), 1.0f);
    EXPECT_TRUE (probe.button ("snapButton").getToggleState());
    probe.click ("snapButton");
    EXPECT_EQ (w.processor.getParam (ParamId::snap), 0.0f);
}

TEST (EditorControls, PointMenuSetsTheTypeOfNewPoints)
{
    OpenEditor w;
    auto probe = w.probe();
    auto& menu = probe.combo ("pointMenu");
    // Combo item ids are the point mode plus one, because JUCE reserves id 0 for "nothing
    // selected".
    EXPECT_EQ (menu.getSelectedId(), w.processor.options.pointMode + 1);

    menu.setSelectedId (PointType::Stairs + 1);
    // The selection reaches the options only after the message loop runs.
    pumpMessages();
    EXPECT_EQ (w.processor.options.pointMode, (int) PointType::Stairs);
}

TEST (EditorControls, MenusHoldTheirItems)
{
    OpenEditor w;
    auto probe = w.probe();

    struct Case
    {
        const char* menu;
        int items;
        std::vector<std::pair<int, const char*>> probes;
    };
    const Case cases[] = {
        { "syncMenu", 18, { { 1, "Rate Hz" }, { 6, "1 Bar" }, { 13, "1/1T" }, { 18, "1/1." } } },
        { "triggerMenu", 3, { { 1, "Sync" }, { 2, "MIDI" }, { 3, "Audio" } } },
        { "algoMenu", 2, { { 1, "Simple" }, { 2, "Drums" } } },
        { "patSyncMenu", 6, { { 1, "Off" }, { 4, "1 Beat" }, { 6, "4 Beats" } } },
        { "pointMenu", 8, { { 1, "Hold" }, { 3, "S-Curve" }, { 8, "Smooth St" } } },
    };

    for (const auto& c : cases)
    {
        auto& menu = probe.combo (c.menu);
        EXPECT_EQ (menu.getNumItems(), c.items) << c.menu;
        for (auto [id, text] : c.probes)
            EXPECT_EQ (menu.getItemText (menu.indexOfItemId (id)), juce::String (text)) << c.menu << " id " << id;
    }

    // a bound menu shows the parameter's choice k as the item in position k
    setRawParameter (w.processor, ParamId::sync, 7.0f);
    EXPECT_EQ (probe.combo ("syncMenu").getSelectedItemIndex(), 7);
    EXPECT_EQ (probe.combo ("syncMenu").getText(), "4 Bars");
}

TEST (EditorControls, TextsAndTooltips)
{
    OpenEditor w;
    auto probe = w.probe();

    // The cast to a reference throws if the named component has no tooltip, and that fails the
    // test.
    const auto tip = [&probe] (const char* name)
    { return dynamic_cast<juce::SettableTooltipClient&> (probe[name]).getTooltip(); };
    EXPECT_EQ (tip ("snapButton"), "Toggle snap by using shift key");
    EXPECT_EQ (tip ("triggerMenu"), "Envelope trigger:\nSync - song playback\nMIDI - midi notes\nAudio - audio input");
    EXPECT_EQ (tip ("gridSelector"), "Grid size can also be set using mouse wheel on view");
    EXPECT_EQ (tip ("pointMenu"), "Point mode\nRight click points to change mode");
    EXPECT_EQ (dynamic_cast<juce::Label&> (probe["titleLabel"]).getText(), "KOL-VEX");
    EXPECT_EQ (dynamic_cast<juce::Label&> (probe["latencyWarning"]).getText(), "Plugin latency has changed, restart playback");

    for (int i = 0; i < 12; ++i)
    {
        auto& button = probe.patternButton (i);
        EXPECT_EQ (button.getButtonText(), juce::String (i + 1));
        // The first and last pattern buttons have their own component ids, and the ten between
        // them share one.
        EXPECT_EQ (button.getComponentID(), i == 0 ? "leftPattern" : i == 11 ? "rightPattern" : "pattern");
    }
}

TEST (EditorControls, SettingsButtonCallbacks)
{
    OpenEditor w;
    auto probe = w.probe();
    auto& settings = probe.settings();

    // The settings callbacks are called directly, without opening the settings menu.
    settings.onAbout();
    EXPECT_TRUE (probe["about"].isVisible());

    // The warning flag is set before the UI refresh, so the refresh has something to show.
    w.processor.latency.showLatencyWarning = true;
    settings.onToggleUI();
    EXPECT_TRUE (probe["latencyWarning"].isVisible());

    w.processor.windowState.setScale (1.75f);
    // The scale stored in the window state becomes the editor's transform, and mat00 is its
    // horizontal scale.
    settings.onScaleChange();
    EXPECT_FLOAT_EQ (w.editor->getTransform().mat00, 1.75f);
}

// Work a click posted is dropped when the window closes before it runs.
TEST (EditorControls, PostedActionsDoNothingOnceTheWindowIsGone)
{
    OpenEditor w;
    auto probe = w.probe();
    auto& pattern = *w.processor.patterns.viewPattern.load();
    const auto before = knownPoints (pattern);

    // Calling onClick directly, rather than through probe.click, queues the posted work without
    // running it.
    probe.button ("rotRightButton").onClick();
    probe.button ("sidechainButton").onClick();
    setRawParameter (w.processor, ParamId::trigger, 1.0f); // its listener posts a re-layout
    // The editor is destroyed while that work is still queued. The checks below show that none of
    // it touched the pattern, its history or the options.
    w.editor.reset();
    pumpMessages();

    EXPECT_TRUE (samePoints (pattern.getPoints(), before));
    EXPECT_FALSE (pattern.history().canUndo());
    EXPECT_FALSE (w.processor.options.useSidechain);
}

// A key may reach the window while none of its components has JUCE's keyboard
// focus, which JUCE takes from them all when the window's X window loses the X
// focus: a host that keeps the X focus sends the key on to the plug-in's X window
// itself, and JUCE hands it to the top of the window, here a wrapper like that of
// JUCE's VST3 layer. Delete deletes the view's selection from there too; the
// window keeps a Delete it does not use, and hands on no other key the host sent.
TEST (EditorControls, KeysAtTheTopOfTheWindowReachThePatternView)
{
    // The test needs a real desktop window, and it stops here if X errors cannot be kept
    // non-fatal.
    ASSERT_TRUE (keepXErrorsNonFatal());

    struct Case
    {
        const char* name;
        juce::KeyPress key;
        // used means the selection was deleted as one undo step. taken is what the peer's
        // handleKeyPress must return. Shift-Delete is taken but not used, and 'a' is neither.
        bool used, taken;
    };
    const Case cases[] { { "Delete", juce::KeyPress (juce::KeyPress::deleteKey), true, true },
                         { "Shift-Delete", juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0),
                           false, true },
                         { "another key", juce::KeyPress ('a'), false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenEditor w;
        auto& view = dynamic_cast<View&> (w.probe()["view"]);
        // Selects all three seeded points in the view.
        for (const auto& p : knownPoints (*w.processor.patterns.viewPattern.load()))
            view.multiselect.selectionPoints.push_back ({ p.id, p.x, p.y, 0.0, 0.0 });

        juce::Component wrapper;
        wrapper.setBounds (100, 100, 640, 640);
        wrapper.addAndMakeVisible (*w.editor);
        // The wrapper is the top-level component on the desktop, so the peer that receives the key
        // belongs to it, not to the editor.
        wrapper.addToDesktop (0);
        wrapper.setVisible (true);
        // the view takes input once its timer has seen the new points
        for (int tries = 0; tries < 100 && view.patternVersion != w.processor.patterns.viewPattern.load()->versionID; ++tries)
            pumpMessages (20);
        // Leaves no component with keyboard focus, which is the situation this test is about.
        juce::Component::unfocusAllComponents();

        // The key enters at the top of the window through the peer, as a host-forwarded key would.
        EXPECT_EQ (wrapper.getPeer()->handleKeyPress (c.key), c.taken);
        // Three points remain unless Delete was used on the selection.
        EXPECT_EQ (w.processor.patterns.viewPattern.load()->getPoints().size(), c.used ? 0u : 3u);
        EXPECT_EQ (w.processor.patterns.viewPattern.load()->history().undoSteps(), c.used ? 1u : 0u);
    }
}
