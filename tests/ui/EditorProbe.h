#pragma once

#include <gtest/gtest.h>

#include "MouseEvents.h"
#include "OnScreen.h"
#include "PluginEditor.h"
#include "UiTestSupport.h"
#include "XErrors.h"

#include <map>
#include <string>

// Reaches the editor's children by their member names, for the window tests.
struct EditorProbe
{
    KOLVEXAudioProcessorEditor& e;

    // The editor's children, by the names the editor gives them (their member names).
    std::map<std::string, juce::Component*> children() const
    {
        std::map<std::string, juce::Component*> all;

        for (auto* child : e.getChildren())
            if (child->getName().isNotEmpty() && ! child->getName().startsWith ("pattern"))
                all.emplace (child->getName().toStdString(), child);

        return all;
    }

    juce::Component& operator[] (const std::string& name) const
    {
        auto all = children();
        auto found = all.find (name);
        if (found == all.end())
            throw std::invalid_argument ("no child " + name);
        return *found->second;
    }

    juce::TextButton& button (const std::string& name) const { return dynamic_cast<juce::TextButton&> ((*this)[name]); }
    juce::ComboBox& combo (const std::string& name) const { return dynamic_cast<juce::ComboBox&> ((*this)[name]); }
    juce::TextButton& patternButton (int i) const
    {
        for (auto* child : e.getChildren())
            if (child->getName() == "pattern" + juce::String (i + 1))
                return dynamic_cast<juce::TextButton&> (*child);
        throw std::invalid_argument ("no pattern button " + std::to_string (i + 1));
    }
    SettingsButton& settings() const { return dynamic_cast<SettingsButton&> ((*this)["settingsButton"]); }
    PaintToolWidget& paintWidget() const { return dynamic_cast<PaintToolWidget&> ((*this)["paintWidget"]); }
    juce::LookAndFeel* look() const { return &e.getLookAndFeel(); }

    // A click through the button's own click path (a synthesised mouse-up does not
    // count as a click: JUCE asks the real pointer whether it is over the button).
    void click (const std::string& name) const
    {
        button (name).triggerClick();
        pumpMessages();
    }
    void clickPattern (int i) const
    {
        patternButton (i).triggerClick();
        pumpMessages();
    }

    // Only what the editor paints itself, without its children.
    juce::Image ownPaint() const
    {
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (image);
        e.paint (g);
        return image;
    }
};

// The settings file is read by every new editor: it decides the window's size and scale.
inline void storeWindowSettings (KOLVEXAudioProcessor& processor, int width, int height, float scale)
{
    processor.windowState.setSize (width, height);
    processor.windowState.setScale (scale);
    processor.saveSettings();
}

// A processor with its editor open at a given size, the settings file set to match.
struct OpenEditor
{
    explicit OpenEditor (int width = 640, int height = 640, float scale = 1.0f)
    {
        storeWindowSettings (processor, width, height, scale);
        editor.reset (dynamic_cast<KOLVEXAudioProcessorEditor*> (processor.createEditor()));
        pumpMessages();
    }

    ~OpenEditor()
    {
        editor.reset();
        storeWindowSettings (processor, 640, 640, 1.0f);
    }

    EditorProbe probe() { return { *editor }; }

    // In a window of its own on the X display (or, given one, embedded in a host's
    // window, as a plug-in's is), shown: what runs only while the window can be
    // seen runs. True once it can be seen.
    bool putOnScreen (void* hostWindow = nullptr)
    {
        keepXErrorsNonFatal();
        editor->addToDesktop (0, hostWindow);
        editor->setVisible (true);

        for (int i = 0; i < 300 && ! isOnScreen (*editor); ++i)
            pumpMessages (10);

        pumpMessages();
        return isOnScreen (*editor);
    }

    // As a host or a control sets it; the re-layout it posts has run on return.
    void setParameter (const char* id, float value)
    {
        setRawParameter (processor, id, value);
        pumpMessages();
    }

    void openAudioKnobs()
    {
        setParameter (ParamId::trigger, 2.0f);
        probe().click ("audioKnobsButton");
    }

    // Runs one block, in which the processor carries out a queued pattern switch.
    void processBlock()
    {
        if (! prepared)
            processor.prepareToPlay (48000.0, 512);
        prepared = true;

        juce::AudioBuffer<float> buffer (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                                         512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    KOLVEXAudioProcessor processor;
    std::unique_ptr<KOLVEXAudioProcessorEditor> editor;
    bool prepared = false;
};
