/*
 * Exercises SequencerWidget against a real KOLVEXAudioProcessor. The fixture seeds pattern 0 with
 * two points, switches the processor to Seq mode and builds the widget at 610×60, so pixel and
 * bounds checks land on known spots. Tests drive the widget through simulated clicks or by calling
 * its handlers directly. They then read back the sequencer's edit mode, shape, cells and undo
 * history, the processor's window state and points, or snapshot pixels. Several tests check that
 * callbacks posted or handed out by the widget act only while it exists. The last test puts the
 * widget and a View in a desktop window and records the paints that cover the link button.
 */
#include <gtest/gtest.h>

#include "CellMaking.h"
#include "CustomLookAndFeel.h"
#include "MouseEvents.h"
#include "SequencerWidget.h"
#include "UiTestSupport.h"
#include "View.h"
#include "XErrors.h"
#include "globals.h"

namespace
{
// Expected colour of both paint tools in the die and clear-button checks.
const juce::Colour white { 0xffffffff };
// Grey expected on shape icons that are not the selected shape.
const juce::Colour shapeOff { 0xff666666 };

// Presses at the component's centre, in local coordinates; for a 60×25 button that is (30, 12.5).
void click (juce::Component& c)
{
    Mouse (c).click (c.getWidth() / 2.0f, c.getHeight() / 2.0f);
}

class SequencerWidgetTest : public testing::Test
{
protected:
    // Points are set before ownPoints is captured, so ownPoints holds what Apply's undo should
    // restore. Seq mode is set, with its messages pumped, before the widget is made, and these
    // bounds match the window test's placement.
    SequencerWidgetTest()
    {
        PatternEditing::setPoints (*processor.patterns[0], { { 901, 0.0, 0.3, 0.0, Curve }, { 902, 1.0, 0.7, 0.0, Curve } });
        ownPoints = processor.patterns[0]->getPoints();
        setMode (UIMode::Seq);

        widget = std::make_unique<SequencerWidget> (processor);
        widget->setLookAndFeel (&look);
        widget->setBounds (15, 245, 610, 60);
    }

    ~SequencerWidgetTest() override
    {
        // Pumping after the reset lets messages queued during teardown run while the processor
        // member is still alive.
        widget.reset();
        pumpMessages (10);
    }

    // Pumps so any queued reactions to the mode change have run before the caller goes on.
    void setMode (UIMode mode)
    {
        processor.setUIMode (mode);
        pumpMessages (10);
    }

    Sequencer& seq() { return *processor.sequencer; }

    // build() also rewrites the pattern's points, which the Apply test captures as the built
    // points.
    void paintCells (std::vector<Cell> cells)
    {
        seq().cells = std::move (cells);
        seq().build();
    }

    // Takes a fresh snapshot on every call, so pixel values reflect the latest state; x and y are
    // local to the widget.
    juce::Colour pixel (int x, int y) { return snapshotOf (*widget).getPixelAt (x, y); }

