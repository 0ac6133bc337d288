#include "PluginEditor.h"

#include "EditorFactory.h"
#include "Parameters.h"
#include "globals.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int numPatternButtons = 12;
constexpr int patternRadioGroup = 1337;

const juce::Colour labelGrey { 0x99999999 };
const juce::Colour shadowColour { 0x40000000 };

// The looks of the open windows, oldest first. JUCE draws every font through
// the default look, so when the window whose look is the default closes, the
// default passes to another open window's look instead of lapsing to JUCE's.
std::vector<juce::LookAndFeel*>& openWindowLooks()
{
    static std::vector<juce::LookAndFeel*> looks;
    return looks;
}

void setColours (juce::Component& c, std::initializer_list<int> ids, juce::Colour colour)
{
    for (auto id : ids)
        c.setColour (id, colour);
}

void makeTransparent (juce::Component& c)
{
    c.setAlpha (0.0f);
}

// The window's rows, top to bottom, each one gap under the last one shown.
// Controls run left to right from the left margin, and right to left from
// the right margin for the group anchored there.
namespace layout
{
constexpr int margin = 15; // from the window's sides and top to its controls
constexpr int rowHeight = 25;
constexpr int rowGap = 10; // between rows, and between most neighbours in a row

// the top row: title, sync, rate, trigger, algorithm, audio-knobs icon; mix and settings on the right
constexpr int titleWidth = 100;
constexpr int titleHeight = 30;
constexpr int titleRise = 3; // the title's larger letters start above the row
constexpr int syncMenuWidth = 90;
constexpr int rateDialWidth = 50;
constexpr int rateDialGap = 5;
constexpr int triggerLabelWidth = 60;
constexpr int menuWidth = 75; // the trigger, algorithm, pattern-sync and point menus
constexpr int iconSize = 25;  // the square buttons
constexpr int mixDialWidth = 30;

// the pattern row: the twelve buttons as one bar, then pattern sync
constexpr int patternButtonWidth = 23;
constexpr int patternButtonStep = 22; // neighbours share their edge pixel
constexpr int patSyncLabelWidth = 80;

// the audio-trigger row, shown with the audio knobs: knobs, level display, two buttons on the right
constexpr int audioRowHeight = 65;
constexpr int knobWidth = 80;
constexpr int knobStep = 75; // the knobs' empty margins overlap
constexpr int audioButtonWidth = 80;

// the tool row: modes, point type and loop; undo, redo, rotate, grid and snap on the right
constexpr int modeButtonWidth = 75;
constexpr int pointIconGap = 8;      // either side of the point-mode icon
constexpr int arrowButtonWidth = 20; // undo, redo and the two rotate buttons
constexpr int undoGap = 15;
constexpr int gridWidth = 50;
constexpr int snapWidth = 60;

// the panels over the view
constexpr int paintStripWidth = 610;
constexpr int paintStripHeight = 40;
constexpr int sequencerHeight = 60;

// the latency warning, centred near the view's bottom
constexpr int warningWidth = 300;
constexpr int warningHeight = 25;
constexpr int warningLift = 20;
}
}

