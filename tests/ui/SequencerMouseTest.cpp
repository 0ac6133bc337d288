/*
 * Drives the sequencer tool with mouse events on a plain component and checks the cells it leaves,
 * the edit mode it holds during the gesture, the undo history and the playing pattern built from
 * the cells. A table of strokes fixes grid, step, snap, mode, shape, starting cells, buttons and a
 * path in pattern units. The fixture applies these to a processor, presses at the first point,
 * drags through the rest and releases. Further tests end a gesture midway by closing the
 * sequencer, undoing, loading a state or replacing the cells, and check segment bounds under a
 * second mapping.
 */
#include <gtest/gtest.h>

#include "CellMaking.h"
#include "MouseEvents.h"
#include "SequencerTool.h"
#include "UiTestSupport.h"

#include <cmath>

// Mouse editing of the sequencer's cells by the pattern view's sequencer tool:
// down, drags and up on a component of the view's size, with the view's drawing
// window mapped for the tool.
namespace
{
// The window the mapping places pattern units in: x runs from 10 to 650 and y from 20 to 340.
const juce::Rectangle<int> window { 10, 20, 640, 320 };

// Pixel of a pattern position; the positions below are chosen to land on whole pixels
// or, where noted, to be truncated by the event's integer position.
float px (double x)
{
    // Pattern x 0.3 lands on pixel 10 + 0.3 * 640 = 202. Pattern x 0.07 gives 54.8, which the
    // event's integer position truncates to 54.
    return (float) (window.getX() + x * window.getWidth());
}
float py (double y)
{
    // Pattern y 0.75 lands on 20 + 0.75 * 320 = 260, and 0.46875 lands on 170, ten pixels from the
    // 180 of y 0.5.
    return (float) (window.getY() + y * window.getHeight());
}

// One gesture and what it must leave behind. setUp applies the settings, and press and dragTo
// replay the path.
struct Stroke
{
    const char* name;
    // With grid 2, step 2 gives cells 1/16 wide (0.25 to 0.3125 under x 0.3) and step 1 gives
    // cells 1/8 wide (0.25 to 0.375). Grid 6 with step 6 gives twelfths.
    int grid, step; // indexes into GRID_SIZES
    bool snap;
    SeqEditMode mode;
    CellShape shape;
    std::vector<Cell> before;
    juce::ModifierKeys mods;
    std::vector<juce::Point<float>> path; // pattern units: the press, then the drags
    // This is the mode held between the last drag and mouse-up. A press at 0.46875 on a cell whose
    // maxY is 0.5 holds EditMin until release, which restores the chosen mode.
    SeqEditMode modeWhileDragging;
    std::vector<Cell> after;
};

const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
const auto shift = shiftLeft;

// Worked cases: snap rounds y 0.4 to 6/16 = 0.375 on grid 2 and to 5/12 on the triplet grid (0.4 *
// 12 = 4.8). Shift inverts the snap setting either way. Tension sets both tensions to 2 * 0.75 - 1
// = 0.5. Erasing removes the cells inside the step under the pointer and keeps those outside it.
const Stroke strokes[] = {
    { "EditMax on empty steps paints from 0 to the mouse, step by step along the drag",
      2,
      2,
      false,
      SeqEditMode::EditMax,
      CellShape::PaintPattern,
      {},
      left,
      { { 0.3f, 0.75f }, { 0.4f, 0.5f } },
      SeqEditMode::EditMax,
      { withPaintTool (makeCell (CellShape::PaintPattern, 0.25, 0.3125, 0.0, 0.75), 3),
        withPaintTool (makeCell (CellShape::PaintPattern, 0.375, 0.4375, 0.0, 0.5), 3) } },
    { "a press just above a cell's top edits its lower value",
      2,
      2,
      false,
      SeqEditMode::EditMax,
      CellShape::PaintPattern,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5) },
      left,
      { { 0.3f, 0.46875f }, { 0.3f, 0.25f } },
      SeqEditMode::EditMin,
      { withPaintTool (makeCell (CellShape::PaintPattern, 0.25, 0.3125, 0.25, 0.5), 3) } },
    { "Flat near the top still edits the upper value",
      2,
      2,
      false,
      SeqEditMode::EditMax,
      CellShape::Flat,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5) },
      left,
      { { 0.3f, 0.46875f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.46875) } },
    { "StartPoint near the top still edits the upper value",
      2,
      2,
      false,
      SeqEditMode::EditMax,
      CellShape::StartPoint,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5) },
      left,
      { { 0.3f, 0.46875f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::StartPoint, 0.25, 0.3125, 0.0, 0.46875) } },
    { "EndPoint near the top still edits the upper value",
      2,
      2,
      false,
      SeqEditMode::EditMax,
      CellShape::EndPoint,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5) },
      left,
      { { 0.3f, 0.46875f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::EndPoint, 0.25, 0.3125, 0.0, 0.46875) } },
    { "a wider cell whose middle lies left keeps its left part",
      2,
      2,
      false,
      SeqEditMode::EditMax,
      CellShape::Flat,
      { makeCell (CellShape::Flat, 0.0, 0.5, 0.0, 0.5) },
      left,
      { { 0.3f, 0.75f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.0, 0.25, 0.0, 0.5), makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.75) } },
    { "a wider cell whose middle lies right keeps its right part",
      2,
      2,
      false,
      SeqEditMode::EditMax,
      CellShape::Flat,
      { makeCell (CellShape::Flat, 0.25, 1.0, 0.0, 0.5) },
      left,
      { { 0.3f, 0.75f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.5, 0.75), makeCell (CellShape::Flat, 0.3125, 1.0, 0.0, 0.5) } },
    { "two narrow cells in a wide step give way to one new cell",
      2,
      1,
      false,
      SeqEditMode::EditMax,
      CellShape::Flat,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5), makeCell (CellShape::Flat, 0.3125, 0.375, 0.0, 0.5) },
      left,
      { { 0.3f, 0.75f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.25, 0.375, 0.5, 0.75) } },
    { "the same shape over an equal cell keeps it, resets its mirror and sets maxY",
      2,
      2,
      false,
      SeqEditMode::EditMax,
      CellShape::Flat,
      { withTensions (mirrored (makeCell (CellShape::Flat, 0.25, 0.3125, 0.1, 0.6)), 0.3, 0.2) },
      left,
      { { 0.3f, 0.75f } },
      SeqEditMode::EditMax,
      { withTensions (makeCell (CellShape::Flat, 0.25, 0.3125, 0.1, 0.75), 0.3, 0.2) } },
    { "RampUp painted over a cell mirrors it",
      2,
      2,
      false,
      SeqEditMode::EditMax,
      CellShape::RampUp,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.1, 0.6) },
      left,
      { { 0.3f, 0.875f } },
      SeqEditMode::EditMax,
      { mirrored (makeCell (CellShape::RampUp, 0.25, 0.3125, 0.1, 0.875)) } },
    { "Empty erases an equal cell",
      2,
      2,
      false,
      SeqEditMode::EditMax,
      CellShape::Empty,
      { makeCell (CellShape::Flat, 0.1875, 0.25, 0.0, 0.5), makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5) },
      left,
      { { 0.3f, 0.75f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.1875, 0.25, 0.0, 0.5) } },
    { "Empty erases every cell in a wide step and keeps its neighbours",
      2,
      1,
      false,
      SeqEditMode::EditMax,
      CellShape::Empty,
      { makeCell (CellShape::Flat, 0.1875, 0.25, 0.0, 0.5), makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5),
        makeCell (CellShape::Flat, 0.3125, 0.375, 0.0, 0.5), makeCell (CellShape::Flat, 0.375, 0.4375, 0.0, 0.5) },
      left,
      { { 0.3f, 0.75f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.1875, 0.25, 0.0, 0.5), makeCell (CellShape::Flat, 0.375, 0.4375, 0.0, 0.5) } },
    { "the right button in EditMax erases every cell of the step",
      2,
      1,
      false,
      SeqEditMode::EditMax,
      CellShape::Flat,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5), makeCell (CellShape::Flat, 0.3125, 0.375, 0.0, 0.5),
        makeCell (CellShape::Flat, 0.375, 0.4375, 0.0, 0.5) },
      right,
      { { 0.3f, 0.75f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.375, 0.4375, 0.0, 0.5) } },
    { "a right-button drag in Tension zeroes the tensions it passes, skipping Empty cells",
      2,
      2,
      false,
      SeqEditMode::Tension,
      CellShape::Flat,
      { withTensions (makeCell (CellShape::Flat, 0.0, 0.0625, 0.0, 0.5), 0.5, 0.5),
        withTensions (makeCell (CellShape::Empty, 0.0625, 0.125, 0.0, 0.5), 0.4, 0.4),
        withTensions (makeCell (CellShape::Flat, 0.125, 0.1875, 0.0, 0.5), 0.3, -0.2),
        withTensions (makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5), 0.7, 0.7) },
      right,
      { { 0.03125f, 0.5f }, { 0.09375f, 0.5f }, { 0.15625f, 0.5f } },
      SeqEditMode::Tension,
      { makeCell (CellShape::Flat, 0.0, 0.0625, 0.0, 0.5),
        withTensions (makeCell (CellShape::Empty, 0.0625, 0.125, 0.0, 0.5), 0.4, 0.4),
        makeCell (CellShape::Flat, 0.125, 0.1875, 0.0, 0.5),
        withTensions (makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5), 0.7, 0.7) } },
    { "a tool on a step without cells changes nothing",
      2,
      2,
      false,
      SeqEditMode::Skew,
      CellShape::Flat,
      { makeCell (CellShape::Flat, 0.0, 0.0625, 0.0, 0.5) },
      left,
      { { 0.3f, 0.75f } },
      SeqEditMode::Skew,
      { makeCell (CellShape::Flat, 0.0, 0.0625, 0.0, 0.5) } },
    { "Tension sets both tensions to 2y - 1",
      2,
      2,
      false,
      SeqEditMode::Tension,
      CellShape::Flat,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5) },
      left,
      { { 0.3f, 0.75f } },
      SeqEditMode::Tension,
      { withTensions (makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5), 0.5, 0.5) } },
    { "snap on rounds to sixteenths",
      2,
      2,
      true,
      SeqEditMode::EditMax,
      CellShape::Flat,
      {},
      left,
      { { 0.3f, 0.4f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.375) } },
    { "snap on with Shift held does not snap",
      2,
      2,
      true,
      SeqEditMode::EditMax,
      CellShape::Flat,
      {},
      shift,
      { { 0.3f, 0.4f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.4) } },
    { "snap off with Shift held snaps",
      2,
      2,
      false,
      SeqEditMode::EditMax,
      CellShape::Flat,
      {},
      shift,
      { { 0.3f, 0.4f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.375) } },
    { "a triplet grid snaps to twelfths",
      6,
      6,
      true,
      SeqEditMode::EditMax,
      CellShape::Flat,
      {},
      left,
      { { 0.3f, 0.4f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.25, 0.25 + 1.0 / 12, 0.0, 5.0 / 12) } },
    { "grid 16 with step 8 unlinked paints 1/16 to 3/16 at x 0.07",
      2,
      1,
      false,
      SeqEditMode::EditMax,
      CellShape::Flat,
      {},
      left,
      { { 0.07f, 0.75f } },
      SeqEditMode::EditMax,
      { makeCell (CellShape::Flat, 0.0625, 0.1875, 0.0, 0.75) } },
    { "a FlipX drag from a mirrored cell unmirrors every cell it passes",
      2,
      2,
      false,
      SeqEditMode::FlipX,
      CellShape::Flat,
      { mirrored (makeCell (CellShape::Flat, 0.0, 0.0625, 0.0, 0.5)), makeCell (CellShape::Flat, 0.0625, 0.125, 0.0, 0.5),
        mirrored (makeCell (CellShape::Flat, 0.125, 0.1875, 0.0, 0.5)),
        mirrored (makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5)) },
      left,
      { { 0.03125f, 0.5f }, { 0.09375f, 0.5f }, { 0.15625f, 0.5f } },
      SeqEditMode::FlipX,
      { makeCell (CellShape::Flat, 0.0, 0.0625, 0.0, 0.5), makeCell (CellShape::Flat, 0.0625, 0.125, 0.0, 0.5),
        makeCell (CellShape::Flat, 0.125, 0.1875, 0.0, 0.5), mirrored (makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5)) } },
    { "a FlipX drag from a plain cell mirrors every cell it passes",
      2,
      2,
      false,
      SeqEditMode::FlipX,
      CellShape::Flat,
      { makeCell (CellShape::Flat, 0.0625, 0.125, 0.0, 0.5), mirrored (makeCell (CellShape::Flat, 0.125, 0.1875, 0.0, 0.5)) },
      left,
      { { 0.09375f, 0.5f }, { 0.15625f, 0.5f } },
      SeqEditMode::FlipX,
      { mirrored (makeCell (CellShape::Flat, 0.0625, 0.125, 0.0, 0.5)),
        mirrored (makeCell (CellShape::Flat, 0.125, 0.1875, 0.0, 0.5)) } },
};