    // Members are destroyed in reverse order: widget first, then its look-and-feel, and the
    // processor last.
    KOLVEXAudioProcessor processor;
    std::vector<PPoint> ownPoints;
    CustomLookAndFeel look;
    std::unique_ptr<SequencerWidget> widget;
};

// Two adjacent Flat cells. The second also carries tensions, so a random, clear or reset change
// shows in sameCells and in cells[1].
const std::vector<Cell> twoCells { makeCell (CellShape::Flat, 0.0, 0.25, 0.1, 0.5),
                                   withTensions (makeCell (CellShape::Flat, 0.25, 0.5, 0.2, 0.8), 0.3, 0.1) };

TEST_F (SequencerWidgetTest, ToolButtonsChooseTheModeAndTheLitOneAgainLeavesNoTool)
{
    struct Step
    {
        // A pointer-to-member lets one table address each button on the live widget.
        juce::TextButton SequencerWidget::*button;
        SeqEditMode mode;
    };
    // Steps run in order, each starting from the state the last one left. Clicking a lit button
    // (paint at the start, FlipX in step five) gives EditAuto with every tool off. Paint is lit
    // only in EditMax.
    const Step steps[] = {
        { &SequencerWidget::paintModeButton, SeqEditMode::EditAuto }, // lit at the start
        { &SequencerWidget::tensionModeButton, SeqEditMode::Tension },
        { &SequencerWidget::skewModeButton, SeqEditMode::Skew },
        { &SequencerWidget::flipXModeButton, SeqEditMode::FlipX },
        { &SequencerWidget::flipXModeButton, SeqEditMode::EditAuto },
        { &SequencerWidget::paintModeButton, SeqEditMode::EditMax },
    };

    EXPECT_TRUE (widget->paintModeButton.getToggleState());

    for (const auto& s : steps)
    {
        click (widget.get()->*s.button);
        EXPECT_EQ (seq().editMode, s.mode);
        EXPECT_EQ (widget->paintModeButton.getToggleState(), s.mode == SeqEditMode::EditMax);
        EXPECT_EQ (widget->tensionModeButton.getToggleState(), s.mode == SeqEditMode::Tension);
        EXPECT_EQ (widget->skewModeButton.getToggleState(), s.mode == SeqEditMode::Skew);
        EXPECT_EQ (widget->flipXModeButton.getToggleState(), s.mode == SeqEditMode::FlipX);
    }
}

TEST_F (SequencerWidgetTest, ShapesLightPaintAndOnlyThePaintPatternShowsTheStrip)
{
    struct Case
    {
        juce::TextButton SequencerWidget::*button;
        CellShape shape;
    };
    const Case cases[] = {
        { &SequencerWidget::paintPatternShapeButton, CellShape::PaintPattern },
        { &SequencerWidget::emptyShapeButton, CellShape::Empty },
        { &SequencerWidget::startPointShapeButton, CellShape::StartPoint },
        { &SequencerWidget::endPointShapeButton, CellShape::EndPoint },
        { &SequencerWidget::flatShapeButton, CellShape::Flat },
    };

    for (const auto& c : cases)
    {
        // Skew is chosen first each round, so the shape click must switch another tool back to
        // EditMax.
        click (widget->skewModeButton);
        // Counts from here, after the skew click, so only the shape click's change is seen;
        // exactly one is allowed.
        ChangeCounter changes (processor);
        click (widget.get()->*c.button);
        pumpMessages (10);

        EXPECT_EQ (seq().selectedShape, c.shape);
        EXPECT_EQ (seq().editMode, SeqEditMode::EditMax);
        EXPECT_TRUE (widget->paintModeButton.getToggleState());
        EXPECT_FALSE (widget->skewModeButton.getToggleState());
        // Only the PaintPattern shape opens the paint strip; every other shape must close it
        // again.
        EXPECT_EQ (processor.windowState.showsPaintWidget(), c.shape == CellShape::PaintPattern);
        EXPECT_EQ (changes.count, 1);
    }
}

TEST_F (SequencerWidgetTest, DieDotsAndClearTakeTheToolsColour)
{
    struct Case
    {
        SeqEditMode mode;
        juce::Colour colour;
    };
    const Case cases[] = {
        { SeqEditMode::EditAuto, white },
        { SeqEditMode::EditMax, white },
        { SeqEditMode::Tension, juce::Colour (0xffff8050) },
        { SeqEditMode::TensionAtk, juce::Colour (0xffffee50) },
        { SeqEditMode::FlipX, juce::Colour (0xff00ffff) },
        { SeqEditMode::Skew, juce::Colour (0xffffb950) },
    };

    for (const auto& c : cases)
    {
        // Sets the mode directly, then updateButtonsState recolours the buttons without a click.
        seq().editMode = c.mode;
        widget->updateButtonsState();

        // The die is randomButton at (155, 35, 25, 25), so y 47 is its middle row and x 167 its
        // centre pip. The three dots are in randomMenuButton from x 180, so 192 hits the middle
        // dot and y 44 the gap above it.
        EXPECT_EQ (pixel (159, 47), c.colour) << "die body";
        EXPECT_EQ (pixel (167, 47), juce::Colour (0xff181818)) << "middle pip";
        EXPECT_EQ (pixel (192, 47), c.colour) << "middle dot";
        EXPECT_EQ (pixel (192, 44), juce::Colours::transparentBlack) << "between the dots";
        // The clear button is filled and labelled in the tool's colour, with dark text when on.
        EXPECT_EQ (widget->clearButton.findColour (juce::TextButton::buttonColourId), c.colour);
        EXPECT_EQ (widget->clearButton.findColour (juce::TextButton::textColourOffId), c.colour);
        EXPECT_EQ (widget->clearButton.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff181818));
    }
}

