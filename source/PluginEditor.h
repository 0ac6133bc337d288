#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "HandOff.h"
#include "PluginProcessor.h"
#include "ui/About.h"
#include "ui/AudioDisplay.h"
#include "ui/CustomLookAndFeel.h"
#include "ui/GridSelector.h"
#include "ui/HostKeys.h"
#include "ui/OnScreen.h"
#include "ui/PaintToolWidget.h"
#include "ui/QueuedXEvents.h"
#include "ui/Rotary.h"
#include "ui/SequencerWidget.h"
#include "ui/SettingsButton.h"
#include "ui/TextDial.h"
#include "ui/View.h"
#include "ui/WindowSizing.h"
#include "ui/XErrorGuard.h"

#include <functional>
#include <memory>
#include <vector>

// The plug-in's window. It keeps almost no state of its own: which panels show,
// the mode and the lit pattern are re-read from the processor by every
// toggleUIComponents().
class KOLVEXAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::AudioProcessorValueTreeState::Listener,
                                   public juce::ChangeListener,
                                   private juce::KeyListener
{
public:
    explicit KOLVEXAudioProcessorEditor (KOLVEXAudioProcessor& audioProcessor);
    ~KOLVEXAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void toggleUIComponents();

    // The host's scale (JUCE's VST3 layer calls this after creating the window and on
    // every host change); the window is drawn at the host's scale times the user's.
    void setScaleFactor (float newHostScale) override;

    void parentHierarchyChanged() override;
    using juce::AudioProcessorEditor::keyPressed;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Keys that reach the top of the window unused go to the pattern view (see
    // listenToWindowKeys), and those it does not use on to the host.
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void listenToWindowKeys();

    void drawUndoButton (juce::Graphics& g, juce::Rectangle<float> bounds, bool isUndo, juce::Colour colour);

    // Construction, one group of children each
    void addTopRow();
    void addPatternButtons();
    void addAudioControls();
    void addToolRow();
    void addPanels();
    void installLookAndFeel();

    // Re-layout steps, before layOut() places the children by what they show
    void showAudioControls (bool show);
    void showModeStates();

    // Control actions
    void toggleAudioKnobs();
    void toggleMode (UIMode mode);
    void rotate (int step);
    void choosePattern (int number);
    void undoOrRedo (bool isUndo);
    void applyScale();
    void applyUserScale();
    // What runs only while the window can be seen: the tooltips and the re-layout's poll.
    void showing (bool seen);

    // Places the children in `bounds` by what they show.
    void layOut (juce::Rectangle<int> bounds);

    // The window's size limits, which hold at every scale, in the window's own pixels.
    static juce::Rectangle<int> allowedSize (juce::Rectangle<int> bounds);
    void holdToLimitsLater();

    // Posts fn from the message thread to a later turn of it; it runs only while this window lives.
    void post (std::function<void (KOLVEXAudioProcessorEditor&)> fn);
    // A toggleUIComponents() later on the message thread; callable from any thread.
    void postToggleUIComponents();
    void nameChildren();

    // Painting, in the order paint() calls them
    void paintShadow (juce::Graphics& g);
    void paintPointModeIcon (juce::Graphics& g);
    void paintLoopIcon (juce::Graphics& g);
    void paintAudioKnobsIcon (juce::Graphics& g);
    void paintRotateIcons (juce::Graphics& g);
    void paintUndoRedoIcons (juce::Graphics& g);

    // First made, last gone: the host's X error handler never hears of the window's own.
    XErrorGuard xErrorGuard;
    bool init = false;
    KOLVEXAudioProcessor& audioProcessor;
    std::unique_ptr<CustomLookAndFeel> customLookAndFeel;
    std::unique_ptr<About> about;
    std::vector<std::unique_ptr<juce::TextButton>> patternButtons;
    juce::Label titleLabel;
    juce::ComboBox syncMenu;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> syncAttachment;
    juce::Label patSyncLabel;
    juce::ComboBox patSyncMenu;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> patSyncAttachment;
    std::unique_ptr<SettingsButton> settingsButton;
    std::unique_ptr<TextDial> mixDial;
    std::unique_ptr<TextDial> rateDial;
    std::unique_ptr<Rotary> thresholdKnob, senseKnob, lowCutKnob, highCutKnob, offsetKnob;
    juce::ComboBox algoMenu;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> algoAttachment;
    juce::TextButton sidechainButton, monitorButton;
    juce::TextButton rotRightButton;
    juce::TextButton rotLeftButton;
    juce::TextButton undoButton, redoButton;
    std::unique_ptr<AudioDisplay> audioDisplay;
    juce::TextButton paintButton, seqButton;
    juce::ComboBox pointMenu;
    juce::Label pointLabel;
    juce::TextButton loopButton;
    juce::Label triggerLabel;
    juce::ComboBox triggerMenu;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> triggerAttachment;
    juce::TextButton audioKnobsButton;
    juce::TextButton snapButton;
    std::unique_ptr<GridSelector> gridSelector;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> snapAttachment;
    std::unique_ptr<View> view;
    std::unique_ptr<PaintToolWidget> paintWidget;
    std::unique_ptr<SequencerWidget> sequencerWidget;
    juce::Label latencyWarning;
    // Only while the window can be seen: it polls the mouse (and makes JUCE's
    // desktop poll it too) as long as it exists.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    float hostScale = 1.0f;
    juce::Component::SafePointer<juce::Component> keyCatcher; // the top of the window, whose keys we hear
    // What reaches keyCatcher unused goes on to the host, but for the window's own keys.
    HostKeys hostKeys { *this, audioProcessor.wrapperType != juce::AudioProcessor::wrapperType_Standalone };
    bool sizeHoldPending = false;
    WindowSizing sizing;
    const juce::Component::SafePointer<KOLVEXAudioProcessorEditor> self { this };
    // Requested by the listeners, which the destructor removes before the members go.
    HandOff relayout { [this] { toggleUIComponents(); } };
    // What was left unread in Xlib's queue reaches the window and its menus a frame later.
    QueuedXEvents strandedEvents { *this };
    // Last: it starts what runs only while the window can be seen, and stops it.
    OnScreenWatch onScreen { *this, [this] (bool seen) { showing (seen); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KOLVEXAudioProcessorEditor)
};