// Compares only x, y, tension and type, and lengths must match. Any other field of a point is
// ignored.
bool samePositions (const std::vector<PPoint>& a, const std::vector<PPoint>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const PPoint& p, const PPoint& q)
                       { return p.x == q.x && p.y == q.y && p.tension == q.tension && p.type == q.type; });
}

class SequencerMouseTest : public testing::Test
{
protected:
    // The component is 660 by 355, so the mapped window, reaching x 650 and y 340, lies inside it.
    // The sequencer is opened because a closed one takes no edits, as PressWhileClosedEditsNothing
    // expects.
    SequencerMouseTest()
    {
        viewComponent.setSize (660, 355);
        seq().open();
    }

    Sequencer& seq() { return *processor.sequencer; }
    Pattern& playing() { return *processor.patterns.pattern; }

    // Sets the parameters raw, then builds the cells into the playing pattern and clears the
    // history. Each case therefore starts built and counts only the undo steps of its own stroke.
    void setUp (int grid, int step, bool snap, SeqEditMode mode, CellShape shape, std::vector<Cell> cells)
    {
        setRawParameter (processor, ParamId::grid, (float) grid);
        setRawParameter (processor, ParamId::seqstep, (float) step);
        setRawParameter (processor, ParamId::snap, snap ? 1.0f : 0.0f);
        // Paint tool 3 goes with the PaintPattern shape, matching the withPaintTool(..., 3) in the
        // expected cells.
        processor.options.paintTool = shape == CellShape::PaintPattern ? 3 : 0;
        seq().editMode = mode;
        seq().selectedShape = shape;
        seq().cells = std::move (cells);
        seq().build();
        seq().history.clear();
    }

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, bool dragged = false)
    {
        // Converts pattern units to pixels. The click count is 1, and dragged marks the event as
        // moved since the press.
        return mouse.at ({ px (at.x), py (at.y) }, mods, 1, dragged);
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The press's buttons are kept so that later drags report the same ones. The down position
        // gives the drag events the point where the gesture started.
        buttons = mods;
        mouse.downPosition = { px (at.x), py (at.y) };
        tool.mouseDown (event (at, mods));
    }

    void dragTo (juce::Point<float> at) { tool.mouseDrag (event (at, buttons, true)); }
    // Mouse-up comes at pattern (0, 0), pixel (10, 20), with no buttons. The cells each case
    // expects come from the press and drags alone.
    void release() { tool.mouseUp (event ({}, {})); }

    // The playing pattern holds what the cells build into now.
    void expectPatternBuiltFromCells()
    {
        // The points are copied before rebuilding, so a pattern the tool left stale compares
        // unequal to the fresh build.
        const auto shown = playing().getPoints();
        seq().build();
        EXPECT_TRUE (samePositions (shown, playing().getPoints()));
    }

    // Members are constructed in declaration order. The tool keeps references to the processor and
    // the mapping, and the mouse keeps one to the view component, so each must be declared before
    // what uses it.
    KOLVEXAudioProcessor processor;
    ViewMapping mapping { window };
    SequencerTool tool { processor, mapping };
    juce::Component viewComponent;
    Mouse mouse { viewComponent };
    juce::ModifierKeys buttons;
};

