/*
 * Tests that pin the editor's layout: exact bounds at 640 and 1920, resizes by the host held to a
 * 640–1920 range, and the way trigger, sync, the audio knobs and the mode panels move the rows and
 * the view's top edge. A window's final size is checked by building a new processor and reading
 * its window state. One test walks a window through every combination of panels in several orders
 * and compares each step, component by component, with a fresh window opened on the same state.
 * This shows the layout depends only on the size and what is shown.
 */
#include "EditorProbe.h"

#include <functional>
#include <tuple>

namespace
{
using Bounds = juce::Rectangle<int>;

void expectBounds (const EditorProbe& probe, const std::map<std::string, Bounds>& expected, const std::string& where)
{
    for (const auto& [name, bounds] : expected)
        EXPECT_EQ (probe[name].getBounds(), bounds) << name << " at " << where << ": " << probe[name].getBounds().toString();
}

void expectVisible (const EditorProbe& probe, const std::map<std::string, bool>& expected, const std::string& where)
{
    for (const auto& [name, visible] : expected)
        EXPECT_EQ (probe[name].isVisible(), visible) << name << " at " << where;
}
}

TEST (EditorLayout, DefaultWindowAt640)
{
    OpenEditor w;
    auto probe = w.probe();

    // The view fills the window below the tool row, from 85 + 25 = 110 down to 640. The latency
    // warning is centred: (640 − 300) / 2 = 170, and 45 pixels above the bottom edge.
    expectBounds (probe, { { "titleLabel", { 15, 12, 100, 30 } },       { "syncMenu", { 125, 15, 90, 25 } },
                           { "triggerLabel", { 225, 15, 60, 25 } },     { "triggerMenu", { 295, 15, 75, 25 } },
                           { "mixDial", { 560, 15, 30, 25 } },          { "settingsButton", { 600, 15, 25, 25 } },
                           { "patSyncLabel", { 290, 50, 80, 25 } },     { "patSyncMenu", { 380, 50, 75, 25 } },
                           { "paintButton", { 15, 85, 75, 25 } },       { "seqButton", { 100, 85, 75, 25 } },
                           { "pointLabel", { 183, 85, 25, 25 } },       { "pointMenu", { 216, 85, 75, 25 } },
                           { "loopButton", { 301, 85, 25, 25 } },       { "undoButton", { 390, 85, 20, 25 } },
                           { "redoButton", { 425, 85, 20, 25 } },       { "rotLeftButton", { 455, 85, 20, 25 } },
                           { "rotRightButton", { 475, 85, 20, 25 } },   { "gridSelector", { 505, 85, 50, 25 } },
                           { "snapButton", { 565, 85, 60, 25 } },       { "view", { 0, 110, 640, 530 } },
                           { "latencyWarning", { 170, 595, 300, 25 } }, { "about", { 0, 0, 640, 640 } },
                           { "paintWidget", { 15, 120, 610, 40 } } },
                  "640");

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (probe.patternButton (i).getBounds(), Bounds (15 + 22 * i, 50, 23, 25)) << "pattern button " << i;

    // With the default trigger and sync, none of the audio, rate, loop or panel controls show.
    // Only the view does.
    expectVisible (probe,
                   { { "latencyWarning", false },
                     { "about", false },
                     { "pointLabel", false },
                     { "rateDial", false },
                     { "algoMenu", false },
                     { "audioKnobsButton", false },
                     { "loopButton", false },
                     { "thresholdKnob", false },
                     { "audioDisplay", false },
                     { "sidechainButton", false },
                     { "paintWidget", false },
                     { "sequencerWidget", false },
                     { "view", true } },
                   "640");
}

