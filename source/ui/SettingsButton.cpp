/*
 * Shows the plugin's main menu from a button drawn as three bars, and carries out the chosen item.
 * mouseDown builds the menu anew on each press from buildMenu and its submenu builders, which tick
 * items from the processor's current options and scale, and shows it asynchronously.
 * handleMenuResult maps the returned id back through the ranges in ids. Some items act at once,
 * while others go through post(), which runs them on a later message-loop pass only while the
 * button still exists. Pattern edits go through snapshotEdit for one undo step each, and in the
 * Seq mode some items are disabled or act on the sequencer.
 */
#include "SettingsButton.h"

#include "PluginProcessor.h"
#include "globals.h"
#include "model/Presets.h"

namespace
{
// Item ids: a range's first id stands for its first entry.
namespace ids
{
constexpr int scale = 1;             // 1..5: the five scales
constexpr int patternSelectOff = 10; // 10 Off, 11..26 channels 1..16, 27 Any
constexpr int dualSmooth = 30, dualTension = 31, ignoreHits = 32;
constexpr int clear = 52, copy = 53, paste = 54, invert = 55, reverse = 56, doublePattern = 57;
constexpr int sine = 100, triangle = 101, random = 102, init = 109, restorePaint = 150;
constexpr int ccOff = 300;      // 300 Off, 301..428 controllers 0..127
constexpr int ccChannel = 450;  // 450..465 channels 1..16
constexpr int hitNoteOff = 500; // 500 Off, 501..628 notes 0..127
constexpr int cv = 700, bipolarCC = 701;
constexpr int antiNoise = 710; // 710..713: the mode
constexpr int about = 1000, importPatterns = 1001, exportPatterns = 1002;
constexpr int bankFirst = 2000;      // 2000..2077: program id - 1999
constexpr int midiTriggerOff = 3010; // 3010 Off, 3011..3026 channels 1..16, 3027 Any
} // namespace ids

// Indexed by a scale item's id minus ids::scale, so id 3 selects 1.5.
constexpr float scales[] { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };
constexpr int numChannels = 16, numValues = 128, numBanks = 6;
constexpr int programsPerBank = Programs::perBank;
constexpr int menuOffsetX = 110; // the menu opens this many window pixels left of the button's bottom-right corner

// Each bank occupies programsPerBank ids, starting at ids::bankFirst.
const char* const bankNames[numBanks] { "Stutter 1", "Stutter 2", "Stutter 3", "Pattern", "Complex", "Chaos" };

bool inRange (int id, int first, int last)
{
    // Both ends are inclusive.
    return id >= first && id <= last;
}

// Off, the channels 1..16 and Any, for a channel stored as -1, 0..15 and 16.
juce::PopupMenu channelMenu (int offId, int channel)
{
    juce::PopupMenu menu;
    // For example, with offId 10 and channel 0, item 11 "1" is ticked, and Any is item 27.
    // handleMenuResult maps an id back by subtracting offId and 1: 10 gives -1, 11 gives 0 and 27
    // gives 16.
    menu.addItem (offId, "Off", true, channel == -1);
    for (int c = 1; c <= numChannels; ++c)
        menu.addItem (offId + c, juce::String (c), true, channel == c - 1);
    menu.addItem (offId + numChannels + 1, "Any", true, channel == Options::anyChannel);
    return menu;
}

// "60 C4": the number, the note name and the octave, note 0 being C-1.
juce::String noteText (int note)
{
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Note 61 gives names[1] and octave 61 / 12 - 1 = 4, so "61 C#4".
    return juce::String (note) + " " + names[note % 12] + juce::String (note / 12 - 1);
}

// Off, then 128 numbers; the stored value is the number + 1, 0 for off.
juce::PopupMenu numberMenu (int offId, int stored, const std::function<juce::String (int)>& text)
{
    juce::PopupMenu menu;
    // The ids are laid out so that id minus offId equals the stored value. For example, controller
    // 7 is id 308 and is stored as 8.
    menu.addItem (offId, "Off", true, stored == 0);
    menu.addSeparator();
    for (int n = 0; n < numValues; ++n)
        menu.addItem (offId + 1 + n, text (n), true, stored == n + 1);
    return menu;
}
} // namespace

SettingsButton::SettingsButton (KOLVEXAudioProcessor& p) : audioProcessor (p) {}

SettingsButton::~SettingsButton() = default;

