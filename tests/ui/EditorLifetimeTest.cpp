#include <gtest/gtest.h>

#include "BackgroundLoop.h"
#include "EngineHarness.h"
#include "MouseEvents.h"
#include "PluginEditor.h"
#include "UiTestSupport.h"

// A host opens and closes the window whenever the user likes while its audio
// thread goes on processing: editors come and go under a running engine.
TEST (EditorLifetime, OpensAndClosesTwentyTimesWhileAudioRuns)
{
    EngineHarness h;
    h.set (ParamId::sync, 3.0f); // "1/4": a cycle a beat, so the play position keeps moving
    h.prepare();
    h.play (120.0);

    const auto input = noise ((size_t) h.maxBlock);
    juce::AudioBuffer<float> block (h.bufferChannels(), h.maxBlock);

    BackgroundLoop audio (
        [&]
        {
            for (int c = 0; c < block.getNumChannels(); ++c)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (c, i, (float) input[(size_t) i]);

            h.process (block);
        });

    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (h.processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (h.processor.getActiveEditor(), editor.get());
        pumpMessages (10);
        EXPECT_TRUE (snapshotOf (*editor).isValid());
        editor = nullptr;
        EXPECT_EQ (h.processor.getActiveEditor(), nullptr);
    }

    EXPECT_GT (audio.iterations(), 0);
}
