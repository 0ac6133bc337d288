/*
 * Exercises the settings button's pop-up menu: buildMenu builds it from the processor's current
 * state, and the helpers read its rows, texts and enabled and ticked flags. handleMenuResult then
 * takes a chosen id and changes the processor. Some results apply at once and others are posted,
 * so they appear only after pumpMessages runs the message loop; the fixture's choose helper pumps
 * after each result for that reason. The fixture counts the scale, UI-toggle and about callbacks.
 * The last tests open the real menu on the desktop and check its place, scale and the button's
 * drawing.
 */
#include <gtest/gtest.h>

#include "GridSelector.h"
#include "MouseEvents.h"
#include "PluginProcessor.h"
#include "SequencerWidget.h"
#include "SettingsButton.h"
#include "UiTestSupport.h"
#include "XErrors.h"
#include "model/Presets.h"

// The settings menu as it is built from the processor, and what each chosen
// item id changes. Posted actions arrive when the message loop runs.
namespace
{
// Result of findItem; a default-constructed value (found false, empty text, not enabled, not
// ticked) means no matching item.
struct MenuItem
{
    bool found = false;
    juce::String text;
    bool enabled = false, ticked = false;
};

// The iterator's second argument makes it walk nested submenus too. Submenu entries are skipped,
// so only leaf items can match. The first match in menu order wins, and an unknown id gives the
// empty MenuItem.
MenuItem findItem (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (const auto& item = it.getItem(); item.itemID == id && item.subMenu == nullptr)
            return { true, item.text, item.isEnabled, item.isTicked };
    return {};
}

// The rows of one level: "text" for items and submenus, "-" for separators.
juce::StringArray rowsOf (const juce::PopupMenu& menu)
{
    juce::StringArray rows;
    // The iterator is not recursive here, so only this level's rows appear and a submenu shows as
    // a single row.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        rows.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);
    return rows;
}

// Descends one "/"-separated name at a time, for example "Options/Output/CC" goes three levels
// deep. A name with no matching submenu leaves the level unchanged and the loop moves on, so a
// wrong path returns the deepest level reached instead of failing.
const juce::PopupMenu& subMenu (const juce::PopupMenu& menu, const juce::String& path)
{
    const juce::PopupMenu* level = &menu;
    for (const auto& name : juce::StringArray::fromTokens (path, "/", {}))
        for (juce::PopupMenu::MenuItemIterator it (*level); it.next();)
            if (it.getItem().text == name && it.getItem().subMenu != nullptr)
            {
                level = it.getItem().subMenu.get();
                // Stops at the first submenu with this name, so the outer loop continues from the
                // new level with the next name.
                break;
            }
    return *level;
}

// The ids ticked anywhere in the menu, in menu order.
std::vector<int> tickedIds (const juce::PopupMenu& menu)
{
    std::vector<int> ids;
    // The walk is recursive, so ticks inside nested submenus such as "UI Scale" are counted.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().isTicked)
            ids.push_back (it.getItem().itemID);
    return ids;
}

bool hasTicked (const juce::PopupMenu& menu, int id)
{
    return findItem (menu, id).ticked;
}

// Each test gets a fresh processor and a button bound to it. The counters record how often each
// callback fired.
struct SettingsMenu : testing::Test
{
    KOLVEXAudioProcessor processor;
    SettingsButton button { processor };
    int scaleChanges = 0, uiToggles = 0, abouts = 0;

    void SetUp() override
    {
        button.onScaleChange = [this] { ++scaleChanges; };
        button.onToggleUI = [this] { ++uiToggles; };
        button.onAbout = [this] { ++abouts; };
        // ThreeBarsAt25By25 snapshots the button at this size.
        button.setSize (25, 25);
    }

    // Calls handleMenuResult directly without opening the pop-up, then runs the message loop so
    // posted actions take effect before the checks.
    void choose (int id, int waitMs = 20)
    {
        button.handleMenuResult (id);
        pumpMessages (waitMs);
    }

    // The pattern the view currently shows, read through its atomic pointer.
    Pattern& view() { return *processor.patterns.viewPattern.load(); }