void SettingsButton::paint (juce::Graphics& g)
{
    constexpr float barHeight = 3.0f, corner = 2.0f, x = 2.0f, y = 4.0f;
    const auto w = (float) juce::jmax (getWidth() - 4, 0);
    // The three bars start at y = 4, sit at the middle and end at y + h, with h clamped at zero. A
    // height of 20 gives h = 12 and bar tops at 4, 8.5 and 13.
    const auto h = (float) juce::jmax (getHeight() - 8, 0);

    g.setColour (globals::COLOR_ACTIVE);
    g.fillRoundedRectangle (x, y, w, barHeight, corner);
    g.fillRoundedRectangle (x, y + h / 2.0f - barHeight / 2.0f, w, barHeight, corner);
    g.fillRoundedRectangle (x, y + h - barHeight, w, barHeight, corner);
}

void SettingsButton::mouseDown (const juce::MouseEvent&)
{
    // The target component gives the menu and its submenus the window's scale.
    const auto corner = localPointToGlobal (juce::Point<int> (getWidth() - menuOffsetX, getHeight()));
    const auto options =
        juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ corner.x, corner.y, 1, 1 });

    // A dismissed menu returns 0, which matches no id in handleMenuResult, so nothing happens.
    buildMenu().showMenuAsync (options,
                               [safe = juce::Component::SafePointer<SettingsButton> (this)] (int id)
                               {
                                   if (safe != nullptr)
                                       safe->handleMenuResult (id);
                               });
}

//==============================================================================
// The menu

bool SettingsButton::inSeq() const
{
    return audioProcessor.windowState.mode() == UIMode::Seq;
}

juce::PopupMenu SettingsButton::buildMenu() const
{
    // In the Seq mode, Copy, Paste, Invert, Reverse and the shape loads are greyed out, and Clear
    // is relabelled Reset. Double stays enabled in both modes.
    const bool seq = inSeq();
    juce::PopupMenu menu;
    menu.addSubMenu ("UI Scale", scaleMenu());
    menu.addSubMenu ("Options", optionsMenu());
    menu.addSeparator();
    menu.addItem (ids::copy, "Copy", ! seq, false);
    menu.addItem (ids::paste, "Paste", ! seq, false);
    menu.addItem (ids::invert, "Invert", ! seq, false);
    menu.addItem (ids::reverse, "Reverse", ! seq, false);
    menu.addItem (ids::doublePattern, "Double", true, false);
    menu.addItem (ids::clear, seq ? "Reset" : "Clear", true, false);
    menu.addSeparator();
    menu.addSubMenu ("Load", loadMenu());
    menu.addItem (ids::about, "About", true, false);
    return menu;
}

juce::PopupMenu SettingsButton::scaleMenu() const
{
    juce::PopupMenu menu;
    // The item whose constant equals the stored scale is ticked, which works because setScale
    // stores these same constants.
    for (int i = 0; i < (int) std::size (scales); ++i)
        menu.addItem (ids::scale + i, juce::String (juce::roundToInt (scales[i] * 100.0f)) + "%", true,
                      audioProcessor.windowState.scale() == scales[i]);
    return menu;
}

juce::PopupMenu SettingsButton::optionsMenu() const
{
    const auto& p = audioProcessor.options;

    juce::PopupMenu antiNoise; // not in the order of the modes
    // The loop fixes the menu order, while each label and id are taken from the mode's number.
    for (auto mode : { AntiNoiseMode::Off, AntiNoiseMode::Linear, AntiNoiseMode::Normal, AntiNoiseMode::High })
    {
        static const char* const names[] { "Off", "Normal", "High", "Linear" };
        antiNoise.addItem (ids::antiNoise + (int) mode, names[(int) mode], true, p.antiNoise == (int) mode);
    }

    juce::PopupMenu audioTrigger;
    audioTrigger.addItem (ids::ignoreHits, "Ignore hits while playing", true, p.audioIgnoreHitsWhilePlaying);

    juce::PopupMenu menu;
    menu.addSubMenu ("Anti-noise", antiNoise);
    menu.addSubMenu ("Output", outputMenu());
    menu.addSubMenu ("MIDI trigger chn", channelMenu (ids::midiTriggerOff, p.midiTriggerChn));
    menu.addSubMenu ("Pattern select chn", channelMenu (ids::patternSelectOff, p.triggerChn));
    menu.addSubMenu ("Audio trigger", audioTrigger);
    menu.addSeparator();
    menu.addItem (ids::dualSmooth, "Dual smooth", true, p.dualSmooth);
    menu.addItem (ids::dualTension, "Dual tension", true, p.dualTension);
    return menu;
}

juce::PopupMenu SettingsButton::outputMenu() const
{
    const auto& p = audioProcessor.options;

    juce::PopupMenu ccChannel;
    // The ids run from 450 to 465 for the stored channels 0 to 15; this menu has no Off item.
    for (int c = 1; c <= numChannels; ++c)
        ccChannel.addItem (ids::ccChannel + c - 1, juce::String (c), true, p.outputCCChan == c - 1);

    juce::PopupMenu menu;
    menu.addItem (ids::cv, "CV", true, p.outputCV);
    menu.addSubMenu ("CC", numberMenu (ids::ccOff, p.outputCC, [] (int n) { return juce::String (n); }));
    menu.addSubMenu ("CC Channel", ccChannel);
    menu.addSubMenu ("Audio Trig. MIDI", numberMenu (ids::hitNoteOff, p.outputATMIDI, noteText));
    menu.addSeparator();
    menu.addItem (ids::bipolarCC, "Bipolar CC", true, p.bipolarCC);
    return menu;
}

