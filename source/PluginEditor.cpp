#include "PluginEditor.h"

#include "globals.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int numPatternButtons = 12;
    constexpr int patternRadioGroup = 1337;

    const juce::Colour labelGrey { 0x99999999 };
    const juce::Colour iconGrey { 0xff666666 };   // disabled arrows and the point-mode ring
    const juce::Colour midiColour { 0xff50a9ff };
    const juce::Colour playGreen { 0xff00ff00 };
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
}

KOLVEXAudioProcessorEditor::KOLVEXAudioProcessorEditor (KOLVEXAudioProcessor& p)
    : juce::AudioProcessorEditor (&p), audioProcessor (p)
{
    // another instance may have saved a new scale, size or paint patterns
    audioProcessor.loadSettings();

    setResizable (true, false);
    setResizeLimits (KOLVEXAudioProcessor::minWindowSize, KOLVEXAudioProcessor::minWindowSize,
                     KOLVEXAudioProcessor::maxWindowSize, KOLVEXAudioProcessor::maxWindowSize);
    setSize (audioProcessor.width, audioProcessor.height);
    applyScale();

    audioProcessor.addChangeListener (this);
    audioProcessor.params.addParameterListener ("sync", this);
    audioProcessor.params.addParameterListener ("trigger", this);

    addTopRow();
    addPatternButtons();
    addAudioControls();
    addToolRow();
    addPanels();
    installLookAndFeel();

    init = true;
    resized();
    toggleUIComponents();
    listenToWindowKeys();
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

    audioProcessor.params.removeParameterListener ("sync", this);
    audioProcessor.params.removeParameterListener ("trigger", this);
    audioProcessor.removeChangeListener (this);
}

//==============================================================================
// Construction