KOLVEXAudioProcessorEditor::KOLVEXAudioProcessorEditor (KOLVEXAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      audioProcessor (p)
{
    // another instance may have saved a new scale, size or paint patterns
    audioProcessor.loadSettings();

    setResizable (true, false);
    setResizeLimits (WindowState::minSize, WindowState::minSize, WindowState::maxSize, WindowState::maxSize);
    setSize (audioProcessor.windowState.width(), audioProcessor.windowState.height());
    applyScale();

    audioProcessor.addChangeListener (this);
    audioProcessor.params.addParameterListener (ParamId::sync, this);
    audioProcessor.params.addParameterListener (ParamId::trigger, this);

    addTopRow();
    addPatternButtons();
    addAudioControls();
    addToolRow();
    addPanels();
    nameChildren();
    installLookAndFeel();

    init = true;
    toggleUIComponents();
    listenToWindowKeys();
}

// Each child carries the name of its member, so that it can be found by name
// (as the window tests find them) without knowing the editor's insides.
void KOLVEXAudioProcessorEditor::nameChildren()
{
    const std::pair<juce::Component*, const char*> named[] {
        { &titleLabel, "titleLabel" },
        { &syncMenu, "syncMenu" },
        { rateDial.get(), "rateDial" },
        { &triggerLabel, "triggerLabel" },
        { &triggerMenu, "triggerMenu" },
        { &algoMenu, "algoMenu" },
        { &audioKnobsButton, "audioKnobsButton" },
        { settingsButton.get(), "settingsButton" },
        { mixDial.get(), "mixDial" },
        { &patSyncLabel, "patSyncLabel" },
        { &patSyncMenu, "patSyncMenu" },
        { thresholdKnob.get(), "thresholdKnob" },
        { senseKnob.get(), "senseKnob" },
        { lowCutKnob.get(), "lowCutKnob" },
        { highCutKnob.get(), "highCutKnob" },
        { offsetKnob.get(), "offsetKnob" },
        { audioDisplay.get(), "audioDisplay" },
        { &sidechainButton, "sidechainButton" },
        { &monitorButton, "monitorButton" },
        { &paintButton, "paintButton" },
        { &seqButton, "seqButton" },
        { &pointLabel, "pointLabel" },
        { &pointMenu, "pointMenu" },
        { &loopButton, "loopButton" },
        { &snapButton, "snapButton" },
        { gridSelector.get(), "gridSelector" },
        { &rotRightButton, "rotRightButton" },
        { &rotLeftButton, "rotLeftButton" },
        { &redoButton, "redoButton" },
        { &undoButton, "undoButton" },
        { paintWidget.get(), "paintWidget" },
        { sequencerWidget.get(), "sequencerWidget" },
        { view.get(), "view" },
        { about.get(), "about" },
        { &latencyWarning, "latencyWarning" },
    };

    for (const auto& [child, name] : named)
        child->setName (name);

    for (size_t i = 0; i < patternButtons.size(); ++i)
        patternButtons[i]->setName ("pattern" + juce::String (i + 1));
}

KOLVEXAudioProcessorEditor::~KOLVEXAudioProcessorEditor()
{
    if (keyCatcher != nullptr)
        keyCatcher->removeKeyListener (this);

    audioProcessor.saveSettings();
    setLookAndFeel (nullptr);

    auto& looks = openWindowLooks();
    looks.erase (std::remove (looks.begin(), looks.end(), customLookAndFeel.get()), looks.end());

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == customLookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (looks.empty() ? nullptr : looks.back());

    customLookAndFeel.reset();

    audioProcessor.params.removeParameterListener (ParamId::sync, this);
    audioProcessor.params.removeParameterListener (ParamId::trigger, this);
    audioProcessor.removeChangeListener (this);
}

//==============================================================================
// Construction

void KOLVEXAudioProcessorEditor::addTopRow()
{
    auto& params = audioProcessor.params;

    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    titleLabel.setFont (juce::Font (26.0f));
    titleLabel.setText ("KOL-VEX", juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    syncMenu.setTooltip ("Tempo sync");
    syncMenu.addSectionHeading ("Tempo Sync");
    syncMenu.addItem ("Rate Hz", 1);
    syncMenu.addSectionHeading ("Straight");
    syncMenu.addItemList ({ "1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars" }, 2);
    syncMenu.addSectionHeading ("Triplet");
    syncMenu.addItemList ({ "1/16T", "1/8T", "1/4T", "1/2T", "1/1T" }, 9);
    syncMenu.addSectionHeading ("Dotted");
    syncMenu.addItemList ({ "1/16.", "1/8.", "1/4.", "1/2.", "1/1." }, 14);
    syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (params, ParamId::sync, syncMenu);
    addAndMakeVisible (syncMenu);

    rateDial =
        std::make_unique<TextDial> (audioProcessor, ParamId::rate, "", TextDialMode::Frequency, 16.0f, juce::Colours::white);
    addAndMakeVisible (*rateDial);

    triggerLabel.setColour (juce::Label::textColourId, labelGrey);
    triggerLabel.setFont (juce::Font (16.0f));
    triggerLabel.setJustificationType (juce::Justification::centredRight);
    triggerLabel.setText ("Trigger", juce::dontSendNotification);
    addAndMakeVisible (triggerLabel);

    triggerMenu.setTooltip ("Envelope trigger:\nSync - song playback\nMIDI - midi notes\nAudio - audio input");
    triggerMenu.addSectionHeading ("Trigger");
    triggerMenu.addItemList ({ "Sync", "MIDI", "Audio" }, 1);
    triggerAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (params, ParamId::trigger, triggerMenu);
    addAndMakeVisible (triggerMenu);

    algoMenu.setTooltip ("Algorithm used for transient detection");
    algoMenu.addItemList ({ "Simple", "Drums" }, 1);
    setColours (algoMenu, { juce::ComboBox::arrowColourId, juce::ComboBox::textColourId, juce::ComboBox::outlineColourId },
                globals::COLOR_AUDIO);
    algoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (params, ParamId::algo, algoMenu);
    addAndMakeVisible (algoMenu);

    makeTransparent (audioKnobsButton);
    audioKnobsButton.onClick = [this] { toggleAudioKnobs(); };
    addAndMakeVisible (audioKnobsButton);

    settingsButton = std::make_unique<SettingsButton> (audioProcessor);
    settingsButton->onScaleChange = [this] { applyUserScale(); };
    settingsButton->onToggleUI = [this] { toggleUIComponents(); };
    settingsButton->onAbout = [this] { about->setVisible (true); };
    addAndMakeVisible (*settingsButton);

    mixDial = std::make_unique<TextDial> (audioProcessor, ParamId::mix, "Mix ", TextDialMode::Percent, 14.0f, labelGrey);
    addAndMakeVisible (*mixDial);
}

void KOLVEXAudioProcessorEditor::addPatternButtons()
{
    for (int i = 0; i < numPatternButtons; ++i)
    {
        auto button = std::make_unique<juce::TextButton> (juce::String (i + 1));
        button->setRadioGroupId (patternRadioGroup);
        button->setToggleState (audioProcessor.patterns.pattern->index == i, juce::dontSendNotification);
        button->setClickingTogglesState (false);
        setColours (*button, { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId }, globals::COLOR_BG);
        button->setColour (juce::TextButton::buttonColourId, globals::COLOR_ACTIVE_DARK);
        button->setColour (juce::TextButton::buttonOnColourId, globals::COLOR_ACTIVE);
        button->setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0)
                                   | (i < numPatternButtons - 1 ? juce::Button::ConnectedOnRight : 0));
        button->setComponentID (i == 0 ? "leftPattern" : i == numPatternButtons - 1 ? "rightPattern" : "pattern");
        // the button lights when the processor has switched, not on the click
        button->onClick = [this, i] { post ([i] (auto& e) { e.choosePattern (i + 1); }); };
        addAndMakeVisible (*button);
        patternButtons.push_back (std::move (button));
    }

    patSyncLabel.setColour (juce::Label::textColourId, labelGrey);
    patSyncLabel.setFont (juce::Font (16.0f));
    patSyncLabel.setText ("Pat. Sync", juce::dontSendNotification);
    patSyncLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (patSyncLabel);

    patSyncMenu.setTooltip ("Changes pattern in sync with song position during playback");
    patSyncMenu.addSectionHeading ("Pattern Sync");
    patSyncMenu.addItemList ({ "Off", "1/4 Beat", "1/2 Beat", "1 Beat", "2 Beats", "4 Beats" }, 1);
    patSyncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (audioProcessor.params,
                                                                                                  ParamId::patsync, patSyncMenu);
    addAndMakeVisible (patSyncMenu);
}