    // Switches to Seq and pumps so the sequencer opens. If the ASSERT fails, it returns only from
    // this helper and the calling test goes on.
    void enterSeq()
    {
        processor.setUIMode (UIMode::Seq);
        pumpMessages();
        ASSERT_TRUE (processor.sequencer->isOpen);
    }
};
} // namespace

TEST_F (SettingsMenu, TopLevelAndLoadMenuHoldTheirRowsInOrder)
{
    const auto menu = button.buildMenu();
    EXPECT_EQ (rowsOf (menu).joinIntoString ("|"), "UI Scale|Options|-|Copy|Paste|Invert|Reverse|Double|Clear|-|Load|About");
    EXPECT_EQ (rowsOf (subMenu (menu, "Options")).joinIntoString ("|"),
               "Anti-noise|Output|MIDI trigger chn|Pattern select chn|Audio trigger|-|Dual smooth|Dual tension");
    EXPECT_EQ (rowsOf (subMenu (menu, "Options/Anti-noise")).joinIntoString ("|"), "Off|Linear|Normal|High");
    EXPECT_EQ (rowsOf (subMenu (menu, "Options/Output")).joinIntoString ("|"), "CV|CC|CC Channel|Audio Trig. MIDI|-|Bipolar CC");
    EXPECT_EQ (rowsOf (subMenu (menu, "Load")).joinIntoString ("|"),
               "Sine|Triangle|Random|-|Init|Stutter 1|Stutter 2|Stutter 3|Pattern|Complex|Chaos|-|Import Pats|Export Pats|Other");
    EXPECT_EQ (rowsOf (subMenu (menu, "Load/Stutter 3")).joinIntoString ("|"),
               "Load All|-|Gated 1|Gated 2|Shuffle 1|Shuffle 2|Shuffle 3|Shuffle 4|Empty|Empty|Empty|Empty|Empty|Empty");
    // The CC, CC Channel and MIDI trigger submenus are checked by size only. The 18 MIDI trigger
    // rows match the ids used below: 3010 "Off", 3011 to 3026 for channels 1 to 16, and 3027
    // "Any".
    EXPECT_EQ (rowsOf (subMenu (menu, "Options/Output/CC")).size(), 130);
    EXPECT_EQ (rowsOf (subMenu (menu, "Options/Output/CC Channel")).size(), 16);
    EXPECT_EQ (rowsOf (subMenu (menu, "Options/MIDI trigger chn")).size(), 18);

    // Ids are looked up anywhere in the tree. Banks sit at 2000 + 13 × bank, with their singles
    // after them. Complex is bank 4, so 2052 + 11 = 2063 gives "Complex 11"; Chaos is bank 5, so
    // 2065 + 12 = 2077 gives "Chaos 12". Ids 3027 and 27 both read "Any", in the MIDI trigger and
    // pattern select channel menus.
    const std::pair<int, const char*> named[] = { { 1, "100%" },
                                                  { 5, "200%" },
                                                  { 2001, "Empty" },
                                                  { 2002, "Stutter 1" },
                                                  { 2077, "Chaos 12" },
                                                  { 2063, "Complex 11" },
                                                  { 150, "Restore paint patterns" },
                                                  { 32, "Ignore hits while playing" },
                                                  { 3027, "Any" },
                                                  { 27, "Any" } };
    for (const auto& [id, text] : named)
        EXPECT_EQ (findItem (menu, id).text, text) << id;
}

