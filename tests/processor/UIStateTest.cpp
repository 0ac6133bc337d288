/*
 * Tests how the processor switches UI modes, records undo steps from point snapshots, and reacts
 * to parameter changes. A fixture gives patterns[0] three known points and the sequencer two flat
 * cells. A mode change that builds the pattern from cells, or restores its own points, can
 * therefore be checked against ownPoints. setUIMode only posts the change, so setMode pumps the
 * message queue before the checks run. ChangeCounter counts the change messages the processor
 * sends, so tests can check that a real change sends a message and an unchanged snapshot sends
 * none. Two further suites run audio blocks through EngineHarness and destroy a processor that
 * still has queued work.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "PatternEditing.h"
#include "UiTestSupport.h"

#include <cstring>
#include <new>

namespace
{
// Each test gets a fresh processor, so modes, points and undo history do not carry over between
// tests.
class UIState : public testing::Test
{
protected:
    UIState()
    {
        // The ids and mixed curve types make these points easy to tell apart from built ones. The
        // middle point, at x 0.5 and y 0.9, is what later get_y_at (0.5) checks read.
        PatternEditing::setPoints (
            *processor.patterns[0],
            { { 901, 0.0, 0.3, 0.1, Curve }, { 902, 0.5, 0.9, -0.2, SCurve }, { 903, 1.0, 0.3, 0.0, Hold } });
        // Read back after setPoints so that comparisons use the points as the pattern stores them.
        ownPoints = processor.patterns[0]->getPoints();
        // In Seq mode each flat cell builds two points, so these two cells give the four points
        // the first test expects.
        processor.sequencer->cells = { flatCell (0.0, 0.25, 0.6), flatCell (0.5, 0.75, 0.2) };
    }

    static Cell flatCell (double minX, double maxX, double maxY)
    {
        // Only the range and height are set; every other field keeps its default.
        Cell cell;
        cell.minX = minX;
        cell.maxX = maxX;
        cell.maxY = maxY;
        return cell;
    }

    void setMode (UIMode mode)
    {
        // The call only posts the change, and pumping runs it, so the new mode is in place when
        // setMode returns.
        processor.setUIMode (mode);
        pumpMessages();
    }

    // The playing pattern, which can differ from viewPattern, the one on screen. In PaintEdit, for
    // example, the view is a paint pattern.
    Pattern& playing() { return *processor.patterns.pattern; }

    KOLVEXAudioProcessor processor;
    // The fixture's points as stored before any mode change. Leaving the sequencer must restore
    // exactly these.
    std::vector<PPoint> ownPoints;
};
} // namespace

TEST_F (UIState, SeqThenNormalGivesThePatternItsOwnPointsBack)
{
    // Made before the first switch, so that each of the two switches is counted as one message.
    ChangeCounter changes (processor);

    setMode (UIMode::Seq);
    EXPECT_TRUE (processor.sequencer->isOpen);
    // While the sequencer is open the playing pattern holds the points built from the cells, but
    // the view stays on patterns[0].
    EXPECT_EQ (playing().getPoints().size(), 4u); // two flat cells of two points each
    EXPECT_EQ (processor.patterns.viewPattern.load(), processor.patterns[0]);
    EXPECT_TRUE (processor.windowState.showsSequencer());
    EXPECT_FALSE (processor.windowState.showsPaintWidget());
    EXPECT_EQ (processor.windowState.mode(), UIMode::Seq);
    EXPECT_EQ (processor.windowState.previousMode(), UIMode::Normal);
    EXPECT_EQ (changes.count, 1);

    setMode (UIMode::Normal);
    EXPECT_FALSE (processor.sequencer->isOpen);
    // Leaving for Normal restores the backed-up points, so the y at 0.5 is the fixture's 0.9
    // again.
    EXPECT_TRUE (samePoints (playing().getPoints(), ownPoints));
    EXPECT_DOUBLE_EQ (playing().get_y_at (0.5), 0.9);
    EXPECT_FALSE (processor.windowState.showsSequencer());
    EXPECT_EQ (processor.windowState.mode(), UIMode::Normal);
    EXPECT_EQ (processor.windowState.previousMode(), UIMode::Seq);
    EXPECT_EQ (changes.count, 2);
}

TEST_F (UIState, SeqAgainClosesAndReopens)
{
    setMode (UIMode::Seq);
    // A third cell is added while the sequencer is open. Selecting Seq again must close and
    // reopen, rebuilding from three cells.
    processor.sequencer->cells.push_back (flatCell (0.75, 1.0, 1.0));
    setMode (UIMode::Seq);

    // the second open read the pattern's own points, not the built ones
    EXPECT_TRUE (samePoints (processor.sequencer->backup, ownPoints));
    EXPECT_EQ (playing().getPoints().size(), 6u); // built again, now from three cells
    // A switch from Seq to Seq still records Seq as the previous mode.
    EXPECT_EQ (processor.windowState.previousMode(), UIMode::Seq);

    setMode (UIMode::Normal);
    // The backup holds the own points, not the first built set, so closing restores them.
    EXPECT_TRUE (samePoints (playing().getPoints(), ownPoints));
}

TEST_F (UIState, PaintEditShowsThePaintPatternAndLeavesTheSequencerOpen)
{
    setMode (UIMode::Seq);
    // paintTool picks which paint pattern PaintEdit shows; tool 5 shows the pattern with index
    // 105.
    processor.options.paintTool = 5;
    setMode (UIMode::PaintEdit);

    EXPECT_EQ (processor.patterns.viewPattern.load()->index, 105);
    EXPECT_TRUE (processor.windowState.showsPaintWidget());
    EXPECT_FALSE (processor.windowState.showsSequencer());
    // The view moved to a paint pattern, but the sequencer stays open, so its cells still drive
    // the playing pattern.
    EXPECT_TRUE (processor.sequencer->isOpen);
    EXPECT_EQ (processor.windowState.previousMode(), UIMode::Seq);

    setMode (UIMode::Paint);
    // Moving on to Paint closes the sequencer and restores both the own points and the view of
    // patterns[0].
    EXPECT_FALSE (processor.sequencer->isOpen);
    EXPECT_TRUE (samePoints (playing().getPoints(), ownPoints));
    EXPECT_EQ (processor.patterns.viewPattern.load(), processor.patterns[0]);
    EXPECT_TRUE (processor.windowState.showsPaintWidget());
    EXPECT_EQ (processor.windowState.previousMode(), UIMode::PaintEdit);
}

TEST_F (UIState, PaintEditWithAStoredOutOfRangePaintToolStaysInRange)
{
    // 77 is beyond the paint tools, yet the view must still land on an existing paint pattern,
    // index 131.
    processor.options.paintTool = 77;
    setMode (UIMode::PaintEdit);
    EXPECT_EQ (processor.patterns.viewPattern.load()->index, 131);
}

TEST_F (UIState, SeqShowsThePaintStripForThePaintPatternShape)
{
    // The PaintPattern shape needs the paint strip, so Seq shows both widgets.
    processor.sequencer->selectedShape = CellShape::PaintPattern;
    setMode (UIMode::Seq);
    EXPECT_TRUE (processor.windowState.showsPaintWidget());
    EXPECT_TRUE (processor.windowState.showsSequencer());
}

TEST_F (UIState, ModeChangesTakeEffectLaterAndInPostingOrder)
{
    // Two posts in a row; neither runs until the queue is pumped.
    processor.setUIMode (UIMode::Paint);
    processor.setUIMode (UIMode::Seq);
    EXPECT_EQ (processor.windowState.mode(), UIMode::Normal); // nothing happens before the bodies run

    pumpMessages();
    // The bodies run in posting order, Paint then Seq, which leaves Paint as the previous mode.
    EXPECT_EQ (processor.windowState.mode(), UIMode::Seq);
    EXPECT_EQ (processor.windowState.previousMode(), UIMode::Paint);
}

TEST_F (UIState, ASwitchedPatternIsShownWhenTheModeReturns)
{
    setMode (UIMode::Paint);
    // The playing pattern changes while in Paint, and returning to Normal shows the new one, not
    // patterns[0].
    processor.patterns.pattern = processor.patterns[4];
    setMode (UIMode::Normal);
    EXPECT_EQ (processor.patterns.viewPattern.load(), processor.patterns[4]);
}

TEST_F (UIState, AnUnchangedSnapshotRecordsNothing)
{
    Pattern& shown = *processor.patterns.viewPattern.load();
    // Adding a point and undoing it leaves one redo step. A recorded step would clear it, so the
    // redo step shows whether anything was recorded.
    PatternEditing::addPointWithUndo (shown);
    shown.undo(); // one redo step
    ChangeCounter changes (processor);

    Pattern::UndoStep step (shown);
    shown.edit ([] (std::vector<PPoint>& points) { points[1].y = 0.9; }); // as it was
    // The edit set the middle y to 0.9, which it already was, so the snapshot equals the points.
    // No undo step is added, the redo step is kept and no message is sent.
    processor.createUndoPointFromSnapshot (step);
    pumpMessages();

    EXPECT_FALSE (shown.history().canUndo());
    EXPECT_EQ (shown.history().redoSteps(), 1u);
    EXPECT_EQ (changes.count, 0);
}

TEST_F (UIState, AChangedSnapshotRecordsOneStepAndLeavesThePointsAlone)
{
    Pattern& shown = *processor.patterns.viewPattern.load();
    ChangeCounter changes (processor);

    struct Case
    {
        const char* name;
        std::vector<PPoint> snapshot;
    };

    // Each snapshot differs from the points in one way only (a tension, an id or the count), so
    // each of these must count as a change.
    auto tensionOnly = ownPoints;
    tensionOnly[1].tension = 0.25;
    auto otherId = ownPoints;
    otherId[2].id = 7;
    auto shorter = ownPoints;
    shorter.pop_back();

    const Case cases[] = { { "tension", tensionOnly }, { "id", otherId }, { "count", shorter } };

    for (const auto& c : cases)
    {
        // Cleared each round so that the counts below belong to this case alone.
        shown.clearUndoHistory();
        PatternEditing::addPointWithUndo (shown);
        shown.undo(); // one redo step, which a new step empties

        // points handed over from before they were exchanged, as the sequencer's apply does
        Pattern::UndoStep step (shown, c.snapshot);
        // The step carries the snapshot as its before state. Recording it adds one undo step,
        // empties the redo step and leaves the current points untouched.
        processor.createUndoPointFromSnapshot (step);

        ASSERT_EQ (shown.history().undoSteps(), 1u) << c.name;
        EXPECT_FALSE (shown.history().canRedo()) << c.name;
        EXPECT_TRUE (samePoints (shown.getPoints(), ownPoints)) << c.name;

        // Undo brings back the snapshot and redo the own points, so the next case starts from
        // ownPoints again.
        shown.undo();
        EXPECT_TRUE (samePoints (shown.getPoints(), c.snapshot)) << c.name;
        shown.redo();
    }

    pumpMessages();
    // Messages are pumped once, after all three cases, so only at least one is required.
    EXPECT_GE (changes.count, 1);
    EXPECT_DOUBLE_EQ (shown.get_y_at (0.5), 0.9);
}

TEST_F (UIState, SnapshotsInPaintEditGoToThePaintPattern)
{
    // Tool 3 makes paintPatterns[3] the view in PaintEdit.
    processor.options.paintTool = 3;
    setMode (UIMode::PaintEdit);
    ASSERT_EQ (processor.patterns.viewPattern.load(), processor.patterns.paintPatterns[3]);

    Pattern::UndoStep step (*processor.patterns.viewPattern.load());
    processor.patterns.viewPattern.load()->edit ([] (std::vector<PPoint>& points) { points[0].y = 0.42; });
    // The step is recorded in the shown paint pattern's history, not in the playing patterns[0].
    processor.createUndoPointFromSnapshot (step);

    EXPECT_EQ (processor.patterns.paintPatterns[3]->history().undoSteps(), 1u);
    EXPECT_FALSE (processor.patterns[0]->history().canUndo());
}

TEST_F (UIState, ThePatternParameterQueuesOnlyANewNumber)
{
    // patterns[0], number 1, plays
    setRawParameter (processor, ParamId::pattern, 5.0f);
    // A number other than the playing one is queued as given.
    EXPECT_EQ (processor.patterns.queuedPattern.load(), 5);

    processor.patterns.queuedPattern = 3;
    // A marker value, so the next checks can tell whether the countdown was restarted.
    processor.patterns.queuedPatternCountdown = 777;
    setRawParameter (processor, ParamId::pattern, 3.0f); // already queued: the countdown runs on
    EXPECT_EQ (processor.patterns.queuedPattern.load(), 3);
    EXPECT_EQ (processor.patterns.queuedPatternCountdown.load(), 777);

    setRawParameter (processor, ParamId::pattern, 4.0f); // replaces the queued one, countdown restarted
    EXPECT_EQ (processor.patterns.queuedPattern.load(), 4);
    EXPECT_NE (processor.patterns.queuedPatternCountdown.load(), 777);

    processor.patterns.queuedPattern = 0;
    // Number 1 is the pattern already playing, so nothing is queued and queuedPattern stays 0.
    setRawParameter (processor, ParamId::pattern, 1.0f); // the one that plays
    EXPECT_EQ (processor.patterns.queuedPattern.load(), 0);
}

TEST_F (UIState, AnyParameterChangeMarksTheParametersChanged)
{
    for (const char* id : { ParamId::mix, ParamId::pattern, ParamId::offset })
    {
        // Reset each round so that each parameter has to set the flag by itself.
        processor.paramChanged = false;
        auto* parameter = processor.params.getParameter (id);
        // Moves the value far from where it is, so that the set is a real change.
        parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.1f : 0.9f);
        EXPECT_TRUE (processor.paramChanged) << id;
    }
}

TEST_F (UIState, TensionsReachThePlayingPatternAndThePaintPatternsOnly)
{
    // Pattern 4 plays. The tension parameters must reach it and the paint patterns, and no other
    // pattern.
    processor.patterns.pattern = processor.patterns[4];
    processor.options.dualTension = true;
    setRawParameter (processor, ParamId::tension, 0.5f);
    setRawParameter (processor, ParamId::tensionatk, -0.25f);
    setRawParameter (processor, ParamId::tensionrel, 0.75f);

    // A single Hold point at y 0.6, so the curve reads 0.6 at x 0.1 after the tensions are
    // applied.
    processor.patterns[4]->replacePoints ({ { 0, 0.5, 0.6, 0.0, Hold } });

    // Called directly, so the tensions apply without an audio block.
    processor.onTensionChange();

    std::vector<Pattern*> reached { processor.patterns[4] };
    for (auto& paint : processor.patterns.paintPatterns)
        reached.push_back (paint.get());

    for (auto* p : reached)
    {
        EXPECT_EQ (p->tension.load(), 0.5) << p->index;
        EXPECT_EQ (p->tensionAtk.load(), -0.25) << p->index;
        EXPECT_EQ (p->tensionRel.load(), 0.75) << p->index;
        EXPECT_TRUE (p->dualTension) << p->index;
    }

    EXPECT_DOUBLE_EQ (processor.patterns[4]->get_y_at (0.1), 0.6);

    // Every other pattern keeps tension 0 and single tension.
    for (size_t i = 0; i < processor.patterns.size(); ++i)
        if (i != 4)
        {
            EXPECT_EQ (processor.patterns[i]->tension.load(), 0.0) << i;
            EXPECT_FALSE (processor.patterns[i]->dualTension) << i;
        }
}

TEST_F (UIState, CurrentGridForEveryIndex)
{
    // Indices 0 to 4 give 4 up to 64, doubling each step; indices 5 to 8 give 6 up to 48.
    const int expected[] = { 4, 8, 16, 32, 64, 6, 12, 24, 48 };

    for (int index = 0; index < 9; ++index)
    {
        setRawParameter (processor, ParamId::grid, (float) index);
        EXPECT_EQ (processor.getCurrentGrid(), expected[index]) << index;
    }
}

TEST_F (UIState, ToggleShowKnobsFlipsAndHidesTheAudioKnobsWithIt)
{
    ChangeCounter changes (processor);

    // Showing the knobs leaves the audio knobs hidden and sends one message.
    processor.toggleShowKnobs();
    EXPECT_TRUE (processor.windowState.showsKnobs());
    EXPECT_FALSE (processor.windowState.showsAudioKnobs());
    pumpMessages();
    EXPECT_EQ (changes.count, 1);

    // With the audio knobs open, hiding the knobs hides them too, and the change still sends just
    // one message.
    processor.windowState.toggleAudioKnobs(); // the audio knobs open as well
    processor.toggleShowKnobs();
    EXPECT_FALSE (processor.windowState.showsKnobs());
    EXPECT_FALSE (processor.windowState.showsAudioKnobs());
    pumpMessages();
    EXPECT_EQ (changes.count, 2);
}

// The knob row follows "sync" when a block re-reads the parameters: it shows
// for "Rate Hz" and hides for a note value unless the audio knobs hold it open.
TEST (UIStateKnobs, TheKnobRowFollowsSyncAtTheNextBlock)
{
    // A prepared harness processes real blocks, and each block re-reads the parameters.
    EngineHarness h;
    h.prepare();
    ChangeCounter changes (h.processor);

    struct Step
    {
        float sync;      // 0 is "Rate Hz", 3 is "1/4"
        bool audioKnobs; // the audio knobs shown before the block
        bool knobsAfter;
        int messages; // change messages the step sends
    };

    // Each step starts from the state the step before it left, so the order of the rows matters.
    const Step steps[] = {
        { 3.0f, false, false, 0 },                          // a note value while hidden: nothing
        { 0.0f, false, true, 1 },                           // "Rate Hz" shows the row
        { 3.0f, false, false, 1 },                          // back to "1/4" hides it
        { 0.0f, false, true, 1 },  { 3.0f, true, true, 0 }, // the audio knobs keep it open
        { 0.0f, true, true, 0 },                            // already shown
    };

    juce::AudioBuffer<float> buffer (h.bufferChannels(), 64);

    for (const auto& step : steps)
    {
        const int before = changes.count;
        // Toggled only when the state differs, so the step starts with the audio knobs as its row
        // gives them.
        if (h.processor.windowState.showsAudioKnobs() != step.audioKnobs)
            h.processor.windowState.toggleAudioKnobs();
        h.set (ParamId::sync, step.sync);
        buffer.clear();
        h.process (buffer);
        pumpMessages();

        EXPECT_EQ (h.processor.windowState.showsKnobs(), step.knobsAfter) << "sync " << step.sync;
        EXPECT_EQ (changes.count - before, step.messages) << "sync " << step.sync;
    }
}

// The processor is built in storage of our own, so that after its destruction
// the storage can be filled with a marker: a posted function that still ran
// would write into it (or crash on the poisoned pointers).
TEST (UIStateLifetime, PostedFunctionsDoNotRunAfterDestruction)
{
    // Static so the storage outlives the object; alignas and sizeof let placement new build the
    // processor in it.
    alignas (KOLVEXAudioProcessor) static unsigned char storage[sizeof (KOLVEXAudioProcessor)];
    auto* processor = new (storage) KOLVEXAudioProcessor();
    // One cell, so that Seq has something to build.
    processor->sequencer->cells.push_back ({});

    // Each of these three calls posts work to the message queue, and none of it runs before the
    // destructor.
    processor->setUIMode (UIMode::Seq);
    processor->toggleShowKnobs();
    processor->sequencer->createUndo ({}); // posts a change message

    processor->~KOLVEXAudioProcessor();
    // Any write from a queued function after this point would change one of the marker bytes.
    std::memset (storage, 0xab, sizeof (storage));

    // Runs everything that was posted; the test passes only if none of it touches the storage.
    pumpMessages();

    for (auto byte : storage)
        ASSERT_EQ (byte, 0xab);
}