void KOLVEXAudioProcessorEditor::addAudioControls()
{
    const auto addKnob =
        [this] (std::unique_ptr<Rotary>& knob, const char* id, const char* name, RotaryLabel label, bool isSymmetric)
    {
        knob = std::make_unique<Rotary> (audioProcessor, id, name, label, isSymmetric, true);
        addAndMakeVisible (*knob);
    };

    addKnob (thresholdKnob, ParamId::threshold, "Thres", RotaryLabel::GainDb, false);
    addKnob (senseKnob, ParamId::sense, "Sense", RotaryLabel::Percent, false);
    addKnob (lowCutKnob, ParamId::lowcut, "Low Cut", RotaryLabel::HzLowCut, false);
    addKnob (highCutKnob, ParamId::highcut, "Hi Cut", RotaryLabel::HzHighCut, false);
    addKnob (offsetKnob, ParamId::offset, "Offset", RotaryLabel::OffsetMs, true);

    audioDisplay = std::make_unique<AudioDisplay> (audioProcessor);
    addAndMakeVisible (*audioDisplay);

    const auto addAudioButton = [this] (juce::TextButton& button, const char* tooltip, const char* text)
    {
        button.setTooltip (tooltip);
        button.setButtonText (text);
        button.setComponentID ("button");
        setColours (button,
                    { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId, juce::TextButton::textColourOffId },
                    globals::COLOR_AUDIO);
        button.setColour (juce::TextButton::textColourOnId, globals::COLOR_BG);
        addAndMakeVisible (button);
    };

    addAudioButton (sidechainButton, "Use sidechain for transient detection", "Sidechain");
    sidechainButton.onClick = [this]
    {
        post (
            [] (auto& e)
            {
                e.audioProcessor.options.toggleSidechain();
                e.audioProcessor.tellHostStateChanged();
                e.toggleUIComponents();
            });
    };

    addAudioButton (monitorButton, "Monitor signal used for transient detection", "Monitor");
    monitorButton.onClick = [this]
    {
        post (
            [] (auto& e)
            {
                e.audioProcessor.options.toggleMonitor();
                e.audioProcessor.tellHostStateChanged();
                e.toggleUIComponents();
            });
    };
}