// In Seq the point commands and shape loads are greyed and 52 reads "Reset".
TEST_F (SettingsMenu, SeqGreysThePointCommandsAndItsResetAndDoubleWorkOnCells)
{
    // Outside Seq, every one of these items is enabled.
    for (int id : { 53, 54, 55, 56, 57, 52, 100, 101, 102, 109, 1001 })
        EXPECT_TRUE (findItem (button.buildMenu(), id).enabled) << id;

    // Starts Seq with no cells.
    processor.sequencer->cells.clear();
    enterSeq();
    auto menu = button.buildMenu();
    for (int id : { 53, 54, 55, 56, 100, 101, 102 })
        EXPECT_FALSE (findItem (menu, id).enabled) << id;
    // Double (57), Reset (52), Init (109), the bank loads, the file items, paint restore and About
    // stay usable in Seq.
    for (int id : { 57, 52, 109, 2000, 1001, 1002, 150, 1000 })
        EXPECT_TRUE (findItem (menu, id).enabled) << id;
    EXPECT_EQ (findItem (menu, 52).text, "Reset");

    // One cell covering x up to 0.25; build() derives the sequencer's state from the cells.
    Cell cell;
    cell.maxX = 0.25;
    cell.maxY = 1.0;
    processor.sequencer->cells = { cell };
    processor.sequencer->build();
    // backup holds the pattern's own points, which the Seq commands must not touch.
    const auto ownPoints = processor.sequencer->backup;

    // In Seq, Double works on cells: one cell of width 0.25 becomes two, and the first has maxX
    // 0.125.
    choose (57);
    EXPECT_EQ (processor.sequencer->cells.size(), 2u);
    EXPECT_EQ (processor.sequencer->cells[0].maxX, 0.125);
    EXPECT_TRUE (samePoints (processor.sequencer->backup, ownPoints)); // the pattern's own points stay

    const auto undoSteps = processor.sequencer->history.undoSteps();
    // Reset removes every cell as one undo step.
    choose (52);
    EXPECT_TRUE (processor.sequencer->cells.empty());
    EXPECT_EQ (processor.sequencer->history.undoSteps(), undoSteps + 1);
    choose (52); // nothing left to reset: no step
    EXPECT_EQ (processor.sequencer->history.undoSteps(), undoSteps + 1);
    // Reset leaves the sequencer open.
    EXPECT_TRUE (processor.sequencer->isOpen);
}

TEST_F (SettingsMenu, ChannelControllerAndNoteItemsTickAndStoreTheirValues)
{
    struct Tick
    {
        const char* what;
        std::function<void()> set;
        int id;
        const char* text;
    };
    // Each row stores a raw option value and names the id that should then be ticked. The ids are
    // offsets from a base: MIDI trigger 3011 + value (-1 gives 3010 "Off", 16 gives 3027 "Any");
    // CC 300 + value, where value v shows CC v − 1 (128 gives 428 "127"); CC channel 450 + value
    // (15 gives 465 "16"); note 500 + value, shown as note value − 1 with its name (71 gives 571
    // "70 A#4"). The pattern select row sets nothing, so its default ticks 20, which shows "10".
    const Tick ticks[] = {
        { "MIDI trigger off", [&] { processor.options.midiTriggerChn = -1; }, 3010, "Off" },
        { "MIDI trigger any", [&] { processor.options.midiTriggerChn = 16; }, 3027, "Any" },
        { "MIDI trigger 1", [&] { processor.options.midiTriggerChn = 0; }, 3011, "1" },
        { "pattern select default", [] {}, 20, "10" },
        { "CC off", [&] { processor.options.outputCC = 0; }, 300, "Off" },
        { "CC 0", [&] { processor.options.outputCC = 1; }, 301, "0" },
        { "CC 127", [&] { processor.options.outputCC = 128; }, 428, "127" },
        { "CC channel 16", [&] { processor.options.outputCCChan = 15; }, 465, "16" },
        { "note off", [&] { processor.options.outputATMIDI = 0; }, 500, "Off" },
        { "note 0", [&] { processor.options.outputATMIDI = 1; }, 501, "0 C-1" },
        { "note 70", [&] { processor.options.outputATMIDI = 71; }, 571, "70 A#4" },
        { "note 127", [&] { processor.options.outputATMIDI = 128; }, 628, "127 G9" },
    };

    for (const auto& t : ticks)
    {
        t.set();
        const auto menu = button.buildMenu();
        const auto item = findItem (menu, t.id);
        EXPECT_TRUE (item.ticked) << t.what;
        EXPECT_EQ (item.text, t.text) << t.what;
    }

    struct Choice
    {
        int id;
        RelaxedAtomic<int>* member;
        int stored;
    };
    // The reverse direction: choosing an id stores the value from the same mapping, for example
    // 3016 − 3011 gives 5, 11 − 11 gives 0, and 561 − 500 gives 61. The chosen item must be ticked
    // afterwards.
    const Choice choices[] = { { 3010, &processor.options.midiTriggerChn, -1 }, { 3027, &processor.options.midiTriggerChn, 16 },
                               { 3016, &processor.options.midiTriggerChn, 5 },  { 10, &processor.options.triggerChn, -1 },
                               { 11, &processor.options.triggerChn, 0 },        { 27, &processor.options.triggerChn, 16 },
                               { 428, &processor.options.outputCC, 128 },       { 300, &processor.options.outputCC, 0 },
                               { 450, &processor.options.outputCCChan, 0 },     { 465, &processor.options.outputCCChan, 15 },
                               { 561, &processor.options.outputATMIDI, 61 },    { 500, &processor.options.outputATMIDI, 0 } };
    for (const auto& c : choices)
    {
        choose (c.id, 0);
        EXPECT_EQ (*c.member, c.stored) << c.id;
        EXPECT_TRUE (hasTicked (button.buildMenu(), c.id)) << c.id;
    }
}

