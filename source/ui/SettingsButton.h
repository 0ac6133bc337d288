#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class KOLVEXAudioProcessor;
class Pattern;

// The three-bar button at the top right of the window. Its menu shows and sets
// the processor's options and runs the whole-pattern commands, the loads and
// the pattern file; it keeps no state of its own, so it is built afresh from
// the processor on every press.
class SettingsButton : public juce::Component
{
public:
    explicit SettingsButton (KOLVEXAudioProcessor& p);
    ~SettingsButton() override;
    std::function<void()> onScaleChange, onToggleUI, onAbout; // set by the editor

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::PopupMenu buildMenu() const;
    // What the chosen item does (0: the menu was dismissed). Message thread.
    void handleMenuResult (int id);

private:
    KOLVEXAudioProcessor& audioProcessor;

    bool inSeq() const;
    juce::PopupMenu scaleMenu() const;
    juce::PopupMenu optionsMenu() const;
    juce::PopupMenu outputMenu() const;
    juce::PopupMenu loadMenu() const;

    void setScale (int index);
    void snapshotEdit (const std::function<void (Pattern&)>& edit);
    void resetCells();
    void importPatterns();
    void exportPatterns();
    juce::Component* window();
    // Runs `action` after the menu has closed, and only while this button exists.
    void post (std::function<void (SettingsButton&)> action);
    static void call (const std::function<void()>& callback);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsButton)
};
