#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

// Every run gets a fresh, empty home folder, so the per-user settings file of
// one run never leaks into another. JUCE needs its message manager for the
// whole run; tests pump it with runDispatchLoopUntil().
int main (int argc, char** argv)
{
    std::string home = "/tmp/kolvex-test-home-XXXXXX";
    if (mkdtemp (home.data()) == nullptr)
        return 2;

    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

    int result;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