TEST_F (SettingsMenu, AntiNoiseLengthsFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int id;
        int mode;
        int samples;
    };
    // Id 710 + mode selects the mode. The expected lengths track the rate: modes 1 and 3 take
    // about 1.5 ms (66 at 44100 Hz, 72 at 48000) and mode 2 about 4 ms (176 and 192). Off gives 0.
    const Case cases[] = { { 44100.0, 711, 1, 66 }, { 44100.0, 713, 3, 66 }, { 44100.0, 712, 2, 176 }, { 44100.0, 710, 0, 0 },
                           { 48000.0, 711, 1, 72 }, { 48000.0, 713, 3, 72 }, { 48000.0, 712, 2, 192 }, { 48000.0, 710, 0, 0 } };

    for (const auto& c : cases)
    {
        processor.setRateAndBufferSizeDetails (c.rate, 512);
        // -1 is a value no item sets, so the next check proves that nothing changes before the
        // loop runs.
        processor.options.antiNoise = -1;
        button.handleMenuResult (c.id);
        EXPECT_EQ (processor.options.antiNoise, -1) << "posted, not at once: " << c.id;
        pumpMessages (10);
        EXPECT_EQ (processor.options.antiNoise, c.mode) << c.rate << " " << c.id;
        EXPECT_EQ (processor.options.antiNoiseSamples, c.samples) << c.rate << " " << c.id;
        // Only the chosen mode is ticked in the Anti-noise submenu.
        EXPECT_EQ (tickedIds (subMenu (button.buildMenu(), "Options/Anti-noise")), std::vector<int> { c.id });
    }
}

TEST_F (SettingsMenu, InvertTwiceRestoresThePointsWithTwoUndoSteps)
{
    // The text lists each point as x, y, tension and type. This one has (0, 0.25) with tension 0.3
    // and (0.5, 1) with tension -0.2.
    view().loadText ("0 0.25 0.3 1 0.5 1 -0.2 6 ");
    // Clears the history so the undo counts below start at zero.
    view().clearUndoHistory();
    const auto before = view().getPoints();
    const auto version = view().versionID;

    choose (55, 0);
    const auto inverted = view().getPoints();
    ASSERT_EQ (inverted.size(), 2u);
    // Invert maps y to 1 − y: 0.25 becomes 0.75 and 1 becomes 0. x, tension, type and point id
    // stay the same, so the points are edited in place.
    EXPECT_EQ (inverted[0].y, 0.75);
    EXPECT_EQ (inverted[1].y, 0.0);
    EXPECT_EQ (inverted[0].x, before[0].x);
    EXPECT_EQ (inverted[0].tension, 0.3);
    EXPECT_EQ (inverted[1].type, (int) Stairs);
    EXPECT_EQ (inverted[0].id, before[0].id);
    EXPECT_NE (view().versionID, version);

    // A second invert restores the original points, and each invert is its own undo step.
    choose (55, 0);
    EXPECT_TRUE (samePoints (view().getPoints(), before));
    EXPECT_EQ (view().history().undoSteps(), 2u);

    view().clear();
    view().clearUndoHistory();
    const auto emptyVersion = view().versionID;
    choose (55, 0); // nothing to invert: no step, but a new version
    EXPECT_FALSE (view().history().canUndo());
    EXPECT_NE (view().versionID, emptyVersion);
}