TEST_F (SequencerWidgetTest, ShapeIconsAndLinkAreDrawnAsTheStateSays)
{
    // The link is cleared first so the unlinked snapshot shows the bare icon. Both snapshots are
    // also written as PNGs for inspection.
    processor.options.linkSeqToGrid = 0;
    widget->repaint();
    auto unlinked = snapshotOf (*widget);
    writePng (unlinked, juce::File ("/tmp/seqwidget-unlinked.png"));

    // Probes fall in the row of 25-pixel shape slots from Empty at 155 to PaintPattern at 255. The
    // link button is at 385, so +12 hits its centre and +2 its corner.
    EXPECT_EQ (unlinked.getPixelAt (190, 12), globals::COLOR_ACTIVE) << "Flat, the selected shape";
    EXPECT_EQ (unlinked.getPixelAt (215, 12), shapeOff) << "StartPoint line";
    EXPECT_EQ (unlinked.getPixelAt (208, 12), shapeOff) << "StartPoint dot";
    EXPECT_EQ (unlinked.getPixelAt (247, 12), shapeOff) << "EndPoint dot";
    EXPECT_EQ (unlinked.getPixelAt (167, 12), shapeOff) << "the cross's centre";
    EXPECT_EQ (unlinked.getPixelAt (385 + 12, 12), globals::COLOR_ACTIVE) << "link drawn in green";
    EXPECT_EQ (unlinked.getPixelAt (385 + 2, 2), juce::Colours::transparentBlack) << "on the background";

    // Selecting PaintPattern unlights Flat, and the link click turns the link from 0 to on.
    click (widget->paintPatternShapeButton);
    click (widget->linkButton);
    auto linked = snapshotOf (*widget);
    writePng (linked, juce::File ("/tmp/seqwidget-linked.png"));

    EXPECT_EQ (linked.getPixelAt (190, 12), shapeOff);
    EXPECT_EQ (linked.getPixelAt (267, 19), globals::COLOR_ACTIVE) << "roller handle";
    EXPECT_EQ (linked.getPixelAt (385 + 2, 2), globals::COLOR_ACTIVE) << "link filled";
    EXPECT_EQ (linked.getPixelAt (385 + 12, 12), globals::COLOR_BG) << "link icon on the fill";
}

