/*
 * Checks which editor actions tell the host that the session has unsaved changes, and how many
 * times each one does. A Session opens the editor on a known three-point pattern. HostNotices
 * listens on its processor and counts the notices flagged nonParameterStateChanged, and also any
 * that arrive off the message thread. The table pairs each action's set-up with the act and the
 * count the act should produce. The main test runs each row on a fresh Session and settles after
 * every step, because notices and the View's refresh arrive through posted messages. Two further
 * tests check that a drag tells only when released, and that what the host did itself tells
 * nothing.
 */
#include "CellMaking.h"
#include "EditorProbe.h"
#include "SequencerWidget.h"
#include "View.h"
#include "ViewProbe.h"

#include <functional>

// What the host hears as "the session has unsaved changes": every user action in
// the window that changes what the state holds beside the parameters tells it
// once, when the action ends; everything else tells nothing.
namespace
{
// Counts the changes the processor reports to its host with
// nonParameterStateChanged set (JUCE's VST3 layer turns them into setDirty).
struct HostNotices : juce::AudioProcessorListener
{
    // Registers with the processor on construction and removes itself on destruction, so the
    // processor must outlive this listener.
    explicit HostNotices (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotices() override { processor.removeListener (this); }

    // Only notices flagged nonParameterStateChanged are counted. Any other change detail returns
    // before touching the counters.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.nonParameterStateChanged)
            return;

        ++told;
        // The bool adds 0 or 1, so this counts the notices delivered on a thread other than the
        // message thread. The main test expects it to stay 0.
        offMessageThread += ! juce::MessageManager::existsAndIsCurrentThread();
    }
    // Parameter changes are deliberately ignored. The override exists only because JUCE declares
    // this callback pure virtual.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    juce::AudioProcessor& processor;
    // The main test resets told after set-up, so only the act is counted. offMessageThread is
    // never reset during a Session.
    int told = 0, offMessageThread = 0;
};

// The window open on pattern 1, which holds three Curve points (0, 0.8),
// (0.5, 0.2), (1, 0.8) and no undo history.
struct Session
{
    // These direct pattern edits must not tell the host, because the drag test reads told without
    // resetting it first. Clearing the undo history lets "undo with nothing to undo" start from an
    // empty history.
    Session()
    {
        auto& pattern = *w.processor.patterns[0];
        pattern.clear();
        for (auto [x, y] : { std::pair { 0.0, 0.8 }, { 0.5, 0.2 }, { 1.0, 0.8 } })
            pattern.insertPoint (x, y, 0.0, Curve, true);
        PatternEditing::rebuild (pattern);
        pattern.clearUndoHistory();
        settle();
    }

    // Looks the View up by its probe name on every call. The cast to a reference throws
    // std::bad_cast if that name holds another component type.
    View& view() { return dynamic_cast<View&> (probe()["view"]); }
    SequencerWidget& sequencerWidget() { return dynamic_cast<SequencerWidget&> (probe()["sequencerWidget"]); }
    EditorProbe probe() { return w.probe(); }
    Pattern& shown() { return *w.processor.patterns.viewPattern.load(); }
    Sequencer& seq() { return *w.processor.sequencer; }

    // Maps a pattern x in 0..1 across the View's plot bounds, so x 0.5 lands at the left edge plus
    // half the width.
    float px (double x) { return (float) (view().mapping.bounds().getX() + x * view().mapping.bounds().getWidth()); }
    // y grows downward here, so pattern y 0 is the plot's top edge and y 1 its bottom.
    float py (double y) { return (float) (view().mapping.bounds().getY() + y * view().mapping.bounds().getHeight()); }

    // Posted work done, and the View's tick has taken in the shown pattern and mode.
    void settle()
    {
        // Runs posted work, then ticks the View directly. It then waits up to 3 s until the View's
        // version and mode match the shown pattern and the window mode. On timeout it returns
        // quietly and leaves the failure to the test's expectations. The last pump delivers
        // anything the tick posted.
        pumpMessages (10);
        ViewProbe::tick (view());
        const auto end = juce::Time::getMillisecondCounter() + 3000;
        while ((view().patternVersion != shown().versionID || view().lastUIMode != (int) w.processor.windowState.mode())
               && juce::Time::getMillisecondCounter() < end)
            pumpMessages (5);
        pumpMessages (5);
    }

    void setMode (UIMode mode)
    {
        // Settles after the mode change so the View has taken in the new mode before any mouse
        // input arrives.
        w.processor.setUIMode (mode);
        settle();
    }

