/*
 * Tests GridSelector, whose bool argument picks which parameter it shows and sets: grid for false,
 * seqstep for true. The tests cover its drawn text, its popup menu's items, how a menu result
 * reaches the parameter through the message queue, and the link. While options.linkSeqToGrid is on
 * and a selector exists, the link copies either parameter's change to the other. Each test gets a
 * fresh processor from the fixture; values are set as choice indices with setRawParameter and read
 * back with raw.
 */
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "GridSelector.h"
#include "UiTestSupport.h"
#include "globals.h"

namespace
{
struct GridSelectorTest : testing::Test
{
    // Runs any messages the test's selectors posted before the fixture's processor is destroyed.
    void TearDown() override { pumpMessages (10); }

    // Reads the raw choice index, such as 2 or 8 below, not a normalised 0..1 value.
    float raw (const char* id) { return processor.getParam (id); }
    juce::AudioProcessorParameter& param (const char* id) { return *processor.params.getParameter (id); }

    KOLVEXAudioProcessor processor;
};
}

// Grid index 2 draws "Grid 16" and seqstep index 8 draws "Step 48", which are the menu ids 3 and 9
// minus one.
TEST_F (GridSelectorTest, WritesTheSizeOfItsOwnParameter)
{
    GridSelector grid (processor, false), step (processor, true);
    grid.setBounds (0, 0, 80, 20);
    step.setBounds (0, 0, 80, 20);
    // The link is off so that setting one parameter does not copy to the other.
    processor.options.linkSeqToGrid = 0;
    setRawParameter (processor, ParamId::grid, 2);
    setRawParameter (processor, ParamId::seqstep, 8);

    // Builds the expected picture: a background fill, then 16-point text in the active colour,
    // centred left in 80 x 20; samePixels demands exactly this drawing.
    auto written = [] (const char* text)
    {
        return drawnImage (80, 20,
                           [&] (juce::Graphics& g)
                           {
                               g.fillAll (globals::COLOR_BG);
                               g.setFont (juce::Font (16.0f));
                               g.setColour (globals::COLOR_ACTIVE);
                               g.drawFittedText (text, 0, 0, 80, 20, juce::Justification::centredLeft, 1);
                           });
    };

    EXPECT_TRUE (samePixels (snapshotOf (grid), written ("Grid 16")));
    EXPECT_TRUE (samePixels (snapshotOf (step), written ("Step 48")));
    writeEnlargedPng (step, "grid-selector-step");
}

TEST_F (GridSelectorTest, MenuOffersTheNineSizesUnderTwoHeaders)
{
    struct Row
    {
        bool header;
        const char* text;
        int id;
    };
    // Item ids run 1 to 9 and equal the choice index plus one; 0 is the id menuResult treats as a
    // dismissal below.
    const std::vector<Row> expected {
        { true, "Straight", 0 }, { false, "4", 1 },  { false, "8", 2 },      { false, "16", 3 },
        { false, "32", 4 },      { false, "64", 5 }, { true, "Triplet", 0 }, { false, "6", 6 },
        { false, "12", 7 },      { false, "24", 8 }, { false, "48", 9 },
    };

    const auto menu = GridSelector::createMenu();
    juce::PopupMenu::MenuItemIterator items (menu);

    for (const auto& row : expected)
    {
        // The ASSERT stops at the first missing item, so getItem is never read past the end.
        ASSERT_TRUE (items.next());
        const auto& item = items.getItem();
        EXPECT_EQ (item.isSectionHeader, row.header) << row.text;
        EXPECT_EQ (item.text, juce::String (row.text));
        if (! row.header)
        {
            EXPECT_EQ (item.itemID, row.id) << row.text;
            EXPECT_TRUE (item.isEnabled);
            EXPECT_FALSE (item.isTicked);
        }
    }

    // Nothing may follow the eleven expected rows.
    EXPECT_FALSE (items.next());
}

// A choice is posted and set without a change gesture; dismissing does
// nothing; a choice whose selector has gone by the time it runs does nothing.
TEST_F (GridSelectorTest, MenuResultSetsTheOwnParameter)
{
    processor.options.linkSeqToGrid = 0;
    auto selector = std::make_unique<GridSelector> (processor, true);
    ParameterWatch watch (param (ParamId::seqstep));

    // Id 9 picks "48", index 8. The change is only posted, so seqstep still reads index 2 until
    // the queue runs.
    selector->menuResult (9);
    EXPECT_EQ (raw (ParamId::seqstep), 2.0f) << "posted, not yet run";
    pumpMessages();
    EXPECT_EQ (raw (ParamId::seqstep), 8.0f);
    EXPECT_EQ (watch.begins, 0);

    // Id 0 is a dismissal and leaves index 8 in place.
    selector->menuResult (0);
    pumpMessages();
    EXPECT_EQ (raw (ParamId::seqstep), 8.0f);

    // A choice is posted and its selector destroyed before the queue runs, so neither seqstep nor
    // grid changes.
    selector->menuResult (1);
    selector.reset();
    pumpMessages();
    EXPECT_EQ (raw (ParamId::seqstep), 8.0f);
    EXPECT_EQ (raw (ParamId::grid), 2.0f);
}