// The snapshot edits take one undo step when they change the points; copy takes none.
TEST_F (SettingsMenu, PointCommandsEditTheShownPatternWithOneUndoStep)
{
    // The clipboard is static and shared across tests, so it is emptied first; that makes the
    // first paste a no-op.
    Pattern::copy_pattern.clear();
    view().loadText ("0 0.25 0 1 0.5 1 0 1 ");
    view().clearUndoHistory();

    choose (54, 0); // empty clipboard
    EXPECT_FALSE (view().history().canUndo());

    // Copy takes the two points into the clipboard without recording an undo step.
    choose (53, 0);
    EXPECT_FALSE (view().history().canUndo());
    EXPECT_EQ (Pattern::copy_pattern.size(), 2u);

    struct Case
    {
        int id;
        const char* after;
    };
    // Reverse maps x to 1 − x and negates the tension (0 turns into -0), so (0, 0.25) and (0.5, 1)
    // become (0.5, 1) and (1, 0.25). Double halves x and repeats the result in the second half:
    // 0.25, 0.5, 0.75 and 1. Paste brings back the copied points, and Clear empties the pattern.
    // Each case adds exactly one undo step.
    const Case cases[] = { { 56, "0.5 1 -0 1 1 0.25 -0 1 " },
                           { 57, "0.25 1 -0 1 0.5 0.25 -0 1 0.75 1 -0 1 1 0.25 -0 1 " },
                           { 54, "0 0.25 0 1 0.5 1 0 1 " },
                           { 52, "" } };
    size_t steps = 0;
    for (const auto& c : cases)
    {
        choose (c.id, 0);
        EXPECT_EQ (Pattern::toText (view().getPoints()), c.after) << c.id;
        EXPECT_EQ (view().history().undoSteps(), ++steps) << c.id;
    }

    choose (52, 0); // clearing an empty pattern records nothing
    EXPECT_EQ (view().history().undoSteps(), steps);
}

TEST_F (SettingsMenu, ShapeLoadsLeaveTheHistoriesAlone)
{
    // Two undoable adds and one undo leave one undo step and one redo step; each shape load must
    // keep both.
    PatternEditing::addPointWithUndo (view(), 0.25);
    PatternEditing::addPointWithUndo (view(), 0.75);
    view().undo();

    for (int id : { 100, 101, 102 })
    {
        const auto version = view().versionID;
        choose (id, 0);
        EXPECT_NE (view().versionID, version) << id;
        EXPECT_FALSE (view().getPoints().empty()) << id;
        EXPECT_EQ (view().history().undoSteps(), 1u) << id;
        EXPECT_EQ (view().history().redoSteps(), 1u) << id;
    }
}

TEST_F (SettingsMenu, ScalesSaveAndCallBackEvenWhenAlreadyChosen)
{
    const auto settingsFile = processor.codec.settingsFile();
    const float scales[] { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };

    // Ids 1 to 5 are the scales 1.0 to 2.0 in steps of 0.25. Id 3 is chosen twice to show that a
    // repeated choice still saves and calls back, giving four callbacks.
    for (int id : { 1, 3, 3, 5 })
    {
        // The file is deleted first, so its existence proves a save for each choice.
        settingsFile.deleteFile();
        choose (id, 0);
        EXPECT_EQ (processor.windowState.scale(), scales[id - 1]);
        EXPECT_TRUE (settingsFile.existsAsFile()) << id;
        EXPECT_EQ (tickedIds (subMenu (button.buildMenu(), "UI Scale")), std::vector<int> { id });
    }
    EXPECT_EQ (scaleChanges, 4);

    // 1.1 matches no item, so nothing is ticked.
    processor.windowState.setScale (1.1f);
    EXPECT_TRUE (tickedIds (subMenu (button.buildMenu(), "UI Scale")).empty());
}