void KOLVEXAudioProcessorEditor::addToolRow()
{
    const auto addTextButton = [this] (juce::TextButton& button, const char* text)
    {
        button.setButtonText (text);
        button.setComponentID ("button");
        addAndMakeVisible (button);
    };

    addTextButton (paintButton, "Paint");
    paintButton.onClick = [this] { toggleMode (UIMode::Paint); };
    addTextButton (seqButton, "Seq");
    seqButton.onClick = [this] { toggleMode (UIMode::Seq); };

    // marks where paint() draws the point-mode icon
    pointLabel.setText ("p", juce::dontSendNotification);
    addAndMakeVisible (pointLabel);
    pointLabel.setVisible (false);

    pointMenu.setTooltip ("Point mode\nRight click points to change mode");
    pointMenu.addSectionHeading ("Point Mode");

    for (int type = 0; type < (int) pointTypeNames.size(); ++type)
        pointMenu.addItem (pointTypeNames[(size_t) type].shortened, type + 1);

    pointMenu.setSelectedId (audioProcessor.options.pointMode + 1, juce::dontSendNotification);
    pointMenu.onChange = [this]
    {
        post (
            [] (auto& e)
            {
                e.audioProcessor.options.pointMode = e.pointMenu.getSelectedId() - 1;
                e.audioProcessor.tellHostStateChanged();
            });
    };
    addAndMakeVisible (pointMenu);

    loopButton.setTooltip ("Toggle continuous play");
    setColours (loopButton, { juce::TextButton::buttonColourId, juce::ComboBox::outlineColourId },
                juce::Colours::transparentWhite);
    loopButton.onClick = [this]
    {
        post (
            [] (auto& e)
            {
                e.audioProcessor.options.toggleAlwaysPlaying();
                e.audioProcessor.tellHostStateChanged();
                e.repaint();
            });
    };
    addAndMakeVisible (loopButton);

    snapButton.setTooltip ("Toggle snap by using shift key"); // Shift reverses the snap setting in the view
    addTextButton (snapButton, "Snap");
    snapButton.setClickingTogglesState (true);
    snapAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.params, ParamId::snap, snapButton);

    gridSelector = std::make_unique<GridSelector> (audioProcessor, false);
    gridSelector->setTooltip ("Grid size can also be set using mouse wheel on view");
    addAndMakeVisible (*gridSelector);

    const auto addIconButton = [this] (juce::TextButton& button, std::function<void (KOLVEXAudioProcessorEditor&)> action)
    {
        makeTransparent (button);
        button.onClick = [this, action] { post (action); };
        addAndMakeVisible (button);
    };

    addIconButton (rotRightButton, [] (auto& e) { e.rotate (1); });
    addIconButton (rotLeftButton, [] (auto& e) { e.rotate (-1); });
    redoButton.setButtonText ("redo");
    redoButton.setComponentID ("button");
    addIconButton (redoButton, [] (auto& e) { e.undoOrRedo (false); });
    undoButton.setButtonText ("undo");
    undoButton.setComponentID ("button");
    addIconButton (undoButton, [] (auto& e) { e.undoOrRedo (true); });
}

void KOLVEXAudioProcessorEditor::addPanels()
{
    paintWidget = std::make_unique<PaintToolWidget> (audioProcessor);
    addAndMakeVisible (*paintWidget);

    sequencerWidget = std::make_unique<SequencerWidget> (audioProcessor);
    addAndMakeVisible (*sequencerWidget);

    view = std::make_unique<View> (audioProcessor);
    addAndMakeVisible (*view);

    about = std::make_unique<About>();
    addAndMakeVisible (*about);
    about->setVisible (false);

    latencyWarning.setText ("Plugin latency has changed, restart playback", juce::dontSendNotification);
    latencyWarning.setColour (juce::Label::backgroundColourId, juce::Colour (0x80000000));
    latencyWarning.setJustificationType (juce::Justification::centred);
    latencyWarning.setColour (juce::Label::textColourId, globals::COLOR_ACTIVE);
    addAndMakeVisible (latencyWarning);
}

void KOLVEXAudioProcessorEditor::installLookAndFeel()
{
    customLookAndFeel = std::make_unique<CustomLookAndFeel>();
    openWindowLooks().push_back (customLookAndFeel.get());
    juce::LookAndFeel::setDefaultLookAndFeel (customLookAndFeel.get());
    setLookAndFeel (customLookAndFeel.get());
}

void KOLVEXAudioProcessorEditor::showing (bool seen)
{
    constexpr int tooltipDelayMs = 700;

    if (seen && tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, tooltipDelayMs);
    else if (! seen)
        tooltipWindow.reset();

    relayout.setPolling (seen);
}

//==============================================================================
// Scale

void KOLVEXAudioProcessorEditor::setScaleFactor (float newHostScale)
{
    hostScale = newHostScale;
    applyScale();
}

// The user's scale comes from the settings menu and file; a host's call must not undo it.
void KOLVEXAudioProcessorEditor::applyScale()
{
    juce::AudioProcessorEditor::setScaleFactor (hostScale * audioProcessor.windowState.scale());
}

// A scale chosen in the settings menu: the user's size at that scale, or the largest
// that the screen has room for. Scale and size change in the order that keeps each
// request to the host within that room.
void KOLVEXAudioProcessorEditor::applyUserScale()
{
    const auto& window = audioProcessor.windowState;
    const auto scale = hostScale * window.scale();
    const auto size = WindowSizing::fitting ({ window.width(), window.height() }, scale, WindowSizing::roomOnScreen (*this),
                                             WindowState::minSize, WindowState::maxSize);
    const auto growing = scale > getTransform().mat00; // the scale setScaleFactor gave it last

    sizing.asked (size);

    if (growing)
        setSize (size.getWidth(), size.getHeight());

    applyScale();
    setSize (size.getWidth(), size.getHeight());
}

//==============================================================================
// Layout