void KOLVEXAudioProcessorEditor::addTopRow()
{
    const int W = getWidth();
    auto& params = audioProcessor.params;

    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    titleLabel.setFont (juce::Font (26.0f));
    titleLabel.setText ("KOL-VEX", juce::dontSendNotification);
    addAndMakeVisible (titleLabel);
    titleLabel.setBounds (15, 12, 100, 30);

    syncMenu.setTooltip ("Tempo sync");
    syncMenu.addSectionHeading ("Tempo Sync");
    syncMenu.addItem ("Rate Hz", 1);
    syncMenu.addSectionHeading ("Straight");
    syncMenu.addItemList ({ "1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars" }, 2);
    syncMenu.addSectionHeading ("Triplet");
    syncMenu.addItemList ({ "1/16T", "1/8T", "1/4T", "1/2T", "1/1T" }, 9);
    syncMenu.addSectionHeading ("Dotted");
    syncMenu.addItemList ({ "1/16.", "1/8.", "1/4.", "1/2.", "1/1." }, 14);
    syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (params, "sync", syncMenu);
    addAndMakeVisible (syncMenu);
    syncMenu.setBounds (125, 15, 90, 25);

    rateDial = std::make_unique<TextDial> (audioProcessor, "rate", "", TextDialMode::Frequency, 16.0f, juce::Colours::white);
    addAndMakeVisible (*rateDial);
    rateDial->setBounds (225, 15, 50, 25);

    triggerLabel.setColour (juce::Label::textColourId, labelGrey);
    triggerLabel.setFont (juce::Font (16.0f));
    triggerLabel.setJustificationType (juce::Justification::centredRight);
    triggerLabel.setText ("Trigger", juce::dontSendNotification);
    addAndMakeVisible (triggerLabel);
    triggerLabel.setBounds (285, 15, 60, 25);

    triggerMenu.setTooltip ("Envelope trigger:\nSync - song playback\nMIDI - midi notes\nAudio - audio input");
    triggerMenu.addSectionHeading ("Trigger");
    triggerMenu.addItemList ({ "Sync", "MIDI", "Audio" }, 1);
    triggerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (params, "trigger", triggerMenu);
    addAndMakeVisible (triggerMenu);
    triggerMenu.setBounds (355, 15, 75, 25);

    algoMenu.setTooltip ("Algorithm used for transient detection");
    algoMenu.addItemList ({ "Simple", "Drums" }, 1);
    setColours (algoMenu, { juce::ComboBox::arrowColourId, juce::ComboBox::textColourId, juce::ComboBox::outlineColourId },
                globals::COLOR_AUDIO);
    algoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (params, "algo", algoMenu);
    addAndMakeVisible (algoMenu);
    algoMenu.setBounds (440, 15, 75, 25);

    makeTransparent (audioKnobsButton);
    audioKnobsButton.onClick = [this] { toggleAudioKnobs(); };
    addAndMakeVisible (audioKnobsButton);
    audioKnobsButton.setBounds (525, 15, 25, 25);

    settingsButton = std::make_unique<SettingsButton> (audioProcessor);
    settingsButton->onScaleChange = [this] { applyScale(); };
    settingsButton->onToggleUI = [this] { toggleUIComponents(); };
    settingsButton->onAbout = [this] { about->setVisible (true); };
    addAndMakeVisible (*settingsButton);
    settingsButton->setBounds (W - 30, 15, 25, 25);

    mixDial = std::make_unique<TextDial> (audioProcessor, "mix", "Mix ", TextDialMode::Percent, 14.0f, labelGrey);
    addAndMakeVisible (*mixDial);
    mixDial->setBounds (W - 70, 15, 30, 25);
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
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff007f3f));
        button->setColour (juce::TextButton::buttonOnColourId, globals::COLOR_ACTIVE);
        button->setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0)
                                   | (i < numPatternButtons - 1 ? juce::Button::ConnectedOnRight : 0));
        button->setComponentID (i == 0 ? "leftPattern" : i == numPatternButtons - 1 ? "rightPattern" : "pattern");
        // the button lights when the processor has switched, not on the click
        button->onClick = [this, i] { post ([i] (auto& e) { e.audioProcessor.queuePattern (i + 1); }); };
        addAndMakeVisible (*button);
        button->setBounds (15 + 22 * i, 50, 23, 25);
        patternButtons.push_back (std::move (button));
    }

    patSyncLabel.setColour (juce::Label::textColourId, labelGrey);
    patSyncLabel.setFont (juce::Font (16.0f));
    patSyncLabel.setText ("Pat. Sync", juce::dontSendNotification);
    patSyncLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (patSyncLabel);
    patSyncLabel.setBounds (290, 50, 80, 25);

    patSyncMenu.setTooltip ("Changes pattern in sync with song position during playback");
    patSyncMenu.addSectionHeading ("Pattern Sync");
    patSyncMenu.addItemList ({ "Off", "1/4 Beat", "1/2 Beat", "1 Beat", "2 Beats", "4 Beats" }, 1);
    patSyncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (audioProcessor.params, "patsync",
                                                                                                   patSyncMenu);
    addAndMakeVisible (patSyncMenu);
    patSyncMenu.setBounds (380, 50, 75, 25);
}

