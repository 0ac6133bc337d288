#include "RenderTest.h"

using StateTest = RenderTest;

// A state saved by one instance, through the host, makes a new instance sound the
// same: the patterns of a program and the parameters both travel in it.
TEST_F (StateTest, SavedStateMakesANewInstanceSoundTheSame)
{
    ASSERT_TRUE (plugin->selectProgram (19));
    ASSERT_TRUE (plugin->setParameterFromText (ParamId::sync, "1/4"));
    ASSERT_TRUE (plugin->setParameterFromText (ParamId::mix, "80 %"));

    const auto file = juce::File::createTempFile (".state");
    juce::String error;
    ASSERT_TRUE (plugin->saveState (file, error)) << error;

    auto restored = HostedPlugin::load (bundle(), error);
    ASSERT_NE (restored, nullptr) << error;
    ASSERT_TRUE (restored->loadState (file, error)) << error;
    file.deleteFile();

    EXPECT_EQ (restored->findParameter (ParamId::sync)->getCurrentValueAsText(), "1/4");
    EXPECT_EQ (restored->currentProgram(), 19);

    const auto input = noise (2, 1.0, 48000.0);
    const auto original = OfflineRenderer::render (*plugin, input, settings (48000.0, BlockSizes::fixed (256)));
    const auto copy = OfflineRenderer::render (*restored, input, settings (48000.0, BlockSizes::fixed (256)));

    EXPECT_NE (firstDifference (original.audio, input, 0, input.getNumSamples(), 0), std::nullopt) << "the program does nothing";
    EXPECT_EQ (firstDifference (copy.audio, original.audio, 0, input.getNumSamples(), 0), std::nullopt);
}
