#include <gtest/gtest.h>

#include "CustomLookAndFeel.h"
#include "EngineHarness.h"
#include "MouseEvents.h"
#include "Multiselect.h"
#include "PaintTool.h"
#include "SequencerTool.h"
#include "SequencerWidget.h"
#include "SettingsButton.h"
#include "ToolSurface.h"
#include "UiTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

// The window's editing tools driven through their real handlers on the message
// thread while a second thread plays audio with pattern-select notes and tension
// automation: rubber-band selections moved, scaled and deleted, paint stamps,
// sequencer strokes and the sequencer tool bar, between pattern switches, mode
// changes and changes of every option of the settings menu and the window's
// option buttons. Run under ThreadSanitizer, this checks that every edit hands
// its points, and every option its value, to the engine safely.
namespace
{
constexpr int blockSize = 128;
const auto runTime = std::chrono::milliseconds (1200);
constexpr int minimumRounds = 20; // on a slow or busy machine the run takes longer instead
const juce::Rectangle<int> drawingWindow = toolSurfaceMapping().bounds();

// The settings menu's options, one group of item ids per option: a submenu of
// values (channels, controllers, modes) or a toggle of its own.
void collectOptionGroups (const juce::PopupMenu& menu, std::vector<std::vector<int>>& groups)
{
    std::vector<int> values;
    bool hasSubMenus = false;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            hasSubMenus = true;
        else if (it.getItem().itemID != 0)
            values.push_back (it.getItem().itemID);

    if (! hasSubMenus)
    {
        groups.push_back (values);
        return;
    }

    for (int id : values)
        groups.push_back ({ id });

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            collectOptionGroups (*it.getItem().subMenu, groups);
}

std::vector<std::vector<int>> optionGroups (const SettingsButton& settings)
{
    std::vector<std::vector<int>> groups;
    const auto menu = settings.buildMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Options" && it.getItem().subMenu != nullptr)
            collectOptionGroups (*it.getItem().subMenu, groups);

    return groups;
}

bool isValid (Pattern& pattern)
{
    double lastX = 0.0;

    for (const auto& p : pattern.getPoints())
    {
        if (! (p.x >= lastX && p.x <= 1.0 && p.y >= 0.0 && p.y <= 1.0 && std::isfinite (p.tension)))
            return false;

        lastX = p.x;
    }

    for (int i = 0; i <= 64; ++i)
        if (! std::isfinite (pattern.get_y_at (i / 64.0)))
            return false;

    return true;
}

struct AudioFigures
{
    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFinite { 0 };
};

// One block as a host plays it: a pattern-select note when one is due, the
// tension automated every other block, a test tone in.
void audioBlock (EngineHarness& h, juce::AudioBuffer<float>& buffer, juce::Random& random, int block, bool noteDue,
                 AudioFigures& figures)
{
    juce::MidiBuffer midi;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (block * blockSize + i)));

    if (noteDue) // channel 10 selects a pattern
        midi.addEvent (juce::MidiMessage::noteOn (10, 60 + random.nextInt (12), (juce::uint8) 100), random.nextInt (blockSize));

    if (block % 2 == 0)
        setRawParameter (h.processor, block % 6 == 0 ? ParamId::tensionatk : ParamId::tension,
                         (float) (random.nextDouble() * 2.0 - 1.0));

    h.process (buffer, midi);
    ++figures.blocks;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            figures.nonFinite += ! std::isfinite (buffer.getSample (ch, i));
}

// The window's side: the tools on surfaces of the view's size, the sequencer's
// strokes on the same drawing window and its tool bar.
struct Window
{
    explicit Window (KOLVEXAudioProcessor& p) : processor (p)
    {
        processor.setUIMode (UIMode::Seq);
        toolBar.setLookAndFeel (&look);
        toolBar.setBounds (15, 245, 610, 60);
    }

    ~Window() { toolBar.setLookAndFeel (nullptr); }

    juce::Point<float> randomPoint() const
    {
        return { (float) (drawingWindow.getX() + random.nextInt (drawingWindow.getWidth() + 1)),
                 (float) (drawingWindow.getY() + random.nextInt (drawingWindow.getHeight() + 1)) };
    }