TEST_F (SequencerMouseTest, StrokesLeaveTheseCellsBuiltAndOneUndoStep)
{
    for (const auto& s : strokes)
    {
        SCOPED_TRACE (s.name);
        setUp (s.grid, s.step, s.snap, s.mode, s.shape, s.before);
        // The built pattern's version shows whether a stroke that changed nothing rebuilt anyway.
        const auto builtBefore = seq().builtPattern.versionID;

        press (s.path.front(), s.mods);
        for (size_t i = 1; i < s.path.size(); ++i)
            dragTo (s.path[i]);

        // Checked before release, since release restores the chosen mode.
        EXPECT_EQ (seq().editMode, s.modeWhileDragging);
        release();

        EXPECT_EQ (seq().editMode, s.mode);
        EXPECT_TRUE (sameCells (seq().cells, s.after)) << describeCells (seq().cells);

        const bool changed = ! sameCells (s.before, s.after);
        // A stroke that changes the cells records exactly one undo step, however many drags it
        // has. A stroke that changes nothing records none.
        ASSERT_EQ (seq().history.undoSteps(), changed ? 1u : 0u);

        if (! changed)
        {
            EXPECT_EQ (seq().builtPattern.versionID, builtBefore) << "nothing is rebuilt";
        }

        expectPatternBuiltFromCells();

        if (changed)
        {
            // Undoing that single step must bring back the cells as they were before the press.
            seq().undo();
            EXPECT_TRUE (sameCells (seq().cells, s.before)) << describeCells (seq().cells);
        }
    }
}