// A window restored at the largest size anchors the right-hand controls to the right edge.
TEST (EditorLayout, RestoredWindowAt1920)
{
    OpenEditor w (1920, 1920);
    auto probe = w.probe();

    EXPECT_EQ (w.editor->getWidth(), 1920);
    // Right-hand controls keep their distance from the right edge. The settings button is at 1920
    // − 40 as it is at 640 − 40, and the warning is centred at (1920 − 300) / 2 = 810.
    expectBounds (probe,
                  { { "settingsButton", { 1880, 15, 25, 25 } },
                    { "mixDial", { 1840, 15, 30, 25 } },
                    { "audioDisplay", { 390, 85, 1425, 65 } },
                    { "sidechainButton", { 1825, 85, 80, 25 } },
                    { "monitorButton", { 1825, 120, 80, 25 } },
                    { "snapButton", { 1845, 85, 60, 25 } },
                    { "gridSelector", { 1785, 85, 50, 25 } },
                    { "undoButton", { 1670, 85, 20, 25 } },
                    { "view", { 0, 110, 1920, 1810 } },
                    { "paintWidget", { 15, 120, 610, 40 } },
                    { "sequencerWidget", { 15, 120, 1890, 60 } },
                    { "latencyWarning", { 810, 1875, 300, 25 } },
                    { "about", { 0, 0, 1920, 1920 } } },
                  "1920");

    // the size the window ends with reaches the settings file for the next window
    w.editor.reset();
    // A new processor reads the stored window settings, so it shows the size the closed editor
    // ended with.
    KOLVEXAudioProcessor next;
    EXPECT_EQ (next.windowState.width(), 1920);
    EXPECT_EQ (next.windowState.height(), 1920);
}

TEST (EditorLayout, HostResizeIsHeldToTheLimitsAndMovesTheRightGroup)
{
    OpenEditor w;
    auto probe = w.probe();

    struct Case
    {
        int askedW, askedH, w, h;
    };
    // All cases share one window, so each resize starts from the previous size. For example, 300
    // wide is raised to the 640 minimum, and 5000 tall or 2500 wide is cut to 1920.
    for (auto c : { Case { 1000, 700, 1000, 700 }, Case { 300, 5000, 640, 1920 }, Case { 2500, 640, 1920, 640 } })
    {
        w.editor->setBoundsConstrained ({ 0, 0, c.askedW, c.askedH });
        const auto where = std::to_string (c.askedW) + "x" + std::to_string (c.askedH);
        EXPECT_EQ (w.editor->getWidth(), c.w) << where;
        EXPECT_EQ (w.editor->getHeight(), c.h) << where;
        // The right group follows the new width. At 1000 wide, snap ends at 985 and undo starts at
        // 750.
        EXPECT_EQ (probe["snapButton"].getRight(), c.w - 15) << where;
        EXPECT_EQ (probe["undoButton"].getX(), c.w - 250) << where;
        EXPECT_EQ (probe["view"].getBounds(), Bounds (0, 110, c.w, c.h - 110)) << where;
        // The clamped size, not the requested one, is what the window state records.
        EXPECT_EQ (w.processor.windowState.width(), c.w) << where;
        EXPECT_EQ (w.processor.windowState.height(), c.h) << where;
    }
}

// JUCE's VST3 layer passes a host's onSize straight to setBounds, past the
// constrainer: the layout holds to the limits at once, and the window takes the
// allowed size on the next turn, which tells the host. At 150 % a host's 640 x 640
// is 427 x 427 window pixels.
TEST (EditorLayout, SizeGivenPastTheConstrainerIsHeldToTheLimits)
{
    struct Case
    {
        float scale;
        int askedW, askedH, w, h;
    };
    // Each case asks for a size outside the limits on at least one side. For example, 300 × 1000
    // at 100 % keeps its height but is widened to 640.
    for (auto c : { Case { 1.5f, 427, 427, 640, 640 }, Case { 1.0f, 300, 1000, 640, 1000 }, Case { 2.0f, 2400, 700, 1920, 700 } })
    {
        // Opening at 800 × 800 makes every requested size a real change.
        OpenEditor w (800, 800, c.scale);
        auto probe = w.probe();
        const auto where = std::to_string (c.askedW) + "x" + std::to_string (c.askedH) + " at " + std::to_string (c.scale);

        // Plain setBounds skips the constrainer, as a host's direct call does.
        w.editor->setBounds (0, 0, c.askedW, c.askedH);
        EXPECT_EQ (probe["snapButton"].getRight(), c.w - 15) << where;
        EXPECT_EQ (probe["settingsButton"].getX(), c.w - 40) << where;
        EXPECT_EQ (probe["view"].getBounds(), Bounds (0, 110, c.w, c.h - 110)) << where;
        EXPECT_EQ (w.processor.windowState.width(), c.w) << where;
        EXPECT_EQ (w.processor.windowState.height(), c.h) << where;

        // Only after the queued resize runs does the window itself take the allowed size.
        pumpMessages();
        EXPECT_EQ (w.editor->getWidth(), c.w) << where;
        EXPECT_EQ (w.editor->getHeight(), c.h) << where;

        // what the next window opens with
        w.editor.reset();
        KOLVEXAudioProcessor next;
        EXPECT_EQ (next.windowState.width(), c.w) << where;
        EXPECT_EQ (next.windowState.height(), c.h) << where;
    }
}