    void selectAndMove()
    {
        selection.makeSelection (selectionMouse.at ({}), { 0, 0 }, { 430, 240 });
        selections += ! selection.isEmpty();
        juce::Point<double> centre;

        for (const auto& corner : selection.selectionArea)
            centre += corner / 4.0;

        hoverPressDragRelease (selectionMouse, centre.toFloat(), randomPoint(), juce::ModifierKeys::leftButtonModifier);
    }

    void selectAndScale()
    {
        selection.makeSelection (selectionMouse.at ({}), { 0, 0 }, { 430, 240 });

        for (int handle = 1 + random.nextInt (8), tries = 0; tries < 8; ++tries, handle = handle % 8 + 1)
            if (selection.isHandleOffered (handle))
            {
                const auto from = selection.getHandlePosition (handle).toFloat();
                const auto mods = random.nextBool() ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : ctrlLeft;
                hoverPressDragRelease (selectionMouse, from, randomPoint(), mods);
                return;
            }
    }

    void selectAndDelete()
    {
        const auto a = randomPoint().toInt(), b = randomPoint().toInt();
        selection.makeSelection (selectionMouse.at ({}), a, b);

        if (! selection.isEmpty())
        {
            Pattern::UndoStep step (*processor.patterns.viewPattern.load()); // as the Delete key does around it
            selection.deleteSelectedPoints();
            processor.createUndoPointFromSnapshot (step);
        }
    }

    void refill()
    {
        Pattern& shown = *processor.patterns.viewPattern.load();
        Pattern::UndoStep step (shown);
        shown.loadRandom (8);
        processor.createUndoPointFromSnapshot (step);
    }

    void stamp()
    {
        processor.options.paintTool = random.nextInt ((int) processor.patterns.paintPatterns.size());
        const auto at = randomPoint();

        if (random.nextBool())
            hoverPressDragRelease (stampMouse, at, randomPoint(), juce::ModifierKeys::leftButtonModifier);

        stampMouse.move (at.x, at.y);
        stampMouse.click (at.x, at.y);
        ++stamps;
    }

    void seqStroke()
    {
        if (! seq.isOpen)
            return;

        const SeqEditMode modes[] = { SeqEditMode::EditAuto, SeqEditMode::EditMax, SeqEditMode::Tension, SeqEditMode::Skew,
                                      SeqEditMode::FlipX };
        seq.editMode = modes[random.nextInt (5)];
        seq.selectedShape = (CellShape) (1 + random.nextInt (8));

        const auto mods = juce::ModifierKeys (random.nextInt (4) == 0 ? juce::ModifierKeys::rightButtonModifier
                                                                      : juce::ModifierKeys::leftButtonModifier);
        const auto start = randomPoint();
        seqMouse.downPosition = start;
        seqTool.mouseDown (seqMouse.at (start, mods));

        for (int i = 0; i < 4; ++i)
            seqTool.mouseDrag (seqMouse.at (randomPoint(), mods, 1, true));

        seqTool.mouseUp (seqMouse.at (start, mods));
        ++strokes;
    }

    void toolBarAction()
    {
        if (! seq.isOpen)
            return;

        auto press = [] (juce::Component& c) { Mouse (c).click (c.getWidth() / 2.0f, c.getHeight() / 2.0f); };

        switch (random.nextInt (4))
        {
            case 0: toolBar.onRandomMenuResult (1 + random.nextInt (3)); break;
            case 1: press (toolBar.randomButton); break;
            case 2: press (toolBar.clearButton); break;
            case 3: press (toolBar.applyButton); break;
        }

        ++toolBarActions;
    }

    // Every option at once, as the settings menu and the window's buttons set
    // them, and the trigger mode, so the engine runs the paths that read them.
    void changeOptions()
    {
        for (const auto& group : options)
            settings.handleMenuResult (group[(size_t) random.nextInt ((int) group.size())]);

        processor.options.alwaysPlaying = ! processor.options.alwaysPlaying;
        processor.options.useSidechain = ! processor.options.useSidechain;
        processor.options.useMonitor = random.nextInt (4) == 0; // mostly the delayed signal, not the detection one
        setRawParameter (processor, ParamId::trigger, (float) random.nextInt (3));
        ++optionChanges;
    }

    // One step of the message thread, chosen in turn.
    static constexpr int stepsPerRound = 15;