void KOLVEXAudioProcessorEditor::resized()
{
    if (! init)
        return;

    // JUCE's VST3 layer gives the window whatever size the host's onSize asks for,
    // and a host may ask without checking the size first (Ardour does, when its
    // window is resized): lay out at the nearest allowed size at once and take
    // that size on a later turn, where the change reaches the host, which then
    // resizes its window to fit.
    const auto bounds = allowedSize (getLocalBounds());

    if (bounds != getLocalBounds())
        holdToLimitsLater();

    // the host's own size, kept against the window's request, is not the user's
    if (sizing.isUsersSize (bounds))
        audioProcessor.windowState.setSize (bounds.getWidth(), bounds.getHeight());

    layOut (bounds);
}

void KOLVEXAudioProcessorEditor::layOut (juce::Rectangle<int> bounds)
{
    using namespace layout;

    about->setBounds (bounds);

    // What is left under the rows laid out so far.
    auto area = bounds.reduced (margin, 0).withTrimmedTop (margin);

    // The next row, one gap under the last shown one. A hidden row keeps its
    // place there but takes no height, so what follows moves up into it.
    const auto nextRow = [&area] (int height, bool shown)
    {
        const auto row = area.withTrimmedTop (rowGap).withHeight (height);
        if (shown)
            area.setTop (row.getBottom());
        return row;
    };

    const auto topRow = area.removeFromTop (rowHeight);
    const auto patternRow = nextRow (rowHeight, true);
    const auto audioRow = nextRow (audioRowHeight, thresholdKnob->isVisible());
    const auto toolRow = nextRow (rowHeight, true);
    const auto paintRow = nextRow (paintStripHeight, paintWidget->isVisible());
    const auto sequencerRow = nextRow (sequencerHeight, sequencerWidget->isVisible());

    {
        auto row = topRow;
        settingsButton->setBounds (row.removeFromRight (iconSize));
        row.removeFromRight (rowGap);
        mixDial->setBounds (row.removeFromRight (mixDialWidth));

        titleLabel.setBounds (row.removeFromLeft (titleWidth).translated (0, -titleRise).withHeight (titleHeight));
        row.removeFromLeft (rowGap);
        syncMenu.setBounds (row.removeFromLeft (syncMenuWidth));
        row.removeFromLeft (rowGap);

        // the rate dial shows for "Rate Hz" only, and the trigger controls follow it then
        rateDial->setBounds (row.withWidth (rateDialWidth));
        if (rateDial->isVisible())
            row.removeFromLeft (rateDialWidth + rateDialGap);

        triggerLabel.setBounds (row.removeFromLeft (triggerLabelWidth));
        row.removeFromLeft (rowGap);
        triggerMenu.setBounds (row.removeFromLeft (menuWidth));
        row.removeFromLeft (rowGap);
        algoMenu.setBounds (row.removeFromLeft (menuWidth));
        row.removeFromLeft (rowGap);
        audioKnobsButton.setBounds (row.removeFromLeft (iconSize));
    }

    {
        auto row = patternRow;
        const auto bar = row.removeFromLeft ((numPatternButtons - 1) * patternButtonStep + patternButtonWidth);
        for (int i = 0; i < numPatternButtons; ++i)
            patternButtons[(size_t) i]->setBounds (bar.withX (bar.getX() + i * patternButtonStep).withWidth (patternButtonWidth));

        row.removeFromLeft (rowGap);
        patSyncLabel.setBounds (row.removeFromLeft (patSyncLabelWidth));
        row.removeFromLeft (rowGap);
        patSyncMenu.setBounds (row.removeFromLeft (menuWidth));
    }

    {
        auto row = audioRow;
        auto buttons = row.removeFromRight (audioButtonWidth);
        sidechainButton.setBounds (buttons.removeFromTop (rowHeight));
        buttons.removeFromTop (rowGap);
        monitorButton.setBounds (buttons.removeFromTop (rowHeight));
        row.removeFromRight (rowGap);

        for (auto* knob : { thresholdKnob.get(), senseKnob.get(), lowCutKnob.get(), highCutKnob.get(), offsetKnob.get() })
            knob->setBounds (row.removeFromLeft (knobStep).withWidth (knobWidth));

        audioDisplay->setBounds (row);
    }

    {
        auto row = toolRow;
        snapButton.setBounds (row.removeFromRight (snapWidth));
        row.removeFromRight (rowGap);
        gridSelector->setBounds (row.removeFromRight (gridWidth));
        row.removeFromRight (rowGap);
        rotRightButton.setBounds (row.removeFromRight (arrowButtonWidth));
        rotLeftButton.setBounds (row.removeFromRight (arrowButtonWidth));
        row.removeFromRight (rowGap);
        redoButton.setBounds (row.removeFromRight (arrowButtonWidth));
        row.removeFromRight (undoGap);
        undoButton.setBounds (row.removeFromRight (arrowButtonWidth));

        paintButton.setBounds (row.removeFromLeft (modeButtonWidth));
        row.removeFromLeft (rowGap);
        seqButton.setBounds (row.removeFromLeft (modeButtonWidth));
        row.removeFromLeft (pointIconGap);
        pointLabel.setBounds (row.removeFromLeft (iconSize));
        row.removeFromLeft (pointIconGap);
        pointMenu.setBounds (row.removeFromLeft (menuWidth));
        row.removeFromLeft (rowGap);
        loopButton.setBounds (row.removeFromLeft (iconSize));
    }

    paintWidget->setBounds (paintRow.withWidth (paintStripWidth));
    sequencerWidget->setBounds (sequencerRow);

    // the view takes the whole width and the rest of the height
    const auto viewArea = bounds.withTop (area.getY());
    view->setBounds (viewArea);
    latencyWarning.setBounds (viewArea.withTrimmedBottom (warningLift)
                                  .removeFromBottom (warningHeight)
                                  .withSizeKeepingCentre (warningWidth, warningHeight));
}