void KOLVEXAudioProcessorEditor::addAudioControls()
{
    const int W = getWidth();

    const auto addKnob = [this] (std::unique_ptr<Rotary>& knob, const char* id, const char* name, RotaryLabel label,
                                 bool isSymmetric, int x)
    {
        knob = std::make_unique<Rotary> (audioProcessor, id, name, label, isSymmetric, true);
        addAndMakeVisible (*knob);
        knob->setBounds (x, 85, 80, 65);
    };

    addKnob (thresholdKnob, "threshold", "Thres", RotaryLabel::GainDb, false, 15);
    addKnob (senseKnob, "sense", "Sense", RotaryLabel::Percent, false, 90);
    addKnob (lowCutKnob, "lowcut", "Low Cut", RotaryLabel::HzLowCut, false, 165);
    addKnob (highCutKnob, "highcut", "Hi Cut", RotaryLabel::HzHighCut, false, 240);
    addKnob (offsetKnob, "offset", "Offset", RotaryLabel::OffsetMs, true, 315);

    audioDisplay = std::make_unique<AudioDisplay> (audioProcessor);
    addAndMakeVisible (*audioDisplay);
    audioDisplay->setBounds (390, 85, W - 495, 65);

    const auto addAudioButton = [this, W] (juce::TextButton& button, const char* tooltip, const char* text, int y)
    {
        button.setTooltip (tooltip);
        button.setButtonText (text);
        button.setComponentID ("button");
        setColours (button, { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId, juce::TextButton::textColourOffId },
                    globals::COLOR_AUDIO);
        button.setColour (juce::TextButton::textColourOnId, globals::COLOR_BG);
        addAndMakeVisible (button);
        button.setBounds (W - 95, y, 80, 25);
    };

    addAudioButton (sidechainButton, "Use sidechain for transient detection", "Sidechain", 85);
    sidechainButton.onClick = [this]
    {
        post ([] (auto& e) { e.audioProcessor.options.useSidechain = ! e.audioProcessor.options.useSidechain; e.toggleUIComponents(); });
    };

    addAudioButton (monitorButton, "Monitor signal used for transient detection", "Monitor", 120);
    monitorButton.onClick = [this]
    {
        post ([] (auto& e) { e.audioProcessor.options.useMonitor = ! e.audioProcessor.options.useMonitor; e.toggleUIComponents(); });
    };
}

void KOLVEXAudioProcessorEditor::addToolRow()
{
    const int W = getWidth();

    const auto addTextButton = [this] (juce::TextButton& button, const char* text, juce::Rectangle<int> bounds)
    {
        button.setButtonText (text);
        button.setComponentID ("button");
        addAndMakeVisible (button);
        button.setBounds (bounds);
    };

    addTextButton (paintButton, "Paint", { 15, 160, 75, 25 });
    paintButton.onClick = [this] { toggleMode (UIMode::Paint); };
    addTextButton (seqButton, "Seq", { 100, 160, 75, 25 });
    seqButton.onClick = [this] { toggleMode (UIMode::Seq); };

    // marks where paint() draws the point-mode icon
    pointLabel.setText ("p", juce::dontSendNotification);
    addAndMakeVisible (pointLabel);
    pointLabel.setBounds (183, 160, 25, 25);
    pointLabel.setVisible (false);

    pointMenu.setTooltip ("Point mode\nRight click points to change mode");
    pointMenu.addSectionHeading ("Point Mode");
    pointMenu.addItemList ({ "Hold", "Curve", "S-Curve", "Pulse", "Wave", "Triangle", "Stairs", "Smooth St" }, 1);
    pointMenu.setSelectedId (audioProcessor.options.pointMode + 1, juce::dontSendNotification);
    pointMenu.onChange = [this]
    {
        post ([] (auto& e) { e.audioProcessor.options.pointMode = e.pointMenu.getSelectedId() - 1; });
    };
    addAndMakeVisible (pointMenu);
    pointMenu.setBounds (216, 160, 75, 25);

    loopButton.setTooltip ("Toggle continuous play");
    setColours (loopButton, { juce::TextButton::buttonColourId, juce::ComboBox::outlineColourId }, juce::Colours::transparentWhite);
    loopButton.onClick = [this]
    {
        post ([] (auto& e) { e.audioProcessor.options.alwaysPlaying = ! e.audioProcessor.options.alwaysPlaying; e.repaint(); });
    };
    addAndMakeVisible (loopButton);
    loopButton.setBounds (301, 160, 25, 25);

    toolRow = { paintButton, loopButton, seqButton, pointLabel, pointMenu };

    snapButton.setTooltip ("Toggle snap by using shift key");   // Shift reverses the snap setting in the view
    addTextButton (snapButton, "Snap", { W - 75, 160, 60, 25 });
    snapButton.setClickingTogglesState (true);
    snapAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.params, "snap", snapButton);

    gridSelector = std::make_unique<GridSelector> (audioProcessor, false);
    gridSelector->setTooltip ("Grid size can also be set using mouse wheel on view");
    addAndMakeVisible (*gridSelector);
    gridSelector->setBounds (W - 135, 160, 50, 25);

    const auto addIconButton = [this] (juce::TextButton& button, int x, std::function<void (KOLVEXAudioProcessorEditor&)> action)
    {
        makeTransparent (button);
        button.onClick = [this, action] { post (action); };
        addAndMakeVisible (button);
        button.setBounds (x, 160, 20, 25);
    };

    addIconButton (rotRightButton, W - 165, [] (auto& e) { e.rotate (1); });
    addIconButton (rotLeftButton, W - 185, [] (auto& e) { e.rotate (-1); });
    redoButton.setButtonText ("redo");
    redoButton.setComponentID ("button");
    addIconButton (redoButton, W - 215, [] (auto& e) { e.undoOrRedo (false); });
    undoButton.setButtonText ("undo");
    undoButton.setComponentID ("button");
    addIconButton (undoButton, W - 250, [] (auto& e) { e.undoOrRedo (true); });

    for (juce::Component* c : std::initializer_list<juce::Component*> { &snapButton, &rotRightButton, &rotLeftButton, &redoButton,
                                                                          &undoButton, gridSelector.get() })
        toolRow.push_back (*c);
}