TEST_F (SequencerMouseTest, PressInEditAutoEditsTheNearerEdge)
{
    // The triangle spans y 0.25 to 0.75. A press at 0.3 is nearer 0.25 and edits minY, a press at
    // 0.7 is nearer 0.75 and edits maxY, and the drag's y becomes the new value.
    const Cell triangle = makeCell (CellShape::Triangle, 0.25, 0.3125, 0.25, 0.75);

    struct Case
    {
        float pressY, dragY;
        Cell after;
    };
    const Case cases[] = {
        { 0.3f, 0.125f, makeCell (CellShape::Triangle, 0.25, 0.3125, 0.125, 0.75) },
        { 0.7f, 0.875f, makeCell (CellShape::Triangle, 0.25, 0.3125, 0.25, 0.875) },
    };

    for (const auto& c : cases)
    {
        setUp (2, 2, false, SeqEditMode::EditAuto, CellShape::Triangle, { triangle });
        press ({ 0.3f, c.pressY });
        dragTo ({ 0.3f, c.dragY });
        release();
        EXPECT_EQ (seq().editMode, SeqEditMode::EditAuto);
        EXPECT_TRUE (sameCells (seq().cells, { c.after })) << describeCells (seq().cells);
    }
}

// A pattern switch closes the sequencer on the audio thread: the rest of the
// gesture must not edit cells that no longer build into the playing pattern.
TEST_F (SequencerMouseTest, GestureEndsWhenTheSequencerClosesAndKeepsItsUndoStep)
{
    setUp (2, 2, false, SeqEditMode::EditMax, CellShape::Flat, {});
    press ({ 0.3f, 0.75f });
    const auto painted = seq().cells;

    // Closes the sequencer and switches the playing pattern as a pattern change would, between the
    // press and the drags.
    seq().close();
    processor.patterns.pattern = processor.patterns[1];
    const auto otherPoints = processor.patterns[1]->getPoints();

    dragTo ({ 0.4f, 0.5f });
    release();

    EXPECT_TRUE (sameCells (seq().cells, painted)) << describeCells (seq().cells);
    EXPECT_TRUE (samePoints (processor.patterns[1]->getPoints(), otherPoints));
    // The step for what the press painted stays in the history.
    EXPECT_EQ (seq().history.undoSteps(), 1u);
}