    void step (int n)
    {
        switch (n % stepsPerRound)
        {
            case 0: processor.setUIMode (UIMode::Normal); break;
            case 1: selectAndMove(); break;
            case 2: selectAndScale(); break;
            case 3: selectAndDelete(); break;
            case 4: refill(); break;
            case 5: processor.setUIMode (UIMode::Paint); break;
            case 6: stamp(); break;
            case 7: setRawParameter (processor, ParamId::pattern, (float) (1 + random.nextInt (12))); break;
            case 8: processor.setUIMode (UIMode::Seq); break;
            case 9: seqStroke(); break;
            case 10: seqStroke(); break;
            case 11: toolBarAction(); break;
            case 12: random.nextBool() ? seq.undo() : processor.patterns.viewPattern.load()->undo(); break;
            case 13: selection.clearSelection(); break;
            case 14: changeOptions(); break;
        }
    }

    int selections = 0, stamps = 0, strokes = 0, toolBarActions = 0, optionChanges = 0; // edits carried out

    KOLVEXAudioProcessor& processor;
    Sequencer& seq = *processor.sequencer;
    mutable juce::Random random { 11 };

    Multiselect selection { processor, toolSurfaceMapping() };
    ToolSurface<Multiselect> selectionSurface { processor, selection };
    Mouse selectionMouse { selectionSurface };

    PaintTool painter { processor, toolSurfaceMapping() };
    ToolSurface<PaintTool> stampSurface { processor, painter };
    Mouse stampMouse { stampSurface };

    SequencerTool seqTool { processor, toolSurfaceMapping() };
    juce::Component seqView;
    Mouse seqMouse { seqView };

    CustomLookAndFeel look;
    SequencerWidget toolBar { processor };

    SettingsButton settings { processor };
    const std::vector<std::vector<int>> options = optionGroups (settings);
};
} // namespace

TEST (WindowEditStress, SelectionPaintSequencerAndOptionEditsWhileAudioRuns)
{
    EngineHarness h (48000.0, blockSize);
    h.prepare();
    h.play (120.0);
    auto& processor = h.processor;
    setRawParameter (processor, ParamId::snap, 0.0f);

    auto window = std::make_unique<Window> (processor);
    pumpMessages (10);

    AudioFigures figures;
    std::atomic<bool> stop { false };
    std::atomic<int> stepsDone { 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (h.bufferChannels(), blockSize);
            juce::Random random (3);

            // The blocks run some twenty times faster than real time, with a pause
            // that leaves the message thread its turn at the locks they share. The
            // switches come about once per round of the window's steps, each at a
            // different point of it, so that however fast either side runs, the
            // sequencer stays open for strokes between them.
            int nextNoteAt = Window::stepsPerRound;

            for (int block = 0; ! stop; ++block)
            {
                const bool noteDue = stepsDone >= nextNoteAt;

                if (noteDue)
                    nextNoteAt = stepsDone + Window::stepsPerRound / 2 + random.nextInt (Window::stepsPerRound);

                audioBlock (h, buffer, random, block, noteDue, figures);
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        });

    const auto end = std::chrono::steady_clock::now() + runTime;
    int steps = 0;

    for (; steps < minimumRounds * Window::stepsPerRound || std::chrono::steady_clock::now() < end; ++steps)
    {
        window->step (steps);
        stepsDone = steps + 1;

        if (steps % 4 == 0)
            pumpMessages (1);
    }

    stop = true;
    audio.join();

    EXPECT_GT (window->selections, 0);
    EXPECT_GT (window->stamps, 0);
    EXPECT_GT (window->strokes, 0) << "the sequencer was never open for a stroke";
    EXPECT_GT (window->toolBarActions, 0);
    EXPECT_GT (window->optionChanges, 0);
    EXPECT_FALSE (window->options.empty()) << "the settings menu's options were not found";

    processor.setUIMode (UIMode::Normal);
    window.reset();
    pumpMessages (10);

    EXPECT_GT (figures.blocks.load(), 20);
    EXPECT_EQ (figures.nonFinite.load(), 0);
    EXPECT_FALSE (processor.sequencer->isOpen);

    for (auto& pattern : processor.patterns)
        EXPECT_TRUE (isValid (*pattern)) << "pattern " << pattern->index;

    for (auto& paint : processor.patterns.paintPatterns)
        EXPECT_TRUE (isValid (*paint)) << "paint pattern " << paint->index;
}