// The top row follows the trigger and sync choices; the audio knobs move the tool row.
TEST (EditorLayout, TriggerSyncAndAudioKnobsTable)
{
    struct Case
    {
        int trigger, sync;
        bool openKnobs;
        int triggerLabelX, triggerMenuX, algoX, knobsButtonX;
        bool algoShown, loopShown, knobsShown;
        int toolRowY, viewY;
    };

    // Sync 0 shows the rate dial, which pushes the rest of the top row 55 pixels right (225 to
    // 280). Trigger 1 shows the loop button, and trigger 2 also shows the algorithm menu and the
    // knobs button. Open knobs move the tool row 75 pixels, from 85 to 160, and the view from 110
    // to 185.
    const Case cases[] = {
        { 0, 3, false, 225, 295, 380, 465, false, false, false, 85, 110 },
        { 0, 0, false, 280, 350, 435, 520, false, false, false, 85, 110 },
        { 1, 3, false, 225, 295, 380, 465, false, true, false, 85, 110 },
        { 2, 3, false, 225, 295, 380, 465, true, true, false, 85, 110 },
        { 2, 0, false, 280, 350, 435, 520, true, true, false, 85, 110 },
        { 2, 3, true, 225, 295, 380, 465, true, true, true, 160, 185 },
    };

    for (const auto& c : cases)
    {
        OpenEditor w;
        auto probe = w.probe();
        w.setParameter (ParamId::trigger, (float) c.trigger);
        w.setParameter (ParamId::sync, (float) c.sync);

        if (c.openKnobs)
            probe.click ("audioKnobsButton");

        const auto where =
            "trigger " + std::to_string (c.trigger) + ", sync " + std::to_string (c.sync) + (c.openKnobs ? ", knobs open" : "");

        EXPECT_EQ (probe["rateDial"].isVisible(), c.sync == 0) << where;
        EXPECT_EQ (probe["triggerLabel"].getX(), c.triggerLabelX) << where;
        EXPECT_EQ (probe["triggerMenu"].getX(), c.triggerMenuX) << where;
        EXPECT_EQ (probe["algoMenu"].getX(), c.algoX) << where;
        EXPECT_EQ (probe["audioKnobsButton"].getX(), c.knobsButtonX) << where;

        expectVisible (probe,
                       { { "algoMenu", c.algoShown },
                         { "audioKnobsButton", c.algoShown },
                         { "loopButton", c.loopShown },
                         { "thresholdKnob", c.knobsShown },
                         { "senseKnob", c.knobsShown },
                         { "lowCutKnob", c.knobsShown },
                         { "highCutKnob", c.knobsShown },
                         { "offsetKnob", c.knobsShown },
                         { "audioDisplay", c.knobsShown },
                         { "sidechainButton", c.knobsShown },
                         { "monitorButton", c.knobsShown } },
                       where);

        for (const char* name : { "paintButton", "loopButton", "seqButton", "pointLabel", "pointMenu", "snapButton",
                                  "rotRightButton", "rotLeftButton", "redoButton", "undoButton", "gridSelector" })
            EXPECT_EQ (probe[name].getY(), c.toolRowY) << name << " at " << where;

        EXPECT_EQ (probe["view"].getY(), c.viewY) << where;
        // The view's bottom stays at the window's edge, so the view loses whatever height the rows
        // above it take.
        EXPECT_EQ (probe["view"].getBottom(), 640) << where;
    }
}