juce::PopupMenu SettingsButton::loadMenu() const
{
    const bool seq = inSeq();
    const auto& names = Presets::getProgramNames();

    juce::PopupMenu menu;
    menu.addItem (ids::sine, "Sine", ! seq, false);
    menu.addItem (ids::triangle, "Triangle", ! seq, false);
    menu.addItem (ids::random, "Random", ! seq, false);
    menu.addSeparator();
    menu.addItem (ids::init, "Init", true, false);

    for (int bank = 0; bank < numBanks; ++bank)
    {
        // Program ids are the menu id minus 1999, so each bank's Load All is one program and its
        // entries are the next programsPerBank - 1.
        const int loadAll = ids::bankFirst + programsPerBank * bank;
        juce::PopupMenu items;
        items.addItem (loadAll, "Load All", true, false);
        items.addSeparator();
        // The loop stops one id short of the next bank's Load All.
        for (int id = loadAll + 1; id < loadAll + programsPerBank; ++id)
            items.addItem (id, names[(size_t) (id - ids::bankFirst + 1)], true, false);
        menu.addSubMenu (bankNames[bank], items);
    }

    menu.addSeparator();
    menu.addItem (ids::importPatterns, "Import Pats", true, false);
    menu.addItem (ids::exportPatterns, "Export Pats", true, false);

    juce::PopupMenu other;
    other.addItem (ids::restorePaint, "Restore paint patterns", true, false);
    menu.addSubMenu ("Other", other);
    return menu;
}

//==============================================================================
// The chosen item

void SettingsButton::handleMenuResult (int id)
{
    auto& p = audioProcessor;
    // Loaded once up front for the actions below that run at once; the posted actions read the
    // processor again when they run.
    Pattern& view = *p.patterns.viewPattern.load();

    // The host hears of an option only when its value changed.
    const auto setOption = [&p] (auto& option, auto value)
    {
        if (option == value)
            return;

        option = value;
        p.tellHostStateChanged();
    };

    // Each range is inclusive and checked in order; ids outside every range, such as 0, fall
    // through without effect.
    if (inRange (id, ids::scale, ids::scale + 4))
        setScale (id - ids::scale);
    else if (inRange (id, ids::patternSelectOff, ids::patternSelectOff + 17))
        setOption (p.options.triggerChn, id - ids::patternSelectOff - 1);
    else if (inRange (id, ids::midiTriggerOff, ids::midiTriggerOff + 17))
        setOption (p.options.midiTriggerChn, id - ids::midiTriggerOff - 1);
    else if (id == ids::dualSmooth)
    {
        // The toggle always changes the value, so the host is told; the UI callback then runs if
        // one is set.
        setOption (p.options.dualSmooth, ! p.options.dualSmooth);
        call (onToggleUI);
    }
    else if (id == ids::dualTension)
        post (
            [] (SettingsButton& b)
            {
                b.audioProcessor.options.toggleDualTension();
                b.audioProcessor.onTensionChange();
                b.audioProcessor.tellHostStateChanged();
                call (b.onToggleUI);
            });
    else if (id == ids::ignoreHits)
        post (
            [] (SettingsButton& b)
            {
                b.audioProcessor.options.toggleIgnoreHitsWhilePlaying();
                b.audioProcessor.tellHostStateChanged();
            });
    else if (id == ids::clear)
    {
        // In Seq, the cells are emptied with an undo step and rebuilt. Otherwise, the shown
        // pattern loses all its points as one undo step.
        if (inSeq())
            resetCells();
        else
            snapshotEdit ([] (Pattern& pattern) { pattern.replacePoints ({}); });
    }
    else if (id == ids::copy)
        view.copy();
    else if (id == ids::paste)
        snapshotEdit ([] (Pattern& pattern) { pattern.paste(); });
    else if (id == ids::invert)
        snapshotEdit (
            [] (Pattern& pattern)
            {
                auto points = pattern.getPoints();
                for (auto& point : points)
                    point.y = 1.0 - point.y;
                pattern.replacePoints (std::move (points));
            });
    else if (id == ids::reverse)
        snapshotEdit ([] (Pattern& pattern) { pattern.reverse(); });
    else if (id == ids::doublePattern)
    {
        if (inSeq())
            p.sequencer->doublePattern();
        else
            snapshotEdit ([] (Pattern& pattern) { pattern.doublePattern(); });
    }
    else if (id == ids::sine || id == ids::triangle || id == ids::random)
    {
        // no undo step: what a shape load replaces is not kept
        if (id == ids::sine)
            view.loadSine();
        else if (id == ids::triangle)
            view.loadTriangle();
        else
            view.loadRandom (p.getCurrentGrid());

        p.tellHostStateChanged (view);
    }
    else if (id == ids::init)
    {
        // Init loads program 0 at once, whereas bank programs are loaded through post.
        p.loadProgram (0);
        p.tellHostStateChanged();
    }
    else if (id == ids::restorePaint)
        p.restorePaintPatterns();
    else if (inRange (id, ids::ccOff, ids::ccOff + numValues))
        setOption (p.options.outputCC, id - ids::ccOff);
    else if (inRange (id, ids::ccChannel, ids::ccChannel + numChannels - 1))
        setOption (p.options.outputCCChan, id - ids::ccChannel);
    else if (inRange (id, ids::hitNoteOff, ids::hitNoteOff + numValues))
        setOption (p.options.outputATMIDI, id - ids::hitNoteOff);
    else if (id == ids::cv)
        setOption (p.options.outputCV, ! p.options.outputCV);
    else if (id == ids::bipolarCC)
        setOption (p.options.bipolarCC, ! p.options.bipolarCC);
    else if (inRange (id, ids::antiNoise, ids::antiNoise + 3))
        post (
            [mode = id - ids::antiNoise] (SettingsButton& b)
            {
                const bool changed = b.audioProcessor.options.antiNoise != mode;
                b.audioProcessor.setAntiNoise (mode);

                if (changed)
                    b.audioProcessor.tellHostStateChanged();
            });
    else if (id == ids::about)
        call (onAbout);
    else if (id == ids::importPatterns)
        post ([] (SettingsButton& b) { b.importPatterns(); });
    else if (id == ids::exportPatterns)
        post ([] (SettingsButton& b) { b.exportPatterns(); });
    else if (inRange (id, ids::bankFirst, ids::bankFirst + numBanks * programsPerBank - 1))
        post (
            [program = id - ids::bankFirst + 1] (SettingsButton& b)
            {
                b.audioProcessor.loadProgram (program);
                b.audioProcessor.tellHostStateChanged();
            });
}