// Cells replaced mid-gesture (an undo here; a state load alike) are left
// alone, and the gesture records no undo step against the cells it replaced.
TEST_F (SequencerMouseTest, GestureEndsWhenItsCellsAreReplaced)
{
    const std::vector<Cell> earlier { makeCell (CellShape::Flat, 0.5, 0.5625, 0.0, 0.25) };
    setUp (2, 2, false, SeqEditMode::EditMax, CellShape::Flat, earlier);
    // The cells are emptied and given an undo step back to earlier. The undo below must then
    // restore earlier and leave no undo step, which holds only if the press recorded no step of
    // its own.
    seq().cells.clear();
    seq().createUndo (earlier);
    seq().build();

    press ({ 0.3f, 0.75f });
    seq().undo();
    dragTo ({ 0.4f, 0.5f });
    release();

    EXPECT_TRUE (sameCells (seq().cells, earlier)) << describeCells (seq().cells);
    EXPECT_FALSE (seq().history.canUndo());
    // The undone step moves to redo, and the end of the gesture must not clear it.
    EXPECT_EQ (seq().history.redoSteps(), 1u) << "the redo step survives";
    expectPatternBuiltFromCells();
}

// Clicks just above a cell's top edit its lower value; the double-click that
// follows their mouse-ups edits the upper one, as a drag in EditMax, and is an
// undo step of its own.
TEST_F (SequencerMouseTest, DoubleClickEditsLikeADragWithItsOwnUndoStep)
{
    setUp (2, 2, false, SeqEditMode::EditMax, CellShape::PaintPattern, { makeCell (CellShape::Flat, 0.25, 0.3125, 0.0, 0.5) });
    const juce::Point<float> at { 0.3f, 0.46875f };

    // The first click changes the cell and records one step. The second, at the same spot, finds
    // nothing left to change.
    press (at);
    release();
    const auto afterClick = seq().cells;
    press (at);
    release();
    EXPECT_EQ (seq().history.undoSteps(), 1u) << "the second click changed nothing";

    // Click count 2 with the buttons of the last press. The double-click moves maxY to 0.46875 as
    // well, so minY and maxY meet there.
    tool.mouseDoubleClick (mouse.at ({ px (at.x), py (at.y) }, buttons, 2));
    EXPECT_TRUE (
        sameCells (seq().cells, { withPaintTool (makeCell (CellShape::PaintPattern, 0.25, 0.3125, 0.46875, 0.46875), 3) }))
        << describeCells (seq().cells);
    EXPECT_EQ (seq().history.undoSteps(), 2u);
    expectPatternBuiltFromCells();

    seq().undo();
    EXPECT_TRUE (sameCells (seq().cells, afterClick)) << describeCells (seq().cells);
}