TEST (EditorLayout, LeavingAudioModeForgetsOpenKnobs)
{
    OpenEditor w;
    auto probe = w.probe();
    w.openAudioKnobs();
    ASSERT_TRUE (probe["thresholdKnob"].isVisible());

    // Leaving Audio closes the knobs in the window state.
    w.setParameter (ParamId::trigger, 0.0f);
    EXPECT_FALSE (w.processor.windowState.showsAudioKnobs());
    EXPECT_FALSE (probe["thresholdKnob"].isVisible());
    EXPECT_FALSE (probe["audioKnobsButton"].isVisible());

    // Coming back to Audio shows the knobs button but keeps the knobs closed, and the tool row
    // stays at 85.
    w.setParameter (ParamId::trigger, 2.0f);
    EXPECT_TRUE (probe["audioKnobsButton"].isVisible());
    EXPECT_FALSE (probe["thresholdKnob"].isVisible());
    EXPECT_EQ (probe["paintButton"].getY(), 85);
}

// The panels stack under the tool row and push the view's top edge down.
TEST (EditorLayout, PanelsTable)
{
    struct Case
    {
        const char* name;
        bool openKnobs;
        UIMode mode;
        bool paintShape;
        bool paintShown, seqShown;
        int paintY, seqY, viewY;
    };

    // The paint strip is 40 pixels tall and the sequencer bar is 60, starting at 120, or at 195
    // with the knobs open. With both shown, the sequencer bar sits 10 pixels below the strip (195
    // + 40 + 10 = 245), and the view starts at 245 + 60 = 305. The positions of hidden panels are
    // checked too.
    const Case cases[] = {
        { "none, knobs open", true, UIMode::Normal, false, false, false, 195, 195, 185 },
        { "paint strip", false, UIMode::Paint, false, true, false, 120, 170, 160 },
        { "sequencer", false, UIMode::Seq, false, false, true, 120, 120, 180 },
        { "both, knobs open", true, UIMode::Seq, true, true, true, 195, 245, 305 },
    };

    for (const auto& c : cases)
    {
        OpenEditor w;
        auto probe = w.probe();

        if (c.openKnobs)
        {
            w.openAudioKnobs();
        }

        if (c.paintShape)
            w.processor.sequencer->selectedShape = CellShape::PaintPattern;

        w.processor.setUIMode (c.mode);
        pumpMessages();

        EXPECT_EQ (probe["paintWidget"].isVisible(), c.paintShown) << c.name;
        EXPECT_EQ (probe["sequencerWidget"].isVisible(), c.seqShown) << c.name;
        EXPECT_EQ (probe["paintWidget"].getY(), c.paintY) << c.name;
        EXPECT_EQ (probe["sequencerWidget"].getY(), c.seqY) << c.name;
        EXPECT_EQ (probe["view"].getY(), c.viewY) << c.name;
        EXPECT_EQ (probe["view"].getBottom(), 640) << c.name;
        // Both panels are the window width less 15-pixel margins on each side: 640 − 30 = 610.
        EXPECT_EQ (probe["paintWidget"].getWidth(), 610) << c.name;
        EXPECT_EQ (probe["sequencerWidget"].getWidth(), 610) << c.name;
    }
}

namespace
{
// What can be shown or hidden over the view: the audio-trigger row (Audio mode
// with its knobs open), the paint strip, the sequencer tool bar and the rate dial.
struct Panels
{
    bool audio = false, paint = false, sequencer = false, rate = false;

