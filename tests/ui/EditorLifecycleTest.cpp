#include "EditorProbe.h"

#include "CustomLookAndFeel.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
float windowScale (const juce::Component& c)
{
    return c.getTransform().mat00;
}

juce::LookAndFeel* defaultLook()
{
    return &juce::LookAndFeel::getDefaultLookAndFeel();
}
}

// JUCE's VST3 layer hands the editor the host's scale; the user's scale from the
// settings stays in force on top of it.
TEST (EditorLifecycle, HostScaleMultipliesTheUsersScale)
{
    OpenEditor w (640, 640, 1.5f);
    auto& editor = *w.editor;
    EXPECT_FLOAT_EQ (windowScale (editor), 1.5f) << "opens at the stored scale";

    struct Step
    {
        float host, user, expected;
        const char* what;
    };
    for (auto s : { Step { 1.0f, 1.5f, 1.5f, "host 1 after construction" }, Step { 2.0f, 1.5f, 3.0f, "host 2" },
                    Step { 2.0f, 1.25f, 2.5f, "user changes the scale" }, Step { 1.0f, 1.25f, 1.25f, "host back to 1" } })
    {
        if (s.user != w.processor.windowState.scale())
        {
            w.processor.windowState.setScale (s.user);
            w.probe().settings().onScaleChange();
        }
        else
        {
            editor.setScaleFactor (s.host);
        }
        EXPECT_FLOAT_EQ (windowScale (editor), s.expected) << s.what;
        EXPECT_EQ (editor.getWidth(), 640) << s.what << ": the size in window pixels stays";
    }
}

TEST (EditorLifecycle, ReopenedWindowTakesTheSavedScale)
{
    float savedScale;
    {
        OpenEditor w;
        w.processor.windowState.setScale (1.75f); // as the settings menu leaves it
        w.editor.reset();
        KOLVEXAudioProcessor next;
        savedScale = next.windowState.scale();
        std::unique_ptr<juce::AudioProcessorEditor> reopened (next.createEditor());
        EXPECT_FLOAT_EQ (windowScale (*reopened), 1.75f);
    }
    EXPECT_FLOAT_EQ (savedScale, 1.75f);
}

// Each window makes its look the process default; closing one must leave no
// default pointing at a destroyed look, and must not take the default from a
// window that is still open.
TEST (EditorLifecycle, DefaultLookWithTwoWindows)
{
    for (bool closeFirstOpenedFirst : { true, false })
    {
        const auto where = closeFirstOpenedFirst ? "closing the first first" : "closing the second first";
        auto first = std::make_unique<OpenEditor>();
        auto second = std::make_unique<OpenEditor>();
        auto* firstLook = first->probe().look();
        auto* secondLook = second->probe().look();
        EXPECT_EQ (defaultLook(), secondLook) << where;

        if (closeFirstOpenedFirst)
        {
            first.reset();
            EXPECT_EQ (defaultLook(), secondLook) << where << ": the open window keeps its default";
            second.reset();
        }
        else
        {
            second.reset();
            EXPECT_EQ (defaultLook(), firstLook) << where << ": the default passes to the open window's look";
            first.reset();
        }

        EXPECT_EQ (dynamic_cast<CustomLookAndFeel*> (defaultLook()), nullptr) << where << ": JUCE's own look once all are closed";
    }
}

// Host automation calls the editor's listener on the audio thread while the
// window opens and closes; what it posts must never reach a closed window.
TEST (EditorLifecycle, AutomationWhileTheWindowOpensAndCloses)
{
    KOLVEXAudioProcessor processor;
    std::atomic<bool> running { true };

    std::thread automation (
        [&]
        {
            for (int i = 0; running; ++i)
            {
                setRawParameter (processor, i % 2 == 0 ? ParamId::sync : ParamId::trigger, (float) (i % 3));
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

    for (int i = 0; i < 5; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        pumpMessages (10);
        editor.reset();
        pumpMessages (5);
    }

    running = false;
    automation.join();
    pumpMessages();
    storeWindowSettings (processor, 640, 640, 1.0f);
}