juce::Rectangle<int> KOLVEXAudioProcessorEditor::allowedSize (juce::Rectangle<int> bounds)
{
    const auto limit = [] (int size) { return juce::jlimit (WindowState::minSize, WindowState::maxSize, size); };

    return { limit (bounds.getWidth()), limit (bounds.getHeight()) };
}

void KOLVEXAudioProcessorEditor::holdToLimitsLater()
{
    if (sizeHoldPending)
        return;

    sizeHoldPending = true;
    post (
        [] (auto& e)
        {
            e.sizeHoldPending = false;
            const auto allowed = allowedSize (e.getLocalBounds());
            e.setSize (allowed.getWidth(), allowed.getHeight());

            // The host grows its window to the held size after this; what it
            // uncovers is painted on the next turn, whoever ends up owning it.
            e.post ([] (auto& held) { held.getTopLevelComponent()->repaint(); });
        });
}

void KOLVEXAudioProcessorEditor::toggleUIComponents()
{
    const int patternIndex = audioProcessor.patterns.pattern->index;
    if (patternIndex >= 0 && patternIndex < numPatternButtons)
        patternButtons[(size_t) patternIndex]->setToggleState (true, juce::dontSendNotification);

    const int trigger = (int) audioProcessor.getParam (ParamId::trigger);
    const auto triggerColour = trigger == Choice::triggerSync   ? globals::COLOR_ACTIVE
                               : trigger == Choice::triggerMidi ? globals::COLOR_MIDI
                                                                : globals::COLOR_AUDIO;
    setColours (triggerMenu, { juce::ComboBox::arrowColourId, juce::ComboBox::textColourId, juce::ComboBox::outlineColourId },
                triggerColour);

    algoMenu.setVisible (trigger == Choice::triggerAudio);
    audioKnobsButton.setVisible (trigger == Choice::triggerAudio);

    // leaving Audio mode closes the audio-trigger controls and forgets they were open
    if (! audioKnobsButton.isVisible())
        audioProcessor.windowState.hideAudioKnobs();

    loopButton.setVisible (trigger != Choice::triggerSync);
    rateDial->setVisible ((int) audioProcessor.getParam (ParamId::sync) == Choice::syncRateHz);

    const auto& window = audioProcessor.windowState;
    showAudioControls (window.showsAudioKnobs());
    paintWidget->setVisible (window.showsPaintWidget());
    sequencerWidget->setVisible (window.showsSequencer());
    latencyWarning.setVisible (audioProcessor.latency.showLatencyWarning);
    showModeStates();

    // the rows follow what is shown
    if (init)
        layOut (allowedSize (getLocalBounds()));

    repaint();
}

void KOLVEXAudioProcessorEditor::showAudioControls (bool show)
{
    for (juce::Component* c :
         std::initializer_list<juce::Component*> { thresholdKnob.get(), senseKnob.get(), lowCutKnob.get(), highCutKnob.get(),
                                                   offsetKnob.get(), audioDisplay.get(), &sidechainButton, &monitorButton })
        c->setVisible (show);

    sidechainButton.setToggleState (audioProcessor.options.useSidechain, juce::dontSendNotification);
    monitorButton.setToggleState (audioProcessor.options.useMonitor, juce::dontSendNotification);
}

void KOLVEXAudioProcessorEditor::showModeStates()
{
    const auto mode = audioProcessor.windowState.mode();
    const auto prevMode = audioProcessor.windowState.previousMode();

    paintButton.setToggleState (mode == UIMode::Paint || (mode == UIMode::PaintEdit && prevMode == UIMode::Paint),
                                juce::dontSendNotification);

    paintWidget->showEditing (mode == UIMode::PaintEdit);
    paintWidget->showPage (audioProcessor.options.paintPage);

    seqButton.setToggleState (audioProcessor.sequencer->isOpen, juce::dontSendNotification);
}

//==============================================================================
// Keys