    // The gesture moves in two drag events, via the midpoint, before release. This lets tests
    // check that one gesture with several moves still tells only once.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        mouse.move (from.x, from.y);
        mouse.down (from.x, from.y, mods);
        mouse.drag ((from.x + to.x) / 2, (from.y + to.y) / 2);
        mouse.drag (to.x, to.y);
        mouse.up (to.x, to.y);
    }

    // A rubber band around the middle point.
    void selectMiddlePoint()
    {
        // The band from (0.4, 0.1) to (0.6, 0.3) encloses the middle point (0.5, 0.2) but not the
        // points at x 0 and 1. The move then hovers that point, so a later press lands on the
        // selection.
        drag ({ px (0.4), py (0.1) }, { px (0.6), py (0.3) });
        mouse.move (px (0.5), py (0.2));
    }

    // Two cells in the sequencer, built into the pattern.
    void paintCells()
    {
        // Replaces the sequencer's cells with two flat cells and builds them into the pattern, so
        // later acts have cells to work on. This happens during set-up, so its own notices are
        // reset away.
        setMode (UIMode::Seq);
        seq().cells = { makeCell (CellShape::Flat, 0.0, 0.25, 0.1, 0.5), makeCell (CellShape::Flat, 0.5, 0.75, 0.2, 0.8) };
        seq().build();
        settle();
    }

    void choose (int menuId)
    {
        // Passes the item id straight to the settings handler without opening a popup. The pump
        // lets any posted work finish.
        probe().settings().handleMenuResult (menuId);
        pumpMessages();
    }

    // Declaration order matters. w is built first, so notices can register with its processor and
    // mouse can target its View. Destruction runs in reverse, so notices removes itself before the
    // processor goes.
    OpenEditor w;
    HostNotices notices { w.processor };
    Mouse mouse { view() };
};

// One row of the table: set-up that is not counted, then the act that is.
struct Action
{
    const char* name;
    std::function<void (Session&)> setUp, act;
    int told; // how often the host hears of it
};

// A set-up that does nothing, for acts that need only the starting session.
void none (Session&) {}