    // Any letter other than a, p or s maps to rate. The walks use r for it.
    bool& operator[] (char c) { return c == 'a' ? audio : c == 'p' ? paint : c == 's' ? sequencer : rate; }
    std::string toString() const
    {
        return std::string (audio ? "audio " : "") + (paint ? "paint " : "") + (sequencer ? "sequencer " : "")
               + (rate ? ParamId::rate : "");
    }
    // A tuple key, so fresh layouts can be kept in a map with one entry per combination.
    auto key() const { return std::make_tuple (audio, paint, sequencer, rate); }
};

// Every component of the window, depth first, with its bounds and whether it shows.
std::vector<std::string> layoutOf (const EditorProbe& probe)
{
    // Components the probe knows are printed by name, and any others by their parent's path plus
    // their child index.
    std::map<const juce::Component*, std::string> names;
    for (const auto& [name, c] : probe.children())
        names[c] = name;

    std::vector<std::string> lines;
    // A std::function, because the lambda has to call itself to walk the tree depth first.
    std::function<void (const juce::Component&, const std::string&)> visit =
        [&] (const juce::Component& c, const std::string& path)
    {
        for (int i = 0; i < c.getNumChildComponents(); ++i)
        {
            const auto& child = *c.getChildComponent (i);
            const auto found = names.find (&child);
            const auto childPath = found != names.end() ? found->second : path + "/" + std::to_string (i);
            // One line per component: its path, its bounds, and "hidden" when it is not visible.
            lines.push_back (childPath + " " + child.getBounds().toString().toStdString() + (child.isVisible() ? "" : " hidden"));
            visit (child, childPath);
        }
    };

    visit (probe.e, "editor");
    return lines;
}

// The panels over the view as a mode shows them: the sequencer's with the paint
// strip while the paint-pattern shape is chosen.
void showViewPanels (KOLVEXAudioProcessor& processor, const Panels& panels)
{
    // Sequencer takes precedence over paint for the mode. The paint flag is passed on so the strip
    // can show with the sequencer.
    const auto mode = panels.sequencer ? UIMode::Seq : panels.paint ? UIMode::Paint : UIMode::Normal;
    processor.windowState.enter (mode, panels.paint);
}

void showPanels (KOLVEXAudioProcessor& processor, const Panels& panels)
{
    showViewPanels (processor, panels);
    // Sync 0 shows the rate dial, and 3 hides it.
    setRawParameter (processor, ParamId::sync, panels.rate ? 0.0f : 3.0f);
    setRawParameter (processor, ParamId::trigger, panels.audio ? 2.0f : 0.0f);

    // The knobs are opened only in Audio, because leaving Audio forgets open knobs.
    if (panels.audio)
        processor.windowState.toggleAudioKnobs();
}
}

// The window's layout depends only on its size and what it shows: panels shown
// and hidden in any order end where a window opened on that state starts.
TEST (EditorLayout, PanelsInAnyOrderLayOutAsAFreshWindow)
{
    // An uneven size is tested as well as the default one.
    for (auto [width, height] : { std::pair { 640, 640 }, std::pair { 1001, 777 } })
    {
        std::map<std::tuple<bool, bool, bool, bool>, std::vector<std::string>> fresh;

        const auto freshLayout = [&] (const Panels& panels)
        {
            auto& layout = fresh[panels.key()];
            // An empty entry means this combination has not been built yet, so each fresh window
            // is created once per size.
            if (layout.empty())
            {
                KOLVEXAudioProcessor processor;
                // The size is stored before the editor is created, so the editor opens at it.
                storeWindowSettings (processor, width, height, 1.0f);
                showPanels (processor, panels);
                std::unique_ptr<KOLVEXAudioProcessorEditor> editor (
                    dynamic_cast<KOLVEXAudioProcessorEditor*> (processor.createEditor()));
                pumpMessages();
                // The layout is captured after the queued updates run, so it matches what the
                // window settles on.
                layout = layoutOf ({ *editor });
            }
            return layout;
        };

        // Each letter shows or hides one of them. The first two walks pass through
        // every combination, each flipping one at a time in its own order.
        for (const std::string order : { "apasaparapasapa", "rsrprsrarsrprsr", "apsrapsr", "srpaapsr" })
        {
            OpenEditor w (width, height);
            auto probe = w.probe();
            Panels panels;
            std::string steps;

            for (char c : order)
            {
                panels[c] = ! panels[c];
                steps += c;

                switch (c)
                {
                    case 'a':
                        // Hiding the audio row only sets trigger 0, and that closes the knobs.
                        // Showing it needs the knobs button clicked after Audio is chosen.
                        w.setParameter (ParamId::trigger, panels.audio ? 2.0f : 0.0f);
                        if (panels.audio)
                            probe.click ("audioKnobsButton");
                        break;
                    case 'r': w.setParameter (ParamId::sync, panels.rate ? 0.0f : 3.0f); break;
                    default:
                        showViewPanels (w.processor, panels);
                        // The change message and the pump make the editor lay out again for the
                        // new mode.
                        w.processor.sendChangeMessage();
                        pumpMessages();
                        break;
                }

                // The walk stops at the first step where the knobs state differs, since every
                // later layout would differ too.
                ASSERT_EQ (w.processor.windowState.showsAudioKnobs(), panels.audio) << steps;
                EXPECT_EQ (layoutOf (probe), freshLayout (panels))
                    << "after " << steps << " (" << panels.toString() << ") at " << width << "x" << height;
            }
        }

        // Sixteen keys means all 2^4 on/off combinations were reached.
        EXPECT_EQ (fresh.size(), 16u) << "every combination was reached";
    }
}