// The same scale chosen again still saves and calls back.
void SettingsButton::setScale (int index)
{
    // The index is 0 to 4, guaranteed by the range check in handleMenuResult.
    audioProcessor.windowState.setScale (scales[index]);
    audioProcessor.saveSettings();
    call (onScaleChange);
}

// One undo step of the shown pattern when the edit changed its points.
void SettingsButton::snapshotEdit (const std::function<void (Pattern&)>& edit)
{
    Pattern& view = *audioProcessor.patterns.viewPattern.load();
    // The step is created before the edit so it captures the points as they were, and it is
    // recorded after the edit has run.
    Pattern::UndoStep step (view);
    edit (view);
    audioProcessor.createUndoPointFromSnapshot (step);
}

void SettingsButton::resetCells()
{
    auto& sequencer = *audioProcessor.sequencer;
    // The same order as the tool bar's Reset: snapshot, clear, undo step, build. Unlike that
    // Reset, the edit mode is left unchanged.
    auto snapshot = sequencer.cells;
    sequencer.cells.clear();
    sequencer.createUndo (std::move (snapshot));
    sequencer.build();
}

// Every pattern holds its own points while a dialog is open; the window returns
// to the Normal mode meanwhile.
void SettingsButton::importPatterns()
{
    // The sequencer is closed before the dialog opens, and the window is switched to Normal
    // afterwards.
    audioProcessor.sequencer->close();
    audioProcessor.patternManager.importPatterns (audioProcessor.tensions(), window());
    audioProcessor.setUIMode (UIMode::Normal);
}

void SettingsButton::exportPatterns()
{
    audioProcessor.sequencer->close();
    audioProcessor.patternManager.exportPatterns (window());
    audioProcessor.setUIMode (UIMode::Normal);
}

// The window the dialogs and boxes belong to: they close with it.
juce::Component* SettingsButton::window()
{
    // Falls back to the button itself when it sits outside an editor.
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        return editor;

    return this;
}

void SettingsButton::post (std::function<void (SettingsButton&)> action)
{
    // The SafePointer is checked when the action runs, so a button deleted in the meantime drops
    // it.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<SettingsButton> (this), action = std::move (action)]
        {
            if (safe != nullptr)
                action (*safe);
        });
}

void SettingsButton::call (const std::function<void()>& callback)
{
    // An unset callback is skipped, so the owner may leave any of them empty.
    if (callback)
        callback();
}