TEST_F (SettingsMenu, TogglesFlipTheirOptionAndCallBack)
{
    processor.options.outputCV = false;
    processor.options.bipolarCC = false;
    processor.options.dualSmooth = true;
    processor.options.dualTension = false;
    processor.options.audioIgnoreHitsWhilePlaying = false;

    // 700 flips outputCV, 701 flips bipolarCC and 30 flips dualSmooth. Of these three, only one
    // fires onToggleUI.
    choose (700, 0);
    choose (701, 0);
    choose (30, 0);
    EXPECT_TRUE (processor.options.outputCV);
    EXPECT_TRUE (processor.options.bipolarCC);
    EXPECT_FALSE (processor.options.dualSmooth);
    EXPECT_EQ (uiToggles, 1);

    // Both results are queued before the loop runs, and the pair adds the second UI-toggle
    // callback.
    button.handleMenuResult (31);
    button.handleMenuResult (32);
    EXPECT_FALSE (processor.options.dualTension); // posted
    pumpMessages();
    EXPECT_TRUE (processor.options.dualTension);
    EXPECT_TRUE (processor.patterns.pattern->dualTension.load()); // the tensions were handed on
    EXPECT_TRUE (processor.options.audioIgnoreHitsWhilePlaying);
    EXPECT_EQ (uiToggles, 2);

    const auto menu = button.buildMenu();
    for (int id : { 700, 701, 31, 32 })
        EXPECT_TRUE (hasTicked (menu, id)) << id;
    // dualSmooth began true and was flipped off, so item 30 is unticked.
    EXPECT_FALSE (hasTicked (menu, 30));

    choose (1000, 0);
    EXPECT_EQ (abouts, 1);
}

// Each "Load All" item fills the 12 patterns with its bank, each single item the
// playing pattern, "Init" gives every pattern the flat Hold line.
TEST_F (SettingsMenu, BankItemsAndInitLoadTheirFactoryPrograms)
{
    const auto& presets = Presets::getPresets();
    // Presets are numbered from 1. The parsed points are stable-sorted by x to match the order the
    // pattern keeps, with equal-x points left in their parsed order.
    const auto presetText = [&] (int program)
    {
        auto points = Presets::parsePreset (presets[(size_t) program - 1]);
        std::stable_sort (points.begin(), points.end(), [] (const PPoint& a, const PPoint& b) { return a.x < b.x; });
        return Pattern::toText (points);
    };

    for (int bank = 0; bank < 6; ++bank)
    {
        // Each bank's Load All sits at 2000 + 13 × bank, followed by its 12 single items.
        const int loadAll = 2000 + 13 * bank;
        const int programBefore = processor.options.currentProgram;
        button.handleMenuResult (loadAll);
        EXPECT_EQ (processor.options.currentProgram, programBefore) << "posted, not at once";
        pumpMessages();
        // The program becomes loadAll − 1999, and pattern j takes the program after it plus j. For
        // bank 1, id 2013 sets program 14, and pattern 0 gets preset 15.
        EXPECT_EQ (processor.options.currentProgram, loadAll - 1999);
        for (int j = 0; j < 12; ++j)
            EXPECT_EQ (Pattern::toText (processor.patterns[(size_t) j]->getPoints()), presetText (loadAll - 1999 + 1 + j))
                << "bank " << bank << ", pattern " << j;

        // (bank × 5) % 12 gives the offsets 0, 5, 10, 3, 8 and 1, so each bank tests a different
        // single item.
        const int single = loadAll + 1 + (bank * 5) % 12;
        // Pattern 1 is changed beforehand to show that a single load writes only the playing
        // pattern and leaves this one as it was.
        processor.patterns[1]->loadText ("0 0.5 0 0 ");
        choose (single);
        EXPECT_EQ (Pattern::toText (processor.patterns.pattern->getPoints()), presetText (single - 1999)) << single;
        EXPECT_EQ (Pattern::toText (processor.patterns[1]->getPoints()), "0 0.5 0 0 ") << single;
    }

    // Gives pattern 3 an undo step, so Init's clearing of each history can be seen.
    PatternEditing::addPointWithUndo (*processor.patterns[3]);
    // Init sets the program to 0 and gives every pattern points at x 0 and x 1 with y 0, and no
    // undo history.
    choose (109, 0);
    EXPECT_EQ (processor.options.currentProgram, 0);
    for (auto& pattern : processor.patterns)
    {
        EXPECT_EQ (Pattern::toText (pattern->getPoints()), "0 0 0 0 1 0 0 0 ");
        EXPECT_FALSE (pattern->history().canUndo());
    }
}