void KOLVEXAudioProcessorEditor::addPanels()
{
    const int W = getWidth();
    const int H = getHeight();

    paintWidget = std::make_unique<PaintToolWidget> (audioProcessor);
    addAndMakeVisible (*paintWidget);
    paintWidget->setBounds (15, 195, 610, 40);

    sequencerWidget = std::make_unique<SequencerWidget> (audioProcessor);
    addAndMakeVisible (*sequencerWidget);
    sequencerWidget->setBounds (15, 245, 610, 60);

    view = std::make_unique<View> (audioProcessor);
    addAndMakeVisible (*view);
    view->setBounds (0, 295, W, H - 295);

    about = std::make_unique<About>();
    addAndMakeVisible (*about);
    about->setBounds (getLocalBounds());
    about->setVisible (false);

    latencyWarning.setText ("Plugin latency has changed, restart playback", juce::dontSendNotification);
    latencyWarning.setColour (juce::Label::backgroundColourId, juce::Colour (0x80000000));
    latencyWarning.setJustificationType (juce::Justification::centred);
    latencyWarning.setColour (juce::Label::textColourId, globals::COLOR_ACTIVE);
    addAndMakeVisible (latencyWarning);
    latencyWarning.setBounds (view->getBounds().getCentreX() - 150, 595, 300, 25);
}

void KOLVEXAudioProcessorEditor::installLookAndFeel()
{
    customLookAndFeel = std::make_unique<CustomLookAndFeel>();
    openWindowLooks().push_back (customLookAndFeel.get());
    juce::LookAndFeel::setDefaultLookAndFeel (customLookAndFeel.get());
    setLookAndFeel (customLookAndFeel.get());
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
    juce::AudioProcessorEditor::setScaleFactor (hostScale * audioProcessor.scale);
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
    const auto allowed = allowedSize (getLocalBounds());

    if (allowed != getLocalBounds())
        holdToLimitsLater();

    const int W = allowed.getWidth();
    const int H = allowed.getHeight();

    about->setBounds (0, 0, W, H);

    settingsButton->setTopLeftPosition (W - 15 - settingsButton->getWidth(), settingsButton->getY());
    mixDial->setTopLeftPosition (settingsButton->getX() - mixDial->getWidth() - 10, mixDial->getY());

    const int displayRight = W - 15 - sidechainButton.getWidth() - 10;
    const int displayX = std::min (displayRight, audioDisplay->getX());
    audioDisplay->setBounds (displayX, audioDisplay->getY(), std::max (0, displayRight - displayX), audioDisplay->getHeight());

    for (auto* button : { &sidechainButton, &monitorButton })
        button->setTopLeftPosition (W - 15 - button->getWidth(), button->getY());

    const int dx = (W - 15) - snapButton.getRight();
    for (juce::Component* c : std::initializer_list<juce::Component*> { &snapButton, gridSelector.get(), &rotLeftButton, &rotRightButton,
                                                                          &redoButton, &undoButton })
        c->setTopLeftPosition (c->getX() + dx, c->getY());

    view->setBounds (view->getX(), view->getY(), std::max (0, W), std::max (0, H - view->getY()));
    sequencerWidget->setSize (std::max (W, 30) - 30, sequencerWidget->getHeight());

    latencyWarning.setTopLeftPosition (view->getX() + view->getWidth() / 2 - latencyWarning.getWidth() / 2,
                                       H - latencyWarning.getHeight() - 20);

    audioProcessor.width = W;
    audioProcessor.height = H;
}