TEST_F (SequencerWidgetTest, ChildPositionsFollowTheWidth)
{
    struct Case
    {
        int width;
        juce::Component* child;
        juce::Rectangle<int> bounds;
    };
    auto& w = *widget;
    // Going from 610 to 1890 wide moves the right-hand controls by 1280 (550 to 1830, 385 to
    // 1665), while the tool buttons on the left stay put.
    const Case cases[] = {
        { 610, &w.resetButton, { 550, 0, 60, 25 } },        { 610, &w.applyButton, { 480, 0, 60, 25 } },
        { 610, &w.linkButton, { 385, 0, 25, 25 } },         { 610, &w.clearButton, { 550, 35, 60, 25 } },
        { 610, &w.flipXModeButton, { 0, 0, 60, 25 } },      { 610, &w.paintModeButton, { 70, 0, 60, 25 } },
        { 610, &w.skewModeButton, { 0, 35, 60, 25 } },      { 610, &w.tensionModeButton, { 70, 35, 60, 25 } },
        { 610, &w.emptyShapeButton, { 155, 0, 25, 25 } },   { 610, &w.paintPatternShapeButton, { 255, 0, 25, 25 } },
        { 610, &w.randomButton, { 155, 35, 25, 25 } },      { 610, &w.randomMenuButton, { 180, 35, 25, 25 } },
        { 610, &w.randomRangeSlider, { 205, 35, 75, 25 } }, { 1890, &w.resetButton, { 1830, 0, 60, 25 } },
        { 1890, &w.linkButton, { 1665, 0, 25, 25 } },       { 1890, &w.clearButton, { 1830, 35, 60, 25 } },
    };

    for (const auto& c : cases)
    {
        widget->setSize (c.width, 60);
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.width;
    }

    widget->setSize (610, 60);
    // The step selector sits in the gap between the link button (ending at 410) and Apply (at
    // 480).
    EXPECT_EQ (widget->stepSelector->getBounds(), juce::Rectangle<int> (420, 0, 50, 25));
    EXPECT_EQ (widget->stepSelector->getTooltip(), "Shift + Wheel on view to change step size");
}

TEST_F (SequencerWidgetTest, RandomAllIsUndoneInOneStep)
{
    paintCells (twoCells);
    // A fixed seed makes the random result repeatable. Result 0 is a dismissed menu and must
    // record nothing.
    std::srand (7);
    widget->onRandomMenuResult (0);
    EXPECT_FALSE (seq().history.canUndo()) << "a dismissed menu does nothing";

    // Item 1 randomises every cell and must go into history as a single step.
    widget->onRandomMenuResult (1);
    EXPECT_FALSE (sameCells (seq().cells, twoCells));
    EXPECT_EQ (seq().history.undoSteps(), 1u);

    seq().undo();
    EXPECT_TRUE (sameCells (seq().cells, twoCells));
}

TEST_F (SequencerWidgetTest, TheDieRandomisesTheToolsValueWithinTheRangeInOneStep)
{
    paintCells (twoCells);
    // Synchronous notification updates randomMin and randomMax before the check.
    widget->randomRangeSlider.setMinAndMaxValues (0.2, 0.6, juce::sendNotificationSync);
    EXPECT_EQ (widget->randomMin, 0.2);
    EXPECT_EQ (widget->randomMax, 0.6);

    click (widget->tensionModeButton);
    click (widget->randomButton);

    // In Tension mode the die writes the same value to attack and release of every cell.
    for (const auto& c : seq().cells)
    {
        EXPECT_GE (c.tensionAtk, -0.2 - 1e-12); // -(2o - 1) for o in 0.2..0.6
        EXPECT_LE (c.tensionAtk, 0.6 + 1e-12);
        EXPECT_EQ (c.tensionAtk, c.tensionRel);
    }
    EXPECT_EQ (seq().history.undoSteps(), 1u);

    // Clear resets cell 1's tension, which was 0.3, to 0, as its own second undo step.
    click (widget->clearButton);
    EXPECT_EQ (seq().cells[1].tensionAtk, 0.0);
    EXPECT_EQ (seq().history.undoSteps(), 2u);
}

TEST_F (SequencerWidgetTest, ResetEmptiesThePatternAndSelectsPaint)
{
    paintCells (twoCells);
    // Skew is chosen first so the test proves reset also returns to the paint tool.
    click (widget->skewModeButton);
    click (widget->resetButton);

    EXPECT_TRUE (seq().cells.empty());
    EXPECT_TRUE (processor.patterns.pattern->getPoints().empty());
    EXPECT_EQ (seq().editMode, SeqEditMode::EditMax);
    EXPECT_TRUE (widget->paintModeButton.getToggleState());

    // One undo must bring back both cells.
    seq().undo();
    EXPECT_TRUE (sameCells (seq().cells, twoCells));
}