TEST_F (SettingsMenu, RestorePaintPatternsAndUnsetCallbacks)
{
    processor.patterns.paintPatterns[0]->loadText ("0 0.5 0 0 ");
    choose (150, 0);
    // Paint pattern 0 is restored to a line rising from (0, 0) to (1, 1).
    EXPECT_EQ (Pattern::toText (processor.patterns.paintPatterns[0]->getPoints()), "0 0 0 1 1 1 0 1 ");

    // A button with no callbacks set must take 0 and ids whose handlers call back without failing;
    // reaching SUCCEED is the check.
    SettingsButton bare (processor);
    for (int id : { 0, 1, 30, 31, 1000 })
        bare.handleMenuResult (id);
    pumpMessages();
    SUCCEED();
}

// Actions still queued when the window has closed do nothing.
TEST_F (SettingsMenu, PostedActionsOfAClosedWindowDoNothing)
{
    auto closing = std::make_unique<SettingsButton> (processor);
    // Queues a single bank load, a dualTension flip and anti-noise Normal, then destroys the
    // button before the loop runs.
    closing->handleMenuResult (2014);
    closing->handleMenuResult (31);
    closing->handleMenuResult (712);
    closing.reset();
    pumpMessages();

    // The defaults remain: no program, dualTension off, and anti-noise already Normal, so the
    // queued 712 would not have changed it anyway.
    EXPECT_EQ (processor.options.currentProgram, -1);
    EXPECT_FALSE (processor.options.dualTension);
    EXPECT_EQ (processor.options.antiNoise, (int) AntiNoiseMode::Normal);
}

// Import and export close the sequencer, open their dialog and return the window
// to Normal; the dialog goes with the window.
TEST_F (SettingsMenu, PatternFileItemsOpenADialogThatClosesWithTheWindow)
{
    // Window creation on the test display may raise X errors, which must not end the run.
    keepXErrorsNonFatal();

    for (int id : { 1001, 1002 })
    {
        // A button is owned per id so that destroying it can be checked to close the dialog.
        auto owned = std::make_unique<SettingsButton> (processor);
        enterSeq();

        owned->handleMenuResult (id);
        EXPECT_TRUE (processor.sequencer->isOpen) << "posted, not at once";
        pumpMessages();
        EXPECT_FALSE (processor.sequencer->isOpen) << id;
        EXPECT_EQ (processor.windowState.mode(), UIMode::Normal) << id;
        EXPECT_TRUE (processor.patternManager.isChooserOpen()) << id;

        owned.reset(); // the button itself was the window it found
        EXPECT_FALSE (processor.patternManager.isChooserOpen()) << id;
        // Flushes whatever the closed dialog left queued before the next id.
        pumpMessages();
    }
}

// The real menu, opened by a press under Xvfb, below the button's bottom-right
// corner; dismissing it changes nothing.
TEST_F (SettingsMenu, APressOpensTheRealMenuBelowTheButton)
{
    keepXErrorsNonFatal();
    juce::Component window;
    window.setBounds (100, 100, 400, 300);
    window.addAndMakeVisible (button);
    button.setBounds (360, 10, 25, 25);
    window.addToDesktop (0);
    window.setVisible (true);
    pumpMessages();

    const int before = juce::Desktop::getInstance().getNumComponents();
    Mouse (button).down (5, 5); // the menu window opens at once; the loop would let JUCE dismiss it,
                                // since no real button is held on the display
    ASSERT_EQ (juce::Desktop::getInstance().getNumComponents(), before + 1);

    // The menu window is the component added after the existing ones, at index before.
    auto* menuWindow = juce::Desktop::getInstance().getComponent (before);
    const auto corner = button.localPointToGlobal (juce::Point<int> (25, 25));
    EXPECT_NEAR (menuWindow->getScreenY(), corner.y, 3);
    // The menu's left edge is 110 pixels left of the button's bottom-right corner and its top is
    // at that corner, within 3 pixels.
    EXPECT_NEAR (menuWindow->getScreenX(), corner.x - 110, 3);
    writePng (snapshotOf (*menuWindow), juce::File ("/tmp/kolvex-settings-menu.png"));

    const auto programBefore = processor.options.currentProgram;
    // Dismissing the menu removes its window and selects nothing, so the program stays as it was.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (100);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), before);
    EXPECT_EQ (processor.options.currentProgram, programBefore);
}