// The paint strip's own controls follow the mode and the page.
TEST (EditorLayout, PaintStripControls)
{
    OpenEditor w;
    auto probe = w.probe();
    auto& strip = probe.paintWidget();

    struct Case
    {
        UIMode mode;
        int page;
        bool shown, editLit;
        const char* pageText;
    };
    for (auto c : { Case { UIMode::Normal, 0, false, false, "1-8" }, Case { UIMode::Paint, 1, true, false, "9-16" },
                    Case { UIMode::PaintEdit, 3, true, true, "25-32" } })
    {
        // The page is set before the mode switch, and the pump updates the strip with both.
        w.processor.options.paintPage = c.page;
        w.processor.setUIMode (c.mode);
        pumpMessages();

        EXPECT_EQ (strip.editButton.isVisible(), c.shown) << c.pageText;
        EXPECT_EQ (strip.prevButton.isVisible(), c.shown) << c.pageText;
        EXPECT_EQ (strip.nextButton.isVisible(), c.shown) << c.pageText;
        EXPECT_EQ (strip.pageLabel.isVisible(), c.shown) << c.pageText;
        EXPECT_EQ (strip.editButton.getToggleState(), c.editLit) << c.pageText;
        // Each page covers eight steps: page 1 is 9–16 and page 3 is 25–32.
        EXPECT_EQ (strip.pageLabel.getText(), c.pageText);
    }
}

TEST (EditorLayout, LatencyWarningFollowsTheProcessor)
{
    OpenEditor w;
    auto probe = w.probe();

    for (bool shown : { true, false })
    {
        w.processor.latency.showLatencyWarning = shown;
        // The editor picks up the flag only after a change message is handled.
        w.processor.sendChangeMessage();
        pumpMessages();
        EXPECT_EQ (probe["latencyWarning"].isVisible(), shown);
    }
}

// A queued switch shows no light until the processor has switched.
TEST (EditorLayout, PatternButtonLightsOnlyAfterTheSwitch)
{
    OpenEditor w;
    auto probe = w.probe();
    ASSERT_TRUE (probe.patternButton (0).getToggleState());

    probe.clickPattern (2);
    // The queue holds the one-based number, so button index 2 queues 3.
    EXPECT_EQ (w.processor.patterns.queuedPattern.load(), 3);
    EXPECT_FALSE (probe.patternButton (2).getToggleState());
    EXPECT_TRUE (probe.patternButton (0).getToggleState());

    // The processor switches patterns while processing a block, and the pump then updates the
    // lights.
    w.processBlock();
    pumpMessages();
    EXPECT_EQ (w.processor.patterns.pattern->index, 2);
    EXPECT_TRUE (probe.patternButton (2).getToggleState());
    EXPECT_FALSE (probe.patternButton (0).getToggleState());
}