// A count of 1 marks an edit to the saved state. A count of 0 marks an action that only selects,
// steps a view setting, repeats the current value, or has nothing to act on.
const Action actions[] {
    // the pattern view
    { "a point dragged", none,
      [] (Session& s) {
          // Moves the middle point from (0.5, 0.2) to (0.6, 0.5) in a multi-event drag. One notice
          // is expected, not one per move.
          s.drag ({ s.px (0.5), s.py (0.2) }, { s.px (0.6), s.py (0.5) });
      },
      1 },
    { "a tension handle dragged", none,
      [] (Session& s)
      {
          // The handle sits on the curve at x 0.75, halfway between the points at 0.5 and 1. So
          // the press uses the curve's y there and drags 60 px down.
          const float y = s.py (s.shown().get_y_at (0.75));
          s.drag ({ s.px (0.75), y }, { s.px (0.75), y + 60.0f });
      },
      1 },
    { "a point inserted with Alt", none, [] (Session& s) { s.mouse.click (s.px (0.25), s.py (0.95), altLeft); }, 1 },
    { "a point removed by a double click", none, [] (Session& s) { s.mouse.doubleClick (s.px (0.5), s.py (0.2)); }, 1 },
    { "a selection moved", [] (Session& s) { s.selectMiddlePoint(); },
      [] (Session& s) {
          // Presses on the selected middle point and drags it down, moving the selection as a
          // whole.
          s.drag ({ s.px (0.5), s.py (0.2) }, { s.px (0.5), s.py (0.6) });
      },
      1 },
    { "a selection deleted with Delete", [] (Session& s) { s.selectMiddlePoint(); },
      [] (Session& s) { EXPECT_TRUE (s.view().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey))); }, 1 },
    { "a selection deleted from the background menu", [] (Session& s) { s.selectMiddlePoint(); },
      [] (Session& s) { s.view().handleContextMenuResult (4); }, 1 },
    { "the pattern cleared from the background menu", none, [] (Session& s) { s.view().handleContextMenuResult (3); }, 1 },
    { "a point's type chosen", none,
      [] (Session& s) { s.view().pointTool.handlePointMenuResult (1, s.shown().getPoints()[1].id, Stairs + 1); }, 1 },
    { "a stamp applied", [] (Session& s) { s.setMode (UIMode::Paint); },
      [] (Session& s) { s.mouse.click (s.px (0.3), s.py (0.6)); }, 1 },
    { "a click on a point, not moved", none, [] (Session& s) { s.mouse.click (s.px (0.5), s.py (0.2)); }, 0 },
    { "a rubber band that only selects", none, [] (Session& s) { s.selectMiddlePoint(); }, 0 },
    { "a paint pattern edited", [] (Session& s) { s.setMode (UIMode::PaintEdit); },
      [] (Session& s) { s.mouse.doubleClick (s.px (0.5), s.py (0.9)); }, 0 },
    { "the stamp's tensions dragged", [] (Session& s) { s.setMode (UIMode::Paint); },
      [] (Session& s) {
          // A right-button drag on the stamp in Paint mode is expected to tell nothing.
          s.drag ({ s.px (0.3), s.py (0.6) }, { s.px (0.5), s.py (0.6) }, rightButton);
      },
      0 },
    { "the grid stepped with the wheel", none, [] (Session& s) { s.mouse.wheel (s.px (0.3), s.py (0.6), 1.0f); }, 0 },
    { "the sequencer's link cut with the wheel", [] (Session& s) { s.paintCells(); },
      [] (Session& s) { s.mouse.wheel (s.px (0.3), s.py (0.6), 1.0f, juce::ModifierKeys::shiftModifier); }, 1 },

    // the sequencer
    { "a cell painted", [] (Session& s) { s.setMode (UIMode::Seq); },
      [] (Session& s) {
          // Drags across the sequencer area in Seq mode to paint one cell.
          s.drag ({ s.px (0.3), s.py (0.6) }, { s.px (0.45), s.py (0.5) });
      },
      1 },
    // JUCE delivers a double click after its two clicks: here the clicks set the
    // cell's lower value, the double click (a drag) its upper one
    { "a cell edited by a double click",
      [] (Session& s)
      {
          // Builds a single cell with a paint-pattern shape selected, so the clicks and the double
          // click act on that cell.
          s.setMode (UIMode::Seq);
          s.seq().cells = { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5) };
          s.seq().selectedShape = CellShape::PaintPattern;
          s.seq().build();
          s.settle();
          // Both clicks run in set-up, so their edits fall before the count reset and only the
          // double click's edit is counted.
          s.mouse.click (s.px (0.3), s.py (0.46875));
          s.mouse.click (s.px (0.3), s.py (0.46875));
      },
      [] (Session& s) { s.mouse.doubleClick (s.px (0.3), s.py (0.46875)); }, 1 },
    { "the die", [] (Session& s) { s.paintCells(); }, [] (Session& s) { s.sequencerWidget().onRandomButton(); }, 1 },
    { "Random All", [] (Session& s) { s.paintCells(); }, [] (Session& s) { s.sequencerWidget().onRandomMenuResult (1); }, 1 },
    { "the tool bar's Clear", [] (Session& s) { s.paintCells(); }, [] (Session& s) { s.sequencerWidget().onClearButton(); }, 1 },
    { "Reset", [] (Session& s) { s.paintCells(); }, [] (Session& s) { s.sequencerWidget().onResetButton(); }, 1 },
    { "Apply", [] (Session& s) { s.paintCells(); }, [] (Session& s) { s.sequencerWidget().onApplySequencer(); }, 1 },
    { "the link", [] (Session& s) { s.paintCells(); }, [] (Session& s) { s.sequencerWidget().onLinkButton(); }, 1 },
    { "a tool and a shape chosen", [] (Session& s) { s.paintCells(); },
      [] (Session& s)
      {
          // Choosing an edit tool and a cell shape changes nothing the host should hear of.
          s.sequencerWidget().onEditModeButton (SeqEditMode::Tension);
          s.sequencerWidget().onShapeButton (CellShape::PaintPattern);
      },
      0 },

    // the window's own controls
    { "rotated", none, [] (Session& s) { s.probe().click ("rotRightButton"); }, 1 },
    { "cells rotated", [] (Session& s) { s.paintCells(); }, [] (Session& s) { s.probe().click ("rotLeftButton"); }, 1 },
    { "undo", [] (Session& s) { s.probe().click ("rotRightButton"); }, [] (Session& s) { s.probe().click ("undoButton"); }, 1 },
    { "redo",
      [] (Session& s)
      {
          // Makes one rotation and undoes it, so redo has a step to restore.
          s.probe().click ("rotRightButton");
          s.probe().click ("undoButton");
      },
      [] (Session& s) { s.probe().click ("redoButton"); }, 1 },
    { "undo with nothing to undo", none, [] (Session& s) { s.probe().click ("undoButton"); }, 0 },
    { "undo of cells",
      [] (Session& s)
      {
          // The rotation comes after the cells are painted, so the undo acts on the cells.
          s.paintCells();
          s.probe().click ("rotRightButton");
      },
      [] (Session& s) { s.probe().click ("undoButton"); }, 1 },
    { "undo in a paint pattern",
      [] (Session& s)
      {
          // In PaintEdit mode the rotate-then-undo is expected to tell nothing.
          s.setMode (UIMode::PaintEdit);
          s.probe().click ("rotRightButton");
      },
      [] (Session& s) { s.probe().click ("undoButton"); }, 0 },
    { "another pattern chosen", none, [] (Session& s) { s.probe().clickPattern (2); }, 1 },
    { "the playing pattern chosen again", none, [] (Session& s) { s.probe().clickPattern (0); }, 0 },
    { "the point mode", none,
      [] (Session& s)
      {
          // JUCE's ComboBox reports setSelectedId asynchronously by default, so the pump is needed
          // for the change to reach the processor.
          s.probe().combo ("pointMenu").setSelectedId (Stairs + 1);
          pumpMessages();
      },
      1 },
    { "continuous play", none, [] (Session& s) { s.probe().click ("loopButton"); }, 1 },
    { "the sidechain", none, [] (Session& s) { s.probe().click ("sidechainButton"); }, 1 },
    { "the monitor", none, [] (Session& s) { s.probe().click ("monitorButton"); }, 1 },
    { "the audio knobs and the modes", none,
      [] (Session& s)
      {
          // The seq button is clicked twice and each mode switch is settled. The sequence is
          // expected to tell nothing.
          s.probe().click ("audioKnobsButton");
          s.probe().click ("paintButton");
          s.settle();
          s.probe().click ("seqButton");
          s.settle();
          s.probe().click ("seqButton");
          s.settle();
      },
      0 },

    // the paint strip
    { "another paint pattern", [] (Session& s) { s.setMode (UIMode::Paint); },
      [] (Session& s)
      {
          // Clicks the fourth paint pattern's rectangle. The next row clicks the first one, which
          // is already chosen and so expects no notice.
          const auto c = s.probe().paintWidget().getPatRects()[3].getCentre().toFloat();
          Mouse (s.probe().paintWidget()).click (c.x, c.y);
      },
      1 },
    { "the chosen paint pattern again", [] (Session& s) { s.setMode (UIMode::Paint); },
      [] (Session& s)
      {
          const auto c = s.probe().paintWidget().getPatRects()[0].getCentre().toFloat();
          Mouse (s.probe().paintWidget()).click (c.x, c.y);
      },
      0 },
    { "the next page", none, [] (Session& s) { s.probe().paintWidget().onNextPageButton(); }, 1 },
    { "the previous page", none, [] (Session& s) { s.probe().paintWidget().onPrevPageButton(); }, 1 },

    // the settings menu, by item id
    { "anti-noise High", none, [] (Session& s) { s.choose (712); }, 1 },
    { "anti-noise Normal, as it was", none, [] (Session& s) { s.choose (711); }, 0 },
    { "CV", none, [] (Session& s) { s.choose (700); }, 1 },
    { "Bipolar CC", none, [] (Session& s) { s.choose (701); }, 1 },
    { "CC 7", none, [] (Session& s) { s.choose (308); }, 1 },
    { "CC Off, as it was", none, [] (Session& s) { s.choose (300); }, 0 },
    { "CC Channel 2", none, [] (Session& s) { s.choose (451); }, 1 },
    { "Audio Trig. MIDI note 60", none, [] (Session& s) { s.choose (561); }, 1 },
    { "MIDI trigger chn 2", none, [] (Session& s) { s.choose (3012); }, 1 },
    { "Pattern select chn 2", none, [] (Session& s) { s.choose (12); }, 1 },
    { "Dual smooth", none, [] (Session& s) { s.choose (30); }, 1 },
    { "Dual tension", none, [] (Session& s) { s.choose (31); }, 1 },
    { "Ignore hits while playing", none, [] (Session& s) { s.choose (32); }, 1 },
    { "Invert", none, [] (Session& s) { s.choose (55); }, 1 },
    { "Reverse", none, [] (Session& s) { s.choose (56); }, 1 },
    { "Double", none, [] (Session& s) { s.choose (57); }, 1 },
    { "Clear from the menu", none, [] (Session& s) { s.choose (52); }, 1 },
    { "Reset of cells", [] (Session& s) { s.paintCells(); }, [] (Session& s) { s.choose (52); }, 1 },
    { "Double of cells", [] (Session& s) { s.paintCells(); }, [] (Session& s) { s.choose (57); }, 1 },
    { "Sine", none, [] (Session& s) { s.choose (100); }, 1 },
    { "Random", none, [] (Session& s) { s.choose (102); }, 1 },
    { "Init", none, [] (Session& s) { s.choose (109); }, 1 },
    { "a bank's program", none, [] (Session& s) { s.choose (2003); }, 1 },
    { "a bank's Load All", none, [] (Session& s) { s.choose (2013); }, 1 },
    { "UI Scale, Copy, About and Restore paint patterns", none,
      [] (Session& s)
      {
          // Each id is chosen in turn, and none of them is expected to tell.
          for (int id : { 2, 53, 1000, 150 })
              s.choose (id);
      },
      0 },
    { "a pattern file imported", none,
      [] (Session& s)
      {
          // A failed ASSERT inside this lambda ends only the lambda, not the loop over actions.
          juce::TemporaryFile file (".kvpat");
          ASSERT_TRUE (file.getFile().replaceWithText ("0 0.5 0 1 1 0.25 0 1 \r\n"));
          // Imports the file through the pattern manager's reader directly rather than through a
          // dialog. One notice is expected.
          s.w.processor.patternManager.importPatternsReader (file.getFile(), {});
      },
      1 },
};
} // namespace

