#include "BundleTest.h"
#include "PluginStateXml.h"

// kvhost's record of the MIDI a plug-in sends: one event a line, "sample hex-bytes
// description", written in time that grows with the number of events, not its square.
namespace
{
using MidiRecord = BundleTest;
}

// At block size 1 with the controller output on, the plug-in sends a controller in
// every block: a hundred thousand of them, all in the record, in order.
TEST_F (MidiRecord, KeepsEveryControllerOfALongRenderAtBlockSizeOne)
{
    constexpr int numEvents = 100000; // 12.5 s at 8 kHz

    // the controller output on CC 20 of channel 1 (the option holds the number plus one)
    auto xml = pluginXml (plugin->getState());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("outputCC", 21);
    plugin->setState (withPluginXml (plugin->getState(), *xml));

    const juce::TemporaryFile state, record, audio (".wav");
    juce::String error;
    ASSERT_TRUE (plugin->saveState (state.getFile(), error)) << error;

    juce::ChildProcess kvhost;
    ASSERT_TRUE (kvhost.start (
        juce::StringArray { KVHOST, "process", KOLVEX_BUNDLE, "--state-in", state.getFile().getFullPathName(), "--signal",
                            "silence", "--rate", "8000", "--seconds", "12.5", "--block", "1", "--midi-out",
                            record.getFile().getFullPathName(), "--out", audio.getFile().getFullPathName() }));
    const auto output = kvhost.readAllProcessOutput();
    ASSERT_EQ (kvhost.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains (juce::String (numEvents) + " MIDI events out")) << output;

    juce::StringArray lines;
    lines.addLines (record.getFile().loadFileAsString());
    lines.removeEmptyStrings (false);
    ASSERT_EQ (lines.size(), numEvents);
    EXPECT_EQ (lines[0], "0 b0 14 00 Controller 20: 0 Channel 1"); // the first pattern is flat at 0
    EXPECT_EQ (lines[numEvents - 1], "99999 b0 14 00 Controller 20: 0 Channel 1");
}