// With the link on, either parameter's change moves the other once, and the
// exchange stops there; a burst of changes ends on the last.
TEST_F (GridSelectorTest, LinkCopiesOnceEitherWay)
{
    GridSelector grid (processor, false), step (processor, true);
    ParameterWatch gridWatch (param (ParamId::grid)), stepWatch (param (ParamId::seqstep));

    struct Change
    {
        const char* id;
        float index;
        const char* other;
    } changes[] = {
        { ParamId::grid, 7, ParamId::seqstep },
        { ParamId::seqstep, 0, ParamId::grid },
        { ParamId::grid, 4, ParamId::seqstep },
    };

    for (const auto& change : changes)
    {
        // Both counts are reset for each change. Each parameter must then change exactly once: the
        // set one from setRawParameter, the other from the copy, with no copy sent back.
        gridWatch.changes = stepWatch.changes = 0;
        setRawParameter (processor, change.id, change.index);
        pumpMessages (50);
        EXPECT_EQ (raw (ParamId::grid), change.index) << change.id;
        EXPECT_EQ (raw (ParamId::seqstep), change.index) << change.id;
        EXPECT_EQ (gridWatch.changes, 1) << change.id;
        EXPECT_EQ (stepWatch.changes, 1) << change.id;
        EXPECT_EQ (gridWatch.begins + stepWatch.begins, 0) << "copies carry no gesture";
    }

    // Three sets before the queue runs; whatever copies get posted, both parameters end on the
    // last value, 6.
    setRawParameter (processor, ParamId::grid, 1);
    setRawParameter (processor, ParamId::grid, 3);
    setRawParameter (processor, ParamId::grid, 6);
    pumpMessages (50);
    EXPECT_EQ (raw (ParamId::grid), 6.0f);
    EXPECT_EQ (raw (ParamId::seqstep), 6.0f);

    // Id 9 on the grid selector sets grid to index 8, and the link copies it to seqstep.
    grid.menuResult (9);
    pumpMessages (50);
    EXPECT_EQ (raw (ParamId::seqstep), 8.0f) << "a menu choice is copied too";
}

TEST_F (GridSelectorTest, WithoutTheLinkOrTheSelectorsTheParametersStayApart)
{
    {
        GridSelector grid (processor, false), step (processor, true);
        // The link is turned off after the selectors exist, and the parameters stay apart at 7 and
        // 0.
        processor.options.linkSeqToGrid = 0;
        setRawParameter (processor, ParamId::grid, 7);
        setRawParameter (processor, ParamId::seqstep, 0);
        pumpMessages (50);
        EXPECT_EQ (raw (ParamId::grid), 7.0f);
        EXPECT_EQ (raw (ParamId::seqstep), 0.0f);
    }

    // Link on with no selector alive: grid moves to 5 while seqstep stays at 0.
    processor.options.linkSeqToGrid = 1;
    setRawParameter (processor, ParamId::grid, 5);
    pumpMessages (50);
    EXPECT_EQ (raw (ParamId::seqstep), 0.0f) << "no window, no link";

    {
        GridSelector grid (processor, false);
        // The selector goes out of scope right after the set, so any copy it posted must not run.
        setRawParameter (processor, ParamId::grid, 3);
    }
    pumpMessages (50);
    EXPECT_EQ (raw (ParamId::seqstep), 0.0f) << "a copy posted by a selector that has gone";
}

// The real menu opens on a press, below the control's left edge, and its
// dismissal changes nothing. The menu is looked at before the message loop
// runs: without a window manager no window of the process has the focus, and
// the menu closes itself on its first timer tick.
TEST_F (GridSelectorTest, PressOpensTheMenuBelowTheControl)
{
    // If X errors cannot be made non-fatal, the test stops before it touches the display.
    ASSERT_TRUE (keepXErrorsNonFatal());
    GridSelector grid (processor, false);
    // The control's bottom edge is at y 300 + 20 = 320, the lowest top the menu may have.
    grid.setBounds (200, 300, 80, 20);
    grid.addToDesktop (0);
    grid.setVisible (true);

    Mouse (grid).down (10, 10);

    juce::Component* menuWindow = nullptr;
    // The menu is the desktop component that is not the selector; if there are several, the last
    // one found is used.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &grid)
            menuWindow = c;

    ASSERT_NE (menuWindow, nullptr);
    const auto menuArea = menuWindow->getScreenBounds();
    writePng (menuWindow->createComponentSnapshot (menuWindow->getLocalBounds()), juce::File ("/tmp/widgets-png/grid-menu.png"));
    EXPECT_GE (menuArea.getY(), 320);
    EXPECT_NEAR (menuArea.getX(), 200, 8);

    // Returns true only if a menu was open to dismiss.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessages (50);
    // Grid keeps the index 2 it had, so the dismissal set nothing.
    EXPECT_EQ (raw (ParamId::grid), 2.0f);
}