juce::Rectangle<int> KOLVEXAudioProcessorEditor::allowedSize (juce::Rectangle<int> bounds)
{
    const auto limit = [] (int size)
    {
        return juce::jlimit (KOLVEXAudioProcessor::minWindowSize, KOLVEXAudioProcessor::maxWindowSize, size);
    };

    return { limit (bounds.getWidth()), limit (bounds.getHeight()) };
}

void KOLVEXAudioProcessorEditor::holdToLimitsLater()
{
    if (sizeHoldPending)
        return;

    sizeHoldPending = true;
    post ([] (auto& e)
    {
        e.sizeHoldPending = false;
        const auto allowed = allowedSize (e.getLocalBounds());
        e.setSize (allowed.getWidth(), allowed.getHeight());
    });
}

void KOLVEXAudioProcessorEditor::toggleUIComponents()
{
    const int patternIndex = audioProcessor.patterns.pattern->index;
    if (patternIndex >= 0 && patternIndex < numPatternButtons)
        patternButtons[(size_t) patternIndex]->setToggleState (true, juce::dontSendNotification);

    const int trigger = (int) audioProcessor.getParam ("trigger");
    const auto triggerColour = trigger == 0 ? globals::COLOR_ACTIVE : trigger == 1 ? midiColour : globals::COLOR_AUDIO;
    setColours (triggerMenu, { juce::ComboBox::arrowColourId, juce::ComboBox::textColourId, juce::ComboBox::outlineColourId },
                triggerColour);

    algoMenu.setVisible (trigger == 2);
    audioKnobsButton.setVisible (trigger == 2);

    // leaving Audio mode closes the audio-trigger controls and forgets they were open
    if (! audioKnobsButton.isVisible())
        audioProcessor.showAudioKnobs = false;

    loopButton.setVisible (trigger > 0);

    placeTopRow();
    showAudioControls (audioProcessor.showAudioKnobs);
    placePanelsAndView();
    latencyWarning.setVisible (audioProcessor.showLatencyWarning);
    showModeStates();
    repaint();
}

void KOLVEXAudioProcessorEditor::placeTopRow()
{
    rateDial->setVisible ((int) audioProcessor.getParam ("sync") == 0);

    triggerLabel.setTopLeftPosition (rateDial->isVisible() ? rateDial->getRight() + 5 : syncMenu.getRight() + 10, triggerLabel.getY());
    triggerMenu.setTopLeftPosition (triggerLabel.getRight() + 10, triggerMenu.getY());
    algoMenu.setTopLeftPosition (triggerMenu.getRight() + 10, algoMenu.getY());
    audioKnobsButton.setTopLeftPosition (algoMenu.getRight() + 10, audioKnobsButton.getY());
}

