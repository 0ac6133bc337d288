/*
 * Drives a View through a ViewRig with mouse events, key presses and direct menu-handler calls. It
 * then reads the pattern's points, the undo step count, parameters and the View's selection. Most
 * tests loop over a table of cases, each with a fresh rig, so no selection or undo history carries
 * between cases. Pixel positions follow a 400 px plot offset 15 px right and 25 px down, with y
 * growing downward: point (0.5, 0.5) is at (215, 225) and (0.75, 0.25) at (315, 125). Several
 * tests check that each edit adds exactly one undo step, and that stale or ignored input changes
 * nothing.
 */
#include "ViewRig.h"

#include <cmath>

namespace
{
using P = ViewRig::P;

// A bare Shift with no button, used for the wheel cases. Press cases use shiftLeft instead.
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

// Reduces the points to (x, y) pairs in pattern order, so comparisons ignore ids, types and
// tensions.
std::vector<std::pair<double, double>> positions (Pattern& pattern)
{
    std::vector<std::pair<double, double>> result;

    for (const auto& p : pattern.getPoints())
        result.emplace_back (p.x, p.y);

    return result;
}

bool anyMenuOpen()
{
    // Closes every open menu and reports whether one was open. Each call both checks for a menu
    // and clears it for the next case.
    return juce::PopupMenu::dismissAllActiveMenus();
}
} // namespace

