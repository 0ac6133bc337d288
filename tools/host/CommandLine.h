#pragma once

#include "BlockSizes.h"
#include "TestSignal.h"
#include "Transport.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <utility>
#include <vector>

// kvhost's arguments: the command, the bundle and the options of "process" and "snapshot".
class CommandLine
{
public:
    enum class Command
    {
        Help,
        Info,
        Process,
        Snapshot
    };

    // What a snapshot does in the editor's window, in command-line order.
    struct Gesture
    {
        enum class Kind
        {
            Click,
            Drag,
            Key,    // pressed on the keyboard
            HostKey // handed on by a host that keeps the keyboard focus itself
        };

        Kind kind = Kind::Click;
        juce::Point<int> from, to;
        juce::String key; // an X key name: "Delete", "a"
    };

    struct Note
    {
        double seconds = 0.0;
        int number = 60;
        int channel = 1;
    };

    struct Options
    {
        Command command = Command::Help;
        juce::File bundle;

        juce::File input; // none: a generated signal
        TestSignal::Kind signal = TestSignal::Kind::Sine;
        double seconds = 4.0;
        std::optional<double> sampleRate;
        double bpm = 120.0;
        double ppq = 0.0;
        bool playing = true;
        std::optional<Transport::Loop> loop;
        BlockSizes blocks = BlockSizes::fixed (512);
        bool doublePrecision = false;
        bool mono = false;
        std::vector<std::pair<juce::String, juce::String>> parameters;
        std::optional<int> program;
        std::vector<Note> notes;
        juce::File stateIn, stateOut, midiOut;
        juce::File output;

        // snapshot
        bool signalGiven = false;                    // a snapshot processes a signal only when one is named
        std::optional<juce::Point<int>> size;        // width and height of the editor
        std::optional<juce::Point<int>> hostResize;  // width and height of its window in host pixels
        std::optional<juce::Point<int>> hostMinimum; // the least size the host gives its window, in host pixels
        float scale = 1.0f;
        std::vector<Gesture> gestures;
        bool fatalXErrors = false;
        int focusCloseRounds = 0;
    };

    // Throws std::invalid_argument with a message for the user.
    static Options parse (const juce::StringArray& arguments);

    static const char* usage();

private:
    static void parseOption (const juce::StringArray& arguments, int& i, Options& options);
    static bool takes (Command command, const juce::String& option);
    static BlockSizes parseBlocks (const juce::String& text);
    static Note parseNote (const juce::String& text);
};