TEST_F (SequencerWidgetTest, ApplyKeepsTheBuiltPointsAndOneUndoGivesTheOwnOnesBack)
{
    paintCells (twoCells);
    // Captured after paintCells, so these are the points built from the cells, which Apply must
    // keep.
    const auto built = processor.patterns.pattern->getPoints();

    click (widget->applyButton);
    pumpMessages (10);
    EXPECT_EQ (processor.windowState.mode(), UIMode::Normal);
    EXPECT_FALSE (seq().isOpen);
    EXPECT_TRUE (samePoints (processor.patterns.pattern->getPoints(), built));

    // A single pattern undo must give back the points from before the sequencer opened.
    processor.patterns.pattern->undo();
    EXPECT_TRUE (samePoints (processor.patterns.pattern->getPoints(), ownPoints));
}

// A pattern switch has closed the sequencer before the click: the pattern it
// left got its own points back, and the new one must not get them as an undo step.
TEST_F (SequencerWidgetTest, ApplyAfterTheSequencerClosedRecordsNothing)
{
    paintCells (twoCells);
    // Closing the sequencer and pointing both pattern references at pattern 1 stands for a pattern
    // switch.
    seq().close();
    processor.patterns.pattern = processor.patterns[1];
    processor.patterns.viewPattern = processor.patterns[1];
    const auto otherPoints = processor.patterns[1]->getPoints();

    click (widget->applyButton);
    pumpMessages (10);

    // If Apply had recorded a step, this undo would change pattern 1's points. Pattern 0 must
    // still hold its own points.
    processor.patterns[1]->undo();
    EXPECT_TRUE (samePoints (processor.patterns[1]->getPoints(), otherPoints));
    EXPECT_TRUE (samePoints (processor.patterns[0]->getPoints(), ownPoints));
}

TEST_F (SequencerWidgetTest, TurningTheLinkOnCopiesTheGridIntoTheStepSize)
{
    processor.options.linkSeqToGrid = 0;
    // Grid 3 and step 1 differ, so a copy is visible.
    setRawParameter (processor, ParamId::grid, 3.0f);
    setRawParameter (processor, ParamId::seqstep, 1.0f);

    click (widget->linkButton);
    EXPECT_EQ (processor.options.linkSeqToGrid, 1);
    // The flag flips at once, but the step size is copied only once messages are pumped.
    pumpMessages (10);
    EXPECT_EQ (processor.getParam (ParamId::seqstep), 3.0f);

    // The step is set back to 1 so the test can see that turning the link off copies nothing.
    setRawParameter (processor, ParamId::seqstep, 1.0f);
    click (widget->linkButton);
    pumpMessages (10);
    EXPECT_EQ (processor.options.linkSeqToGrid, 0);
    EXPECT_EQ (processor.getParam (ParamId::seqstep), 1.0f) << "turning it off only clears the flag";
}

TEST_F (SequencerWidgetTest, PostedLinkCopyDoesNothingOnceTheWidgetIsGone)
{
    processor.options.linkSeqToGrid = 0;
    setRawParameter (processor, ParamId::grid, 3.0f);
    setRawParameter (processor, ParamId::seqstep, 1.0f);

    click (widget->linkButton);
    // The widget is destroyed before the posted copy runs, so the step must stay at 1.
    widget.reset();
    pumpMessages (10);
    EXPECT_EQ (processor.getParam (ParamId::seqstep), 1.0f);
}

// The function the menu calls when it closes holds the widget safely.
TEST_F (SequencerWidgetTest, RandomMenuCallbackActsOnlyWhileTheWidgetExists)
{
    paintCells (twoCells);
    // The returned callable acts like the menu closing on item 1, adding one undo step.
    auto closed = widget->randomMenuCallback();
    closed (1);
    EXPECT_EQ (seq().history.undoSteps(), 1u);

    auto closedLater = widget->randomMenuCallback();
    widget.reset();
    // Called after the widget is gone, it must add no second step.
    closedLater (1);
    EXPECT_EQ (seq().history.undoSteps(), 1u);
}
} // namespace