// The window's pop-up menus, opened in a window drawn at 150 %, are drawn at
// 150 % too, submenus included; the settings menu keeps its place 110 window
// pixels left of the button's corner. Looked at before the message loop runs,
// as above.
TEST_F (SettingsMenu, MenusOfAScaledWindowFollowItsScale)
{
    keepXErrorsNonFatal();
    juce::Component window, content;
    GridSelector grid (processor, false);
    SequencerWidget sequencer (processor);
    window.setBounds (100, 100, 960, 600);
    content.setBounds (0, 0, 640, 400);
    // The content is drawn at 1.5 ×, so the 640 × 400 content fills the 960 × 600 window.
    content.setTransform (juce::AffineTransform::scale (1.5f));
    window.addAndMakeVisible (content);
    content.addAndMakeVisible (button);
    button.setBounds (600, 15, 25, 25);
    content.addAndMakeVisible (grid);
    grid.setBounds (505, 85, 50, 25);
    content.addAndMakeVisible (sequencer);
    sequencer.setBounds (15, 245, 610, 60);
    window.addToDesktop (0);
    window.setVisible (true);
    pumpMessages();

    auto& desktop = juce::Desktop::getInstance();
    // Returns the newest desktop component if open() added one, otherwise nullptr. It is read
    // before the loop runs, because the loop would dismiss the menu.
    const auto opened = [&desktop] (const std::function<void()>& open) -> juce::Component*
    {
        const int before = desktop.getNumComponents();
        open();
        return desktop.getNumComponents() > before ? desktop.getComponent (desktop.getNumComponents() - 1) : nullptr;
    };

    struct Opener
    {
        const char* name;
        std::function<void()> open;
    };
    const Opener openers[] = { { "settings", [this] { Mouse (button).down (5, 5); } },
                               { ParamId::grid, [&grid] { Mouse (grid).down (5, 5); } },
                               { "random", [&sequencer] { sequencer.onRandomMenuButton(); } } };

    for (const auto& o : openers)
    {
        auto* menu = opened (o.open);
        ASSERT_NE (menu, nullptr) << o.name;
        // Each menu's desktop scale factor must match the 1.5 transform of the window that opened
        // it.
        EXPECT_FLOAT_EQ (menu->getDesktopScaleFactor(), 1.5f) << o.name;
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (50);
    }

    auto* menu = opened ([this] { Mouse (button).down (5, 5); });
    ASSERT_NE (menu, nullptr);
    const auto menuCorner = menu->localPointToGlobal (juce::Point<int>());
    // The 110-pixel offset is in the button's coordinates, so after the 1.5 transform it spans 165
    // screen pixels.
    const auto expected = button.localPointToGlobal (juce::Point<int> (25 - 110, 25));
    EXPECT_NEAR (menuCorner.x, expected.x, 3);
    EXPECT_NEAR (menuCorner.y, expected.y, 3);

    // the keys open the first item's submenu, "UI Scale"
    auto* scaleMenu = opened (
        [menu]
        {
            // Down selects the first item and Right opens its submenu, which adds a new desktop
            // component.
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
        });
    ASSERT_NE (scaleMenu, nullptr);
    EXPECT_FLOAT_EQ (scaleMenu->getDesktopScaleFactor(), 1.5f);
    writePng (snapshotOf (*scaleMenu), juce::File ("/tmp/kolvex-scale-submenu.png"));

    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
}

TEST_F (SettingsMenu, ThreeBarsAt25By25)
{
    const auto image = snapshotOf (button);
    writePng (image, juce::File ("/tmp/kolvex-settings-button.png"));

    // A pixel counts as a bar pixel when its green channel is above 200.
    const auto green = [&image] (int x, int y) { return image.getPixelAt (x, y).getGreen() > 200; };
    // The bars lie on rows 5, 12 and 19 across the width; the rows between them and the outer
    // columns 0 and 24 are not green.
    for (int y : { 5, 12, 19 })
        EXPECT_TRUE (green (3, y) && green (12, y) && green (21, y)) << y;
    for (int y : { 2, 8, 15, 22 })
        EXPECT_FALSE (green (12, y)) << y;
    EXPECT_FALSE (green (0, 12));
    EXPECT_FALSE (green (24, 12));
}