// Runs every table row against a fresh editor and compares the notices from the act with the row's
// count.
TEST (UnsavedChanges, EveryActionThatChangesTheStateTellsTheHostOnce)
{
    for (const auto& action : actions)
    {
        // Names the action in any failure message from this iteration.
        SCOPED_TRACE (action.name);
        // A fresh Session per row, so no undo history, selection or counter carries over from
        // earlier rows.
        Session s;
        action.setUp (s);
        // Lets the set-up's posted work finish before the reset. Otherwise late notices from
        // set-up would be counted as the act's.
        s.settle();
        s.notices.told = 0;

        action.act (s);
        // Delivers the notices the act posted before they are counted.
        s.settle();

        EXPECT_EQ (s.notices.told, action.told);
        // Checks that no notice from any step of this row arrived off the message thread.
        EXPECT_EQ (s.notices.offMessageThread, 0);
    }
}

// A drag tells at its end, not on its way.
TEST (UnsavedChanges, AGestureTellsOnlyWhenItEnds)
{
    Session s;
    // Presses on the middle point at (0.5, 0.2) and starts a drag down that column.
    s.mouse.down (s.px (0.5), s.py (0.2));

    for (double y : { 0.3, 0.4, 0.5 })
        s.mouse.drag (s.px (0.5), s.py (y));

    // Nothing is told mid-gesture. told was never reset, so the Session's constructor must not
    // have told either.
    EXPECT_EQ (s.notices.told, 0);
    s.mouse.up (s.px (0.5), s.py (0.5));
    // The release ends the gesture and brings exactly one notice.
    EXPECT_EQ (s.notices.told, 1);
}