// The link icon is drawn again when the link to the grid changes, whoever
// changed it: the view's Shift + wheel in the Seq mode, or any other writer.
// Seen from the paints that cover the icon, in a window on the display.
TEST (SequencerWidgetLink, IconIsDrawnAgainWhenTheLinkChanges)
{
    // Must hold before a real window goes on the display.
    ASSERT_TRUE (keepXErrorsNonFatal());

    // Records the link flag each time a paint's clip covers the link button, so each repaint of
    // the icon is seen with the value it drew.
    struct Watched : SequencerWidget
    {
        using SequencerWidget::SequencerWidget;

        void paint (juce::Graphics& g) override
        {
            SequencerWidget::paint (g);
            if (g.clipRegionIntersects (linkButton.getBounds()))
                iconPaints.push_back (processorLink());
        }

        std::function<int()> processorLink;
        std::vector<int> iconPaints;
    };

    struct Case
    {
        const char* name;
        std::function<void (KOLVEXAudioProcessor&, View&)> unlink;
    };
    // the view takes input once its timer has seen the shown pattern
    const auto shiftWheel = [] (KOLVEXAudioProcessor& p, View& view)
    {
        // Up to 50 wheel turns, each followed by a 20 ms pump, stopping as soon as the link is
        // cleared.
        for (int tries = 0; tries < 50 && p.options.linkSeqToGrid != 0; ++tries)
        {
            Mouse (view).wheel (300, 200, -1.0f, juce::ModifierKeys::shiftModifier);
            pumpMessages (20);
        }
    };
    const Case cases[] { { "Shift + wheel on the view", shiftWheel },
                         { "another writer", [] (KOLVEXAudioProcessor& p, View&) { p.options.linkSeqToGrid = 0; } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh processor per case; Seq mode is confirmed before anything is built.
        KOLVEXAudioProcessor processor;
        processor.setUIMode (UIMode::Seq);
        pumpMessages (50);
        ASSERT_EQ (processor.windowState.mode(), UIMode::Seq);
        CustomLookAndFeel look;
        juce::Component window;
        window.setLookAndFeel (&look);
        window.setBounds (100, 100, 640, 640);

        Watched widget (processor);
        // Reads the atomic flag at paint time, not when the lambda is made.
        widget.processorLink = [&processor] { return processor.options.linkSeqToGrid.load(); };
        View view (processor);
        window.addAndMakeVisible (widget);
        widget.setBounds (15, 245, 610, 60);
        window.addAndMakeVisible (view);
        view.setBounds (0, 305, 640, 335);
        // A desktop peer makes paints arrive through the real message loop, not through snapshots.
        window.addToDesktop (0);
        window.setVisible (true);
        // A window's first paint, and a repaint, come when the X server and the
        // message loop get to them: a slow build needs more than a few frames.
        const auto pumpUntil = [] (std::function<bool()> done)
        {
            // Waits up to 3000 ms in 20 ms pumps, returning as soon as done() holds.
            for (int waited = 0; waited < 3000 && ! done(); waited += 20)
                pumpMessages (20);
        };
        pumpUntil ([&] { return ! widget.iconPaints.empty(); });
        // The processor starts linked, and the first paint covering the icon must have happened.
        ASSERT_EQ (processor.options.linkSeqToGrid.load(), 1);
        ASSERT_FALSE (widget.iconPaints.empty()) << "the first paint";

        // Clearing the record means only paints after unlinking count, and the last one must have
        // seen 0.
        widget.iconPaints.clear();
        c.unlink (processor, view);
        ASSERT_EQ (processor.options.linkSeqToGrid.load(), 0);
        pumpUntil ([&] { return ! widget.iconPaints.empty() && widget.iconPaints.back() == 0; });
        ASSERT_FALSE (widget.iconPaints.empty());
        EXPECT_EQ (widget.iconPaints.back(), 0);

        // Detaches the children and the look-and-feel from the window before the locals are
        // destroyed in reverse order.
        window.removeAllChildren();
        window.setLookAndFeel (nullptr);
    }
}