// Point drags: from a press on the middle point of three to a release, with
// "snap" and Shift; the point stays 1e-8 inside its neighbours and keeps its place.
TEST (ViewEditing, PointDragsStayInsideTheirNeighboursAndSnapByShift)
{
    struct Case
    {
        const char* name;
        bool snap;
        juce::ModifierKeys mods;
        float toX, toY; // release, in pixels
        double x, y;    // where the middle point ends
    };

    // Grid 16 gives 25 px cells. For a release at (190, 112) the plot offset is (175, 87) px. That
    // snaps to 7 cells and 3 cells, 0.4375 and 0.1875, and drags freely to 175/400 and 87/400.
    // Shift inverts whatever "snap" holds.
    const double cell = 400.0 / 16.0; // grid 16
    const Case cases[] {
        { "past the right neighbour", false, juce::ModifierKeys::leftButtonModifier, 380, 100, 0.75 - 1e-8, 0.1875 },
        { "past the left neighbour", false, juce::ModifierKeys::leftButtonModifier, 20, 300, 0.25 + 1e-8, 0.6875 },
        { "outside the window is clamped", false, juce::ModifierKeys::leftButtonModifier, 200, 500, 0.4625, 1.0 },
        { "snap on snaps", true, juce::ModifierKeys::leftButtonModifier, 190, 112, 7 * cell / 400, 3 * cell / 400 },
        { "snap on with Shift drags freely", true, shiftLeft, 190, 112, 175.0 / 400, 87.0 / 400 },
        { "snap off with Shift snaps", false, shiftLeft, 190, 112, 7 * cell / 400, 3 * cell / 400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ViewRig rig;
        // Sets "snap" before the points, so the drag reads it from its first move.
        setRawParameter (rig.processor, ParamId::snap, c.snap ? 1.0f : 0.0f);
        rig.setPoints ({ { 0.25, 0.5 }, { 0.5, 0.5 }, { 0.75, 0.5 } });
        // Keeps the ids so the test can check the moved point is the same one, not a removed and
        // reinserted copy.
        const auto ids = rig.pattern().getPoints();

        rig.mouse.down (rig.px (0.5), rig.py (0.5), c.mods);
        // The press at (0.5, 0.5) must select index 1, the middle point.
        EXPECT_EQ (rig.view->pointTool.selectedPoint, 1);
        rig.mouse.drag (c.toX, c.toY);
        rig.mouse.up (c.toX, c.toY);

        const auto points = rig.pattern().getPoints();
        ASSERT_EQ (points.size(), 3u);
        EXPECT_EQ (points[1].id, ids[1].id);
        EXPECT_NEAR (points[1].x, c.x, 1e-12);
        EXPECT_NEAR (points[1].y, c.y, 1e-12);
        // The whole press-drag-release is one undo step, and the release clears the selected
        // point.
        EXPECT_EQ (rig.undoSteps(), 1u);
        EXPECT_EQ (rig.view->pointTool.selectedPoint, -1);
    }
}

// Tension drags: moving down bends a segment that falls on screen (its right
// end lower) further, and a rising or flat one the other way.
TEST (ViewEditing, TensionDragDirectionFollowsTheSlope)
{
    struct Case
    {
        const char* name;
        double y1, y2, tension;
        float dy;
        double expected;
    };

    // The tension changes by 1 per 500 px. Falling down 100 px goes 0 to 0.2. Rising up 50 px goes
    // 0.1 to 0.2, because rising flips the sign. For the clamped case, 0.5 plus 400/500 would be
    // 1.3, which clamps to 1.
    const Case cases[] {
        { "falling, down", 0.2, 0.8, 0.0, 100, 0.2 }, { "falling, up", 0.2, 0.8, 0.0, -100, -0.2 },
        { "rising, down", 0.8, 0.2, 0.0, 100, -0.2 }, { "rising, up", 0.8, 0.2, 0.1, -50, 0.2 },
        { "clamped at 1", 0.2, 0.8, 0.5, 400, 1.0 },  { "clamped at -1", 0.8, 0.2, -0.5, 400, -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ViewRig rig;
        rig.setPoints ({ { 0.2, c.y1, Curve, c.tension }, { 0.8, c.y2 } });
        // segment 1 runs from point 0 to point 1; a Curve handle sits on the curve
        const double my = rig.pattern().get_y_at (0.5);

        // The press lands on the curve at x 0.5, away from both points, so it picks the segment
        // handle.
        rig.mouse.down (rig.px (0.5), rig.py (my));
        ASSERT_EQ (rig.view->pointTool.selectedPoint, -1);
        ASSERT_EQ (rig.view->pointTool.selectedMidpoint, 1);
        rig.mouse.drag (rig.px (0.5), rig.py (my) + c.dy);
        // Read during the drag, before release, so the tension must update on each move.
        EXPECT_NEAR (rig.pattern().getPoints()[0].tension, c.expected, 1e-6);
        rig.mouse.up (rig.px (0.5), rig.py (my) + c.dy);
        EXPECT_EQ (rig.undoSteps(), 1u);
    }
}

// After a tension drag the pointer lands on the curve at the press x, through
// the screen transform of the View, also when a parent scales it. (The target
// is checked, not the shared pointer, which parallel test runs move too.)
TEST (ViewEditing, PointerReturnsToTheCurveAtAnyScale)
{
    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        ViewRig rig;
        juce::Component window;
        // The window sits at (100, 50), so screen positions carry that offset on top of the View's
        // scale.
        window.setBounds (100, 50, 900, 900);
        window.addAndMakeVisible (*rig.view);
        rig.view->setTransform (juce::AffineTransform::scale (scale));
        rig.setPoints ({ { 0.2, 0.2 }, { 0.8, 0.8 } });

        const float x = rig.px (0.5), y = rig.py (0.5);
        rig.mouse.down (x, y);
        ASSERT_EQ (rig.view->pointTool.selectedMidpoint, 1);
        rig.mouse.drag (x, y + 50);
        rig.mouse.up (x, y + 50);

        // The curve's pixel row in the View's own coordinates: the pattern y times 400 plus the 25
        // px top margin.
        const int curveY = (int) (rig.pattern().get_y_at (0.5) * 400 + 25);
        const auto target = rig.view->pointTool.curvePointOnScreen ((int) x);
        // Screen x is the window x plus the scaled local x. At scale 1.5 and local x 215 that is
        // 100 + 322.5 = 422.5.
        EXPECT_NEAR (target.x, 100 + scale * x, 1);
        EXPECT_NEAR (target.y, 50 + scale * curveY, 1);
    }
}

// Double clicks and Alt-clicks: each edit is exactly one undo step.
TEST (ViewEditing, DoubleClicksDeleteResetOrInsertAndAltClickInserts)
{
    struct Case
    {
        const char* name;
        std::vector<P> before;
        float x, y;
        bool doubleClick;
        juce::ModifierKeys mods;
        std::vector<std::pair<double, double>> after;
        size_t undoSteps;
    };

    const auto left = juce::ModifierKeys::leftButtonModifier;
    // (115, 225) hits the point at (0.25, 0.5). (315, 125) is empty space and inserts (0.75,
    // 0.25). x 5 lies left of the plot, which starts at 15.
    const Case cases[] {
        { "double click deletes a point", { { 0.25, 0.5 }, { 0.75, 0.5 } }, 115, 225, true, left, { { 0.75, 0.5 } }, 1 },
        { "double click deletes the last point", { { 0.5, 0.5 } }, 215, 225, true, left, {}, 1 },
        { "double click on empty space inserts", { { 0.25, 0.5 } }, 315, 125, true, left, { { 0.25, 0.5 }, { 0.75, 0.25 } }, 1 },
        { "double click outside the window inserts nothing", { { 0.25, 0.5 } }, 5, 125, true, left, { { 0.25, 0.5 } }, 0 },
        { "right double click does nothing", { { 0.25, 0.5 } }, 115, 225, true, rightButton, { { 0.25, 0.5 } }, 0 },
        { "Alt-click inserts", { { 0.25, 0.5 } }, 315, 125, false, altLeft, { { 0.25, 0.5 }, { 0.75, 0.25 } }, 1 },
        { "a click without Alt inserts nothing", { { 0.25, 0.5 } }, 315, 125, false, left, { { 0.25, 0.5 } }, 0 },
        { "Alt-click on a point inserts nothing", { { 0.25, 0.5 } }, 115, 225, false, altLeft, { { 0.25, 0.5 } }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ViewRig rig;
        // Inserted points take this point mode, checked below on the point inserted at x 0.75.
        rig.processor.options.pointMode = Stairs;
        rig.setPoints (c.before);

        if (c.doubleClick)
        {
            rig.mouse.click (c.x, c.y, c.mods); // JUCE's two clicks before the double click
            rig.mouse.click (c.x, c.y, c.mods);
            rig.mouse.doubleClick (c.x, c.y, c.mods);
        }
        else
        {
            rig.mouse.click (c.x, c.y, c.mods);
        }

        // Closes anything a right click may have opened, so the next case starts without a menu.
        anyMenuOpen();
        EXPECT_EQ (positions (rig.pattern()), c.after);
        EXPECT_EQ (rig.undoSteps(), c.undoSteps);

        // Only cases that added a point check its type.
        if (c.after.size() > c.before.size())
        {
            for (const auto& p : rig.pattern().getPoints())
            {
                if (p.x == 0.75)
                {
                    EXPECT_EQ (p.type, Stairs);
                }
            }
        }
    }
}

TEST (ViewEditing, DoubleClickOnATensionHandleResetsItsTension)
{
    ViewRig rig;
    // For this SCurve the handle sits at the segment's middle, (0.5, 0.5), where the double click
    // lands.
    rig.setPoints ({ { 0.2, 0.2, SCurve, 0.6 }, { 0.8, 0.8 } });
    rig.mouse.doubleClick (rig.px (0.5), rig.py (0.5));

    const auto points = rig.pattern().getPoints();
    ASSERT_EQ (points.size(), 2u);
    // The double click resets the tension to exactly 0 in a single undo step.
    EXPECT_EQ (points[0].tension, 0.0);
    EXPECT_EQ (rig.undoSteps(), 1u);
}

// The background menu opens on a right click released within 3 px of the
// press, per axis; the point menu on a right press over a point.
TEST (ViewEditing, RightClickMenusAndTheThreePixelRule)
{
    struct Case
    {
        const char* name;
        float fromX, fromY, toX, toY;
        bool menu;
    };

    // The release may differ from the press by up to 3 px on each axis. (303, 297) still opens the
    // menu, but a 4 px move on either axis does not. (215, 225) is over the point, so the point
    // menu opens instead.
    const Case cases[] {
        { "a still click", 300, 300, 300, 300, true }, { "3 px on both axes", 300, 300, 303, 297, true },
        { "4 px across", 300, 300, 304, 300, false },  { "4 px down", 300, 300, 300, 304, false },
        { "on a point", 215, 225, 215, 225, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ViewRig rig;
        rig.setPoints ({ { 0.5, 0.5 } });
        rig.mouse.down (c.fromX, c.fromY, rightButton);
        rig.mouse.drag (c.toX, c.toY);
        rig.mouse.up (c.toX, c.toY);
        EXPECT_EQ (anyMenuOpen(), c.menu);
        EXPECT_EQ (rig.undoSteps(), 0u);
        // Lets each dismissed menu finish closing before the next case.
        pumpMessages (10);
    }
}

TEST (ViewEditing, PointMenuItemsAndChoices)
{
    ViewRig rig;
    rig.setPoints ({ { 0.25, 0.5, Pulse }, { 0.75, 0.5 } });
    const auto id = rig.pattern().getPoints()[0].id;

    const auto menu = rig.view->pointTool.createPointMenu (0);
    juce::StringArray texts;
    juce::Array<int> ticked;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);

        if (it.getItem().isTicked)
            ticked.add (it.getItem().itemID);
    }

    EXPECT_EQ (texts.joinIntoString (","), "Hold,Curve,S-Curve,Pulse,Wave,Triangle,Stairs,Smooth stairs");
    // Item 4 is Pulse, the current type of point 0 and the only ticked item.
    EXPECT_EQ (ticked, juce::Array<int> { 4 });

    struct Choice
    {
        const char* name;
        int index;
        juce::uint64 id;
        int result;
        int type; // of point 0 afterwards
        size_t undoSteps;
    };

    // The choices run in order on one rig. Every row before Stairs must leave type and undo count
    // untouched, whether the menu was dismissed, the type is the current one, the index is out of
    // range or the id does not match.
    const Choice choices[] {
        { "dismissed", 0, id, 0, Pulse, 0 },
        { "the current type", 0, id, 4, Pulse, 0 },
        { "an index beyond the points", 5, id, 2, Pulse, 0 },
        { "an index now holding another point", 0, id + 1000, 2, Pulse, 0 },
        { "Stairs", 0, id, 7, Stairs, 1 },
    };

    for (const auto& c : choices)
    {
        SCOPED_TRACE (c.name);
        rig.view->pointTool.handlePointMenuResult (c.index, c.id, c.result);
        EXPECT_EQ (rig.pattern().getPoints()[0].type, c.type);
        EXPECT_EQ (rig.undoSteps(), c.undoSteps);
    }

    // Segment 1 starts at point 0, so it follows point 0's new type.
    EXPECT_EQ (rig.pattern().getSegments()[1].type, Stairs);
}

TEST (ViewEditing, BackgroundMenuCopyPasteClear)
{
    ViewRig rig;
    // copy_pattern is a static clipboard shared by every test. It is cleared here and again after
    // use, so no other test finds points in it.
    Pattern::copy_pattern.clear();
    rig.setPoints ({ { 0.25, 0.5 }, { 0.75, 0.25 } });
    const auto original = rig.pattern().getPoints();

    const auto menu = rig.view->createContextMenu();
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? "-" : it.getItem().text + "=" + juce::String (it.getItem().itemID));

    // Without a selection the menu has no Delete item, which has id 4.
    EXPECT_EQ (texts.joinIntoString (","), "Select all=1,Deselect=2,-,Copy=5,Paste=6,Clear=3");

    rig.view->handleContextMenuResult (6); // an empty clipboard pastes nothing
    EXPECT_TRUE (samePoints (rig.pattern().getPoints(), original));
    EXPECT_EQ (rig.undoSteps(), 0u);

    // Copying fills the clipboard without adding an undo step.
    rig.view->handleContextMenuResult (5);
    EXPECT_TRUE (samePoints (Pattern::copy_pattern, original));

    rig.view->handleContextMenuResult (3);
    EXPECT_TRUE (rig.pattern().getPoints().empty());
    EXPECT_EQ (rig.undoSteps(), 1u);

    rig.view->handleContextMenuResult (6);
    EXPECT_TRUE (samePoints (rig.pattern().getPoints(), original));
    EXPECT_EQ (rig.undoSteps(), 2u);
    // The pasted points land exactly where they were, so the curve at 0.75 is exactly 0.25.
    EXPECT_EQ (rig.pattern().get_y_at (0.75), 0.25);

    // Result 0, a dismissed menu, adds no step.
    rig.view->handleContextMenuResult (0);
    EXPECT_EQ (rig.undoSteps(), 2u);
    Pattern::copy_pattern.clear();

    // Select all puts both points in the selection, which brings the single "Delete points" item
    // into the menu.
    rig.view->handleContextMenuResult (1);
    EXPECT_EQ (rig.view->multiselect.selectionPoints.size(), 2u);
    int deleteItems = 0;

    const auto withSelection = rig.view->createContextMenu();

    for (juce::PopupMenu::MenuItemIterator it (withSelection); it.next();)
        deleteItems += it.getItem().itemID == 4 && it.getItem().text == "Delete points" ? 1 : 0;

    EXPECT_EQ (deleteItems, 1);
    rig.view->handleContextMenuResult (2);
    EXPECT_TRUE (rig.view->multiselect.isEmpty());
    rig.view->handleContextMenuResult (4); // the selection emptied while the menu was open
    EXPECT_EQ (rig.pattern().getPoints().size(), 2u);

    rig.view->handleContextMenuResult (1);
    rig.view->handleContextMenuResult (4);
    // With a selection present, Delete removes both points as one step, making 3 in all.
    EXPECT_TRUE (rig.pattern().getPoints().empty());
    EXPECT_EQ (rig.undoSteps(), 3u);
}