void KOLVEXAudioProcessorEditor::showAudioControls (bool show)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { thresholdKnob.get(), senseKnob.get(), lowCutKnob.get(),
                                                                          highCutKnob.get(), offsetKnob.get(), audioDisplay.get(),
                                                                          &sidechainButton, &monitorButton })
        c->setVisible (show);

    sidechainButton.setToggleState (audioProcessor.options.useSidechain, juce::dontSendNotification);
    monitorButton.setToggleState (audioProcessor.options.useMonitor, juce::dontSendNotification);

    const int toolRowY = show ? thresholdKnob->getBottom() + 10 : patSyncMenu.getBottom() + 10;
    for (auto& c : toolRow)
        c.get().setTopLeftPosition (c.get().getX(), toolRowY);
}

void KOLVEXAudioProcessorEditor::placePanelsAndView()
{
    paintWidget->setVisible (audioProcessor.showPaintWidget);
    paintWidget->setTopLeftPosition (paintWidget->getX(), paintButton.getBottom() + 10);

    sequencerWidget->setVisible (audioProcessor.showSequencer);
    sequencerWidget->setBounds (sequencerWidget->getX(),
                                paintWidget->isVisible() ? paintWidget->getBottom() + 10 : paintWidget->getY(),
                                std::max (getWidth(), 30) - 30, sequencerWidget->getHeight());

    const int top = sequencerWidget->isVisible() ? sequencerWidget->getBottom()
                  : paintWidget->isVisible()     ? paintWidget->getBottom()
                                                 : paintWidget->getY() - 10;
    const int bottom = view->getBottom();
    view->setBounds (view->getX(), top, view->getWidth(), std::max (0, bottom - top));
}

void KOLVEXAudioProcessorEditor::showModeStates()
{
    const auto mode = (UIMode) audioProcessor.uiMode;
    const auto prevMode = (UIMode) audioProcessor.prevUIMode;

    paintButton.setToggleState (mode == UIMode::Paint || (mode == UIMode::PaintEdit && prevMode == UIMode::Paint),
                                juce::dontSendNotification);

    const bool showPaint = audioProcessor.showPaintWidget;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &paintWidget->editButton, &paintWidget->nextButton,
                                                                          &paintWidget->prevButton, &paintWidget->pageLabel })
        c->setVisible (showPaint);

    paintWidget->editButton.setToggleState (mode == UIMode::PaintEdit, juce::dontSendNotification);
    const int page = audioProcessor.options.paintPage;
    paintWidget->pageLabel.setText (juce::String (8 * page + 1) + "-" + juce::String (8 * page + 8), juce::dontSendNotification);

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
    return ! view->hasKeyboardFocus (true) && view->keyPressed (key);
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
    juce::MessageManager::callAsync ([safe = self, fn = std::move (fn)]
    {
        if (auto* editor = safe.getComponent())
            fn (*editor);
    });
}

//==============================================================================
// Control actions

void KOLVEXAudioProcessorEditor::toggleAudioKnobs()
{
    audioProcessor.showAudioKnobs = ! audioProcessor.showAudioKnobs;

    if (audioProcessor.showKnobs != audioProcessor.showAudioKnobs)
        audioProcessor.toggleShowKnobs();

    postToggleUIComponents();
}

// PaintEdit entered from a mode counts as that mode, so its button leaves it.
void KOLVEXAudioProcessorEditor::toggleMode (UIMode mode)
{
    const auto current = (UIMode) audioProcessor.uiMode;
    const auto previous = (UIMode) audioProcessor.prevUIMode;

    if ((current == UIMode::PaintEdit && previous == mode) || current == mode)
        audioProcessor.setUIMode (UIMode::Normal);
    else
        audioProcessor.setUIMode (mode);
}