// The host knows what it did itself: a state or program it set, a parameter and
// the pattern switch that follows it on the audio thread. A window opened and
// closed without an edit changes nothing.
TEST (UnsavedChanges, NothingIsToldOfWhatTheHostDidOrOfAWindowOpenedAndClosed)
{
    // A bare processor without a Session, so only host-side calls and opening or closing the
    // editor are exercised.
    KOLVEXAudioProcessor processor;
    HostNotices notices (processor);

    // Opens the editor, lets it run its posted start-up work, then destroys it and pumps again.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    pumpMessages (100);
    editor.reset();
    pumpMessages();
    EXPECT_EQ (notices.told, 0) << "window opened and closed";

    juce::MemoryBlock state;
    // Round-trips the state, sets a program and two raw parameters, as the host would.
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.setCurrentProgram (5);
    setRawParameter (processor, ParamId::mix, 0.5f);
    // The raw value 3 leads to pattern index 2, which the assertion below checks. The switch
    // happens only inside processBlock.
    setRawParameter (processor, ParamId::pattern, 3.0f);

    processor.prepareToPlay (48000.0, 512);
    // Sizes the buffer to the larger of the input and output channel counts, so processBlock has
    // every channel it may use.
    juce::AudioBuffer<float> buffer (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // Delivers anything the block posted before the count is read.
    pumpMessages();

    EXPECT_EQ (processor.patterns.pattern->index, 2) << "the switch was carried out";
    EXPECT_EQ (notices.told, 0);
}