TEST (ViewEditing, DeleteKeyNeedsASelectionAndNoModifier)
{
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool selected;
        bool used;
    };

    // Delete acts only with a selection and no modifier. The raw code in the fifth case and a
    // letter key are both left unused.
    const Case cases[] {
        { "Delete with a selection", juce::KeyPress (juce::KeyPress::deleteKey), true, true },
        { "Delete without a selection", juce::KeyPress (juce::KeyPress::deleteKey), false, false },
        { "Shift-Delete", juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0), true, false },
        { "Ctrl-Delete", juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::ctrlModifier, 0), true, false },
        { "the macOS delete code", juce::KeyPress (63272), true, false },
        { "another key", juce::KeyPress ('a'), true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ViewRig rig;
        rig.setPoints ({ { 0.25, 0.5 }, { 0.75, 0.25 } });

        // Fills the selection directly with each point's id and position, bypassing the mouse.
        if (c.selected)
            for (const auto& p : rig.pattern().getPoints())
                rig.view->multiselect.selectionPoints.push_back ({ p.id, p.x, p.y, 0.0, 0.0 });

        // Counts the processor's change notices. The pump below lets a posted one arrive before
        // the count is read.
        ChangeCounter changes (rig.processor);
        EXPECT_EQ (rig.view->keyPressed (c.key), c.used);
        pumpMessages (10);
        EXPECT_EQ (rig.undoSteps(), c.used ? 1u : 0u);
        EXPECT_EQ (changes.count, c.used ? 1 : 0);
        EXPECT_EQ (rig.pattern().getPoints().size(), c.used ? 0u : 2u);
    }
}