// One grid cell later (+1) or earlier (-1), as one undo step.
void KOLVEXAudioProcessorEditor::rotate (int step)
{
    const double d = step / (double) audioProcessor.getCurrentGrid();

    if (audioProcessor.uiMode == (int) UIMode::Seq)
    {
        auto& seq = *audioProcessor.sequencer;
        seq.cellsSnapshot = seq.cells;

        // a cell that crosses the cycle end keeps one part beyond it
        for (auto& cell : seq.cells)
        {
            cell.minX += d;
            cell.maxX += d;
            const double wrap = (step > 0 && cell.minX >= 1.0) ? -1.0 : (step < 0 && cell.maxX <= 0.0) ? 1.0 : 0.0;
            cell.minX += wrap;
            cell.maxX += wrap;
        }

        seq.sortCells();
        seq.createUndo (seq.cellsSnapshot);
        seq.build();
        return;
    }

    Pattern* shown = audioProcessor.patterns.viewPattern;
    auto snapshot = shown->getPoints();
    shown->rotate (d);
    shown->buildSegments();
    audioProcessor.createUndoPointFromSnapshot (std::move (snapshot));
}

void KOLVEXAudioProcessorEditor::undoOrRedo (bool isUndo)
{
    if (audioProcessor.uiMode == (int) UIMode::Seq)
    {
        auto& seq = *audioProcessor.sequencer;
        isUndo ? seq.undo() : seq.redo();
    }
    else
    {
        Pattern* shown = audioProcessor.patterns.viewPattern;
        isUndo ? shown->undo() : shown->redo();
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
    const int y0 = audioProcessor.uiMode == (int) UIMode::Seq ? sequencerWidget->getBottom() + 10 : view->getY() + 10;
    g.setGradientFill (juce::ColourGradient (shadowColour, 0.0f, (float) y0, juce::Colours::transparentBlack, 0.0f, (float) y0 + 3.0f,
                                             false));
    g.fillRect (0, y0, getWidth(), 3);
}

void KOLVEXAudioProcessorEditor::paintPointModeIcon (juce::Graphics& g)
{
    const auto bounds = pointLabel.getBounds().toFloat();
    g.setColour (iconGrey);
    g.drawEllipse (bounds.reduced (2.0f), 1.0f);
    g.fillEllipse (bounds.reduced (10.0f));
}

void KOLVEXAudioProcessorEditor::paintLoopIcon (juce::Graphics& g)
{
    if ((int) audioProcessor.getParam ("trigger") == 0)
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
        g.setColour (playGreen);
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

    if (audioProcessor.showAudioKnobs)
    {
        g.setColour (globals::COLOR_AUDIO);
        g.fillRoundedRectangle (audioKnobsButton.getBounds().toFloat(), 3.0f);
        std::swap (disc, dots);
    }

    const auto circle = [&g] (juce::Point<float> centre, float diameter)
    {
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    };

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

    if (audioProcessor.uiMode == (int) UIMode::Seq)
    {
        canUndo = ! audioProcessor.sequencer->undoStack.empty();
        canRedo = ! audioProcessor.sequencer->redoStack.empty();
    }
    else
    {
        Pattern* shown = audioProcessor.patterns.viewPattern;
        canUndo = ! shown->undoStack.empty();
        canRedo = ! shown->redoStack.empty();
    }

    drawUndoButton (g, undoButton.getBounds().toFloat(), true, canUndo ? globals::COLOR_ACTIVE : iconGrey);
    drawUndoButton (g, redoButton.getBounds().toFloat(), false, canRedo ? globals::COLOR_ACTIVE : iconGrey);
}

// A right-pointing arrow with a hook at its tail, mirrored for undo.
void KOLVEXAudioProcessorEditor::drawUndoButton (juce::Graphics& g, juce::Rectangle<float> bounds, bool isUndo, juce::Colour colour)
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
    arrow.addCentredArc (x + 2.0f, cy + 2.0f, 2.0f, 2.0f, 0.0f, juce::MathConstants<float>::twoPi, juce::MathConstants<float>::pi);

    if (isUndo)
        arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, bounds.getCentreX(), cy));

    g.setColour (colour);
    g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// The processor's editor lives with the window code, so the processor library
// itself links no window component.
juce::AudioProcessorEditor* KOLVEXAudioProcessor::createEditor()
{
    return new KOLVEXAudioProcessorEditor (*this);
}