TEST_F (SequencerMouseTest, GestureEndsWhenAStateIsLoaded)
{
    // A second processor supplies a state with its own points and cells, to be loaded into the
    // fixture's processor mid-gesture.
    KOLVEXAudioProcessor saved;
    PatternEditing::setPoints (*saved.patterns[0], { { 701, 0.0, 0.2, 0.0, Curve }, { 702, 1.0, 0.9, 0.0, Curve } });
    saved.sequencer->cells = { makeCell (CellShape::Flat, 0.5, 0.5625, 0.0, 0.25) };
    juce::MemoryBlock state;
    saved.getStateInformation (state);

    setUp (2, 2, false, SeqEditMode::EditMax, CellShape::Flat, {});
    press ({ 0.3f, 0.75f });
    processor.setStateInformation (state.getData(), (int) state.getSize());
    dragTo ({ 0.4f, 0.5f });
    release();

    EXPECT_TRUE (sameCells (seq().cells, saved.sequencer->cells)) << describeCells (seq().cells);
    EXPECT_FALSE (seq().history.canUndo());
    // The loaded pattern stays as saved: the drag after the load painted nothing into it.
    EXPECT_TRUE (samePositions (processor.patterns[0]->getPoints(), saved.patterns[0]->getPoints()));
}

TEST_F (SequencerMouseTest, PressWhileClosedEditsNothing)
{
    setUp (2, 2, false, SeqEditMode::EditMax, CellShape::Flat, {});
    seq().close();
    press ({ 0.3f, 0.75f });
    dragTo ({ 0.4f, 0.5f });
    EXPECT_TRUE (seq().cells.empty());

    const std::vector<Cell> loaded { makeCell (CellShape::Flat, 0.5, 0.5625, 0.0, 0.25) };
    seq().cells = loaded; // as a state load while the button is held
    release();
    // Releasing after a load made while the button was held records no undo step against the
    // loaded cells.
    EXPECT_FALSE (seq().history.canUndo());
}
TEST_F (SequencerMouseTest, SegmentBoundsFollowTheBuiltPoints)
{
    // A second window, 610 by 600 at (15, 25), so the bounds below are in its pixels.
    mapping.setBounds ({ 15, 25, 610, 600 });
    seq().cells = { makeCell (CellShape::Triangle, 0.125, 0.1875, 0.25, 0.75) };
    seq().open();

    struct Case
    {
        // step counts grid positions: step 1 under grid index 1 (eighths) starts at 1/8, and step
        // 14 under grid index 2 starts at 14/16.
        int gridIndex, stepIndex, step;
        juce::Rectangle<double> expected;
    };

    // Step 2 of 1/16 starts at 15 + 2 * 38.125 = 91.25 and spans the triangle's y 0.25 to 0.75,
    // which is 175 to 475. A 1/4 segment at step 14 starts at 548.75 and is cut at the right edge
    // 625, leaving 76.25.
    const Case cases[] = {
        { 2, 2, 2, { 91.25, 175.0, 38.0, 300.0 } },  // the triangle's y range
        { 2, 2, 5, { 205.625, 25.0, 38.0, 600.0 } }, // no points: the whole height
        { 2, 2, 15, { 586.875, 25.0, 38.0, 600.0 } },
        { 2, 0, 14, { 548.75, 25.0, 76.25, 600.0 } }, // a step of 1/4 cut at the right edge
        { 1, 2, 1, { 91.25, 175.0, 38.0, 300.0 } },   // step 1 of a grid of 8 starts at 1/8
    };

    for (const auto& c : cases)
    {
        setRawParameter (processor, ParamId::grid, (float) c.gridIndex);
        setRawParameter (processor, ParamId::seqstep, (float) c.stepIndex);
        const auto r = tool.getSegBounds (c.step);
        EXPECT_NEAR (r.getX(), c.expected.getX(), 1e-9) << c.step;
        EXPECT_NEAR (r.getY(), c.expected.getY(), 1e-9) << c.step;
        EXPECT_NEAR (r.getWidth(), c.expected.getWidth(), 1e-9) << c.step;
        EXPECT_NEAR (r.getHeight(), c.expected.getHeight(), 1e-9) << c.step;
    }
}
} // namespace