// A rubber band from empty space selects from 5 px on either axis (width
// above 4 or height of 5 and more); a smaller one is a click, which clears a
// selection before anything else, even with Alt.
TEST (ViewEditing, RubberBandSizeAndClicksOnASelection)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        float toX, toY;            // from (300, 300)
        std::vector<int> selected; // point indices afterwards, point 0 selected before
    };

    // Every band starts at (300, 300). A 5 px width or height counts as a band, and a band with
    // Shift keeps the selection. 4 by 4 is a click, which clears it. The band to (390, 390)
    // encloses point 1 at (355, 365) and replaces the selection.
    const Case cases[] {
        { "Shift band 5 wide keeps the selection", shiftLeft, 305, 300, { 0 } },
        { "Shift band 5 high keeps the selection", shiftLeft, 300, 305, { 0 } },
        { "Shift band of 4 by 4 is a click", shiftLeft, 304, 304, {} },
        { "a band around point 1 selects it alone", juce::ModifierKeys::leftButtonModifier, 390, 390, { 1 } },
        { "Alt-click clears and inserts nothing", altLeft, 300, 300, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ViewRig rig;
        rig.setPoints ({ { 0.1, 0.1 }, { 0.85, 0.85 } });
        const auto points = rig.pattern().getPoints();
        rig.view->multiselect.selectionPoints.push_back ({ points[0].id, points[0].x, points[0].y, 0.0, 0.0 });
        // Recomputes the selection area after the direct push, so it matches the pushed point.
        rig.view->multiselect.recalcSelectionArea();

        rig.mouse.down (300, 300, c.mods);
        rig.mouse.drag (c.toX, c.toY);
        rig.mouse.up (c.toX, c.toY);

        std::vector<int> selected;

        // Maps each selected id back to the point's index, 0 or 1.
        for (const auto& sel : rig.view->multiselect.selectionPoints)
            selected.push_back (sel.id == points[0].id ? 0 : 1);

        EXPECT_EQ (selected, c.selected);
        EXPECT_EQ (rig.pattern().getPoints().size(), 2u);
        EXPECT_EQ (rig.undoSteps(), 0u);
    }
}