// JUCE hands a key to the component with its keyboard focus, then to that
// component's parents, and it takes the focus from every component as soon as
// the window's X window loses the X focus. In a host the X focus can stay with
// the host's own window: Ardour keeps it there after a click on its plug-in
// window's tool bar and, with its keyboard-grab button on, sends each key on to
// the plug-in's X window. JUCE then gives the key to the top of the window (in
// a plug-in, the component of JUCE's VST3 layer that holds the editor), where
// it would be lost; heard there, it goes to the pattern view.
void KOLVEXAudioProcessorEditor::listenToWindowKeys()
{
    auto* top = getTopLevelComponent();

    if (top == keyCatcher.getComponent())
        return;

    if (keyCatcher != nullptr)
        keyCatcher->removeKeyListener (this);

    keyCatcher = top;
    top->addKeyListener (this);
}

void KOLVEXAudioProcessorEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();

    if (init)
        listenToWindowKeys();
}

bool KOLVEXAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // a view with the focus has had the key already
    return (! view->hasKeyboardFocus (true) && view->keyPressed (key)) || hostKeys.takeUnused (key);
}

//==============================================================================
// Hand-offs from the processor

void KOLVEXAudioProcessorEditor::parameterChanged (const juce::String&, float)
{
    postToggleUIComponents();
}

void KOLVEXAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    postToggleUIComponents();
}

// May run on the audio thread, from the parameter listener.
void KOLVEXAudioProcessorEditor::postToggleUIComponents()
{
    relayout.request();
}

void KOLVEXAudioProcessorEditor::post (std::function<void (KOLVEXAudioProcessorEditor&)> fn)
{
    juce::MessageManager::callAsync (
        [safe = self, fn = std::move (fn)]
        {
            if (auto* editor = safe.getComponent())
                fn (*editor);
        });
}

//==============================================================================
// Control actions

void KOLVEXAudioProcessorEditor::toggleAudioKnobs()
{
    if (audioProcessor.windowState.toggleAudioKnobs())
        audioProcessor.toggleShowKnobs();

    postToggleUIComponents();
}

// PaintEdit entered from a mode counts as that mode, so its button leaves it.
void KOLVEXAudioProcessorEditor::toggleMode (UIMode mode)
{
    const auto current = audioProcessor.windowState.mode();
    const auto previous = audioProcessor.windowState.previousMode();

    if ((current == UIMode::PaintEdit && previous == mode) || current == mode)
        audioProcessor.setUIMode (UIMode::Normal);
    else
        audioProcessor.setUIMode (mode);
}

// One grid cell later (+1) or earlier (-1), as one undo step.
void KOLVEXAudioProcessorEditor::rotate (int step)
{
    const double d = step / (double) audioProcessor.getCurrentGrid();

    if (audioProcessor.windowState.mode() == UIMode::Seq)
    {
        audioProcessor.sequencer->rotate (d);
        return;
    }

    Pattern& shown = *audioProcessor.patterns.viewPattern.load();
    Pattern::UndoStep undoStep (shown);
    shown.rotate (d);
    audioProcessor.createUndoPointFromSnapshot (undoStep);
}

// The pattern a host saves as the one to play is the one chosen last, queued or playing.
void KOLVEXAudioProcessorEditor::choosePattern (int number)
{
    const int before = audioProcessor.patterns.chosenPattern();
    audioProcessor.queuePattern (number);

    if (audioProcessor.patterns.chosenPattern() != before)
        audioProcessor.tellHostStateChanged();
}

void KOLVEXAudioProcessorEditor::undoOrRedo (bool isUndo)
{
    if (audioProcessor.windowState.mode() == UIMode::Seq)
    {
        auto& seq = *audioProcessor.sequencer;
        isUndo ? seq.undo() : seq.redo();
    }
    else
    {
        Pattern* shown = audioProcessor.patterns.viewPattern;
        const auto revision = shown->revision();
        isUndo ? shown->undo() : shown->redo();

        if (shown->revision() != revision) // there was a step to take
            audioProcessor.tellHostStateChanged (*shown);
    }

    repaint();
}

//==============================================================================
// Painting: the background and the icons of the transparent buttons, drawn
// under the children from the buttons' current bounds.

void KOLVEXAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (globals::COLOR_BG);
    paintShadow (g);
    paintPointModeIcon (g);
    paintLoopIcon (g);
    paintAudioKnobsIcon (g);
    paintRotateIcons (g);
    paintUndoRedoIcons (g);
}

void KOLVEXAudioProcessorEditor::paintShadow (juce::Graphics& g)
{
    const int y0 = audioProcessor.windowState.mode() == UIMode::Seq ? sequencerWidget->getBottom() + 10 : view->getY() + 10;
    g.setGradientFill (
        juce::ColourGradient (shadowColour, 0.0f, (float) y0, juce::Colours::transparentBlack, 0.0f, (float) y0 + 3.0f, false));
    g.fillRect (0, y0, getWidth(), 3);
}

void KOLVEXAudioProcessorEditor::paintPointModeIcon (juce::Graphics& g)
{
    const auto bounds = pointLabel.getBounds().toFloat();
    g.setColour (globals::COLOR_GREY);
    g.drawEllipse (bounds.reduced (2.0f), 1.0f);
    g.fillEllipse (bounds.reduced (10.0f));
}

