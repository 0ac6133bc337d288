/*
 * Checks that a bare processor's createEditor returns the plug-in's own editor at 640 x 640, and
 * that it closes after its posted messages run.
 */
#include <gtest/gtest.h>

#include "PluginEditor.h"
#include "UiTestSupport.h"

TEST (EditorSmoke, OpensAtTheProcessorsSizeAndCloses)
{
    KOLVEXAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (dynamic_cast<KOLVEXAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 640);
    EXPECT_EQ (editor->getHeight(), 640);
    pumpMessages();
}