// The timer drops stale selection ids after a replacement of the shown
// pattern and clears the selection on a mode change.
TEST (ViewEditing, TimerRefreshesTheSelection)
{
    ViewRig rig;
    rig.setPoints ({ { 0.1, 0.1 }, { 0.85, 0.85 } });
    // Result 1 is Select all, so both points are selected before the pattern changes.
    rig.view->handleContextMenuResult (1);
    ASSERT_EQ (rig.view->multiselect.selectionPoints.size(), 2u);

    PatternEditing::editWithUndo (
        rig.pattern(), [] (std::vector<PPoint>& points) { points.pop_back(); }, Pattern::Order::keep);
    rig.pattern().undo(); // back to both points with a new version
    rig.pattern().redo(); // one point again
    // The tick drops the removed point's id and keeps the one still present.
    rig.tick();
    EXPECT_EQ (rig.view->multiselect.selectionPoints.size(), 1u);

    // Entering Paint mode makes the next tick clear the selection.
    rig.processor.windowState.enter (UIMode::Paint, false);
    rig.tick();
    EXPECT_TRUE (rig.view->multiselect.isEmpty());
}

// The wheel steps "grid" by one index, never between 4 (grid 64) and 5 (grid 6);
// in the sequencer mode Shift or Alt steps "seqstep" and unlinks it from the grid.
TEST (ViewEditing, WheelStepsTheGridWithinItsTwoRows)
{
    struct Case
    {
        const char* name;
        int mode;
        int start;
        float deltaY;
        juce::ModifierKeys mods;
        int grid, seqstep, link;
    };

    const int normal = (int) UIMode::Normal, seq = (int) UIMode::Seq;
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    // A positive deltaY lowers the index, which is coarser, and the index stays within 0..8. Shift
    // or Alt in Seq mode steps seqstep instead: Shift down goes 2 to 3, Alt up goes 2 to 1. Both
    // set linkSeqToGrid to 0.
    const Case cases[] {
        { "up goes to a coarser grid", normal, 2, 0.5f, {}, 1, 2, 1 },
        { "down goes to a finer grid", normal, 2, -0.5f, {}, 3, 2, 1 },
        { "index 0 stays", normal, 0, 0.5f, {}, 0, 2, 1 },
        { "index 8 stays", normal, 8, -0.5f, {}, 8, 2, 1 },
        { "4 does not go to 5", normal, 4, -0.5f, {}, 4, 2, 1 },
        { "5 does not go to 4", normal, 5, 0.5f, {}, 5, 2, 1 },
        { "5 goes to 6", normal, 5, -0.5f, {}, 6, 2, 1 },
        { "a sideways scroll changes nothing", normal, 2, 0.0f, {}, 2, 2, 1 },
        { "Shift outside the sequencer is the grid", normal, 2, -0.5f, shift, 3, 2, 1 },
        { "sequencer without modifier is the grid", seq, 2, -0.5f, {}, 3, 2, 1 },
        { "sequencer with Shift is the step", seq, 2, -0.5f, shift, 2, 3, 0 },
        { "sequencer with Alt is the step", seq, 2, 0.5f, alt, 2, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ViewRig rig;
        setRawParameter (rig.processor, ParamId::grid, (float) c.start);
        setRawParameter (rig.processor, ParamId::seqstep, 2.0f);
        rig.processor.windowState.enter ((UIMode) c.mode, false);
        rig.tick();

        rig.mouse.wheel (200, 200, c.deltaY, c.mods);
        EXPECT_EQ ((int) rig.processor.getParam (ParamId::grid), c.grid);
        EXPECT_EQ ((int) rig.processor.getParam (ParamId::seqstep), c.seqstep);
        EXPECT_EQ (rig.processor.options.linkSeqToGrid, c.link);
        // Restores Normal mode after each case.
        rig.processor.windowState.enter ((UIMode) normal, false);
    }
}

// Input is ignored while a switch is queued, and from a wholesale replacement
// of the shown pattern (undo, paste, load) to the View's next tick.
TEST (ViewEditing, InputIsIgnoredWhileASwitchIsQueuedAndUntilTheNextTick)
{
    struct Case
    {
        const char* name;
        std::function<void (ViewRig&)> replace;
    };

    const Case cases[] {
        { "a queued switch",
          [] (ViewRig& rig)
          {
              // A queued switch disables the View on the next tick. The other cases replace the
              // pattern without a tick.
              rig.processor.patterns.queuedPattern = 3;
              rig.tick();
          } },
        { "undo",
          [] (ViewRig& rig)
          {
              PatternEditing::addPointWithUndo (rig.pattern(), 0.25);
              rig.pattern().undo();
          } },
        { "paste",
          [] (ViewRig& rig)
          {
              rig.pattern().copy();
              rig.pattern().paste();
          } },
        { "a load", [] (ViewRig& rig) { rig.pattern().loadText ("0.5 0.5 0 1 "); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ViewRig rig;
        rig.setPoints ({ { 0.5, 0.5 } });
        c.replace (rig);
        const auto before = rig.pattern().getPoints();

        // Each of these inputs would edit the pattern or the grid if the View took it.
        rig.mouse.doubleClick (315, 125);
        rig.mouse.click (215, 225);
        rig.mouse.down (215, 225);
        rig.mouse.drag (300, 300);
        rig.mouse.up (300, 300);
        rig.mouse.wheel (200, 200, -0.5f);
        EXPECT_FALSE (rig.view->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));

        EXPECT_TRUE (samePoints (rig.pattern().getPoints(), before));
        // The wheel was ignored, so the grid index stays at 2.
        EXPECT_EQ ((int) rig.processor.getParam (ParamId::grid), 2);

        // Clearing the queue and ticking re-enables the View, and the same double click then
        // inserts one point.
        rig.processor.patterns.queuedPattern = 0;
        rig.tick();
        EXPECT_TRUE (rig.view->isEnabled());
        rig.mouse.doubleClick (315, 125);
        EXPECT_EQ (rig.pattern().getPoints().size(), before.size() + 1);
    }
}

// Indices left over from a longer pattern are not used by painting, drags or menus.
TEST (ViewEditing, StaleIndicesAreNotUsed)
{
    ViewRig rig;
    rig.setPoints ({ { 0.1, 0.5 }, { 0.3, 0.2 }, { 0.6, 0.8 }, { 0.9, 0.1 } });
    // The press selects the last of four points, index 3.
    rig.mouse.down (rig.px (0.9), rig.py (0.1));
    ASSERT_EQ (rig.view->pointTool.selectedPoint, 3);

    // the points shrink in place (a plain edit, no new version) while the drag runs
    rig.pattern().edit ([] (std::vector<PPoint>& points) { points.resize (1); }, Pattern::Order::keep);
    // Hover and midpoint indices left pointing past the single remaining point.
    rig.view->pointTool.hoverPoint = 3;
    rig.view->pointTool.hoverMidpoint = 4;
    rig.view->pointTool.selectedMidpoint = 4;

    // Painting with these stale indices must still produce an image.
    const auto image = snapshotOf (*rig.view);
    EXPECT_TRUE (image.isValid());
    rig.mouse.drag (300, 300);
    rig.mouse.up (300, 300);
    // Asks for index 3 with id 0, which no point now holds, so nothing changes.
    rig.view->pointTool.handlePointMenuResult (3, 0, 2);

    ASSERT_EQ (rig.pattern().getPoints().size(), 1u);
    // The remaining point is untouched by the drag and the menu result.
    EXPECT_EQ (rig.pattern().getPoints()[0].x, 0.1);
}

// Posted jobs and menu handlers hold the View through a safe pointer.
TEST (ViewEditing, PostedWorkAndMenuHandlersOutliveTheView)
{
    ViewRig rig;
    rig.setPoints ({ { 0.5, 0.5 } });
    rig.view->setSize (640, 530);
    pumpMessages (20);
    // A width of 640 gives a display width of 610, the width less 30, once the posted job has run.
    EXPECT_EQ (rig.processor.engine.displayWidth, 610);

    // Both handlers are taken while the View is alive, so they must hold it in a way that survives
    // its destruction.
    auto contextHandler = rig.view->contextMenuHandler();
    auto pointHandler = rig.view->pointTool.pointMenuHandler (0);
    rig.view->setSize (500, 500); // posts a width job
    // Destroys the View before the posted width job runs, so the job must do nothing and the width
    // stays 610.
    rig.view.reset();
    pumpMessages (20);

    // Clear (3) through the old handler leaves the point in place, and result 2 from the point
    // handler leaves its type at Curve.
    contextHandler (3);
    pointHandler (2);
    EXPECT_EQ (rig.processor.engine.displayWidth, 610);
    EXPECT_EQ (rig.pattern().getPoints().size(), 1u);
    EXPECT_EQ (rig.pattern().getPoints()[0].type, Curve);
}