void KOLVEXAudioProcessorEditor::paintLoopIcon (juce::Graphics& g)
{
    if ((int) audioProcessor.getParam (ParamId::trigger) == Choice::triggerSync)
        return;

    const auto r = loopButton.getBounds().toFloat().reduced (5.0f);

    if (audioProcessor.options.alwaysPlaying)
    {
        const float barWidth = std::min (5.0f, r.getWidth());
        g.setColour (juce::Colours::yellow);
        g.fillRect (r.withWidth (barWidth));
        g.fillRect (r.withTrimmedLeft (r.getWidth() - barWidth));
    }
    else
    {
        juce::Path play;
        play.addTriangle (0.0f, 0.0f, 0.0f, r.getHeight(), r.getWidth(), r.getHeight() / 2.0f);
        g.setColour (globals::COLOR_PLAY);
        g.fillPath (play, juce::AffineTransform::translation (r.getX(), r.getY()));
    }
}

void KOLVEXAudioProcessorEditor::paintAudioKnobsIcon (juce::Graphics& g)
{
    if (! audioKnobsButton.isVisible())
        return;

    const auto c = audioKnobsButton.getBounds().toFloat().getCentre();
    auto disc = globals::COLOR_AUDIO;
    auto dots = globals::COLOR_BG;

    if (audioProcessor.windowState.showsAudioKnobs())
    {
        g.setColour (globals::COLOR_AUDIO);
        g.fillRoundedRectangle (audioKnobsButton.getBounds().toFloat(), 3.0f);
        std::swap (disc, dots);
    }

    const auto circle = [&g] (juce::Point<float> centre, float diameter)
    { g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre)); };

    g.setColour (disc);
    circle (c, 20.0f);

    g.setColour (dots);
    for (int k = 0; k < 6; ++k)
    {
        const float angle = juce::MathConstants<float>::pi / 3.0f * (float) k;
        circle (c + juce::Point<float> (10.0f * std::cos (angle), 10.0f * std::sin (angle)), 40.0f / 9.0f);
    }
    circle (c, 20.0f / 3.0f);
}

void KOLVEXAudioProcessorEditor::paintRotateIcons (juce::Graphics& g)
{
    g.setColour (globals::COLOR_ACTIVE);

    const auto l = rotLeftButton.getBounds().toFloat().getCentre();
    juce::Path left;
    left.addTriangle (l.x - 5.0f, l.y, l.x + 5.0f, l.y - 5.0f, l.x + 5.0f, l.y + 5.0f);
    g.fillPath (left);

    const auto r = rotRightButton.getBounds().toFloat().getCentre();
    juce::Path right;
    right.addTriangle (r.x - 5.0f, r.y - 5.0f, r.x - 5.0f, r.y + 5.0f, r.x + 5.0f, r.y);
    g.fillPath (right);
}

void KOLVEXAudioProcessorEditor::paintUndoRedoIcons (juce::Graphics& g)
{
    bool canUndo, canRedo;

    if (audioProcessor.windowState.mode() == UIMode::Seq)
    {
        canUndo = audioProcessor.sequencer->history.canUndo();
        canRedo = audioProcessor.sequencer->history.canRedo();
    }
    else
    {
        const auto& history = audioProcessor.patterns.viewPattern.load()->history();
        canUndo = history.canUndo();
        canRedo = history.canRedo();
    }

    drawUndoButton (g, undoButton.getBounds().toFloat(), true, canUndo ? globals::COLOR_ACTIVE : globals::COLOR_GREY);
    drawUndoButton (g, redoButton.getBounds().toFloat(), false, canRedo ? globals::COLOR_ACTIVE : globals::COLOR_GREY);
}

// A right-pointing arrow with a hook at its tail, mirrored for undo.
void KOLVEXAudioProcessorEditor::drawUndoButton (juce::Graphics& g, juce::Rectangle<float> bounds, bool isUndo,
                                                 juce::Colour colour)
{
    const float x = bounds.getX();
    const float cy = bounds.getCentreY();
    const float R = bounds.getRight();

    juce::Path arrow;
    arrow.startNewSubPath (R, cy);
    arrow.lineTo (R - 7.0f, cy - 4.0f);
    arrow.startNewSubPath (R, cy);
    arrow.lineTo (R - 7.0f, cy + 4.0f);
    arrow.startNewSubPath (R, cy);
    arrow.lineTo (x + 3.0f, cy);
    arrow.startNewSubPath (x + 4.0f, cy);
    arrow.lineTo (x + 2.0f, cy);
    arrow.addCentredArc (x + 2.0f, cy + 2.0f, 2.0f, 2.0f, 0.0f, juce::MathConstants<float>::twoPi,
                         juce::MathConstants<float>::pi);

    if (isUndo)
        arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, bounds.getCentreX(), cy));

    g.setColour (colour);
    g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::AudioProcessorEditor* createPluginEditor (KOLVEXAudioProcessor& processor)
{
    return new KOLVEXAudioProcessorEditor (processor);
}
