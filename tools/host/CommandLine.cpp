/*
 * Turns kvhost's argument list into an Options value: parse reads the command and the bundle, then
 * hands each remaining argument to parseOption, which asks takes whether the command accepts that
 * option and may move the shared index past the option's values. Every malformed input ends in
 * fail, which throws std::invalid_argument with a message for the user, so no partly filled
 * Options is ever returned. The number helpers check text before converting it, and parseBlocks
 * and parseNote build BlockSizes and Note values from option text. An empty list or a request for
 * help returns Options as default-constructed.
 */
#include "CommandLine.h"

#include <stdexcept>

namespace
{
// Callers rely on this never returning: each check calls it and then goes on as if the input were
// valid.
[[noreturn]] void fail (const juce::String& message)
{
    throw std::invalid_argument (message.toStdString());
}

// Moves i onto the option's value and returns it, so the caller's loop resumes after that value;
// when the option is the last argument it fails naming the option, as in "--bpm needs a value".
// The reference points into arguments.
const juce::String& valueAfter (const juce::StringArray& arguments, int& i)
{
    if (i + 1 >= arguments.size())
        fail (arguments[i] + " needs a value");

    return arguments.getReference (++i);
}

double number (const juce::String& text, const juce::String& what)
{
    const auto trimmed = text.trim();

    // Surrounding spaces are trimmed away, and only digits, signs, a point and exponent letters
    // are let through, so text such as "12abc" is rejected rather than partly read.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
        fail (what + " must be a number, not \"" + text + "\"");

    return trimmed.getDoubleValue();
}

double positiveNumber (const juce::String& text, const juce::String& what)
{
    const auto value = number (text, what);

    // Zero fails as well as negatives, so --seconds, --rate, --bpm and --scale always end above 0.
    if (value <= 0.0)
        fail (what + " must be above 0");

    return value;
}

int wholeNumber (const juce::String& text, const juce::String& what)
{
    const auto value = number (text, what);

    // "3", "3.0" and "3e2" (300) pass, while "2.5" fails; the value is whole by then, so the cast
    // drops no fraction.
    if (value != std::floor (value))
        fail (what + " must be a whole number, not \"" + text + "\"");

    return (int) value;
}

// Two whole numbers of 0 or more with a separator between them: "640x480", "12,30".
juce::Point<int> parsePair (const juce::String& text, const char* separator, const juce::String& what)
{
    // No quote characters are given, so the text is split on the separator alone; "640x480" yields
    // two fields, while "640" yields one and fails.
    const auto fields = juce::StringArray::fromTokens (text, separator, "");

    if (fields.size() != 2)
        fail (what + " needs two numbers joined by \"" + separator + "\", not \"" + text + "\"");

    const juce::Point<int> pair { wholeNumber (fields[0], what), wholeNumber (fields[1], what) };

    // Whole numbers may still carry a sign, as in "-5x10", so the sign is checked only after
    // conversion.
    if (pair.x < 0 || pair.y < 0)
        fail (what + " must not be negative");

    return pair;
}
} // namespace

const char* CommandLine::usage()
{
    // The option list here only describes; which options each command accepts is decided by takes
    // and parseOption.
    return R"(Usage:
  kvhost info BUNDLE
      Identity, buses, layouts, latency, parameters and programs of the plug-in.

  kvhost process BUNDLE [options]
      Runs a signal through the plug-in and writes the result as a 32-bit float WAV.
      Prints the path of the WAV file it wrote.

      --in FILE               input audio file (WAV or AIFF); sets the sample rate
      --signal KIND           generated input instead: sine (440 Hz), sweep (110 Hz
                              up to 1760 Hz), noise, clicks (one per beat) or silence;
                              default sine
      --seconds S             length of a generated input; default 4
      --rate SR               sample rate in Hz; default 48000, or the input file's
      --bpm B                 tempo; default 120
      --ppq P                 song position at the start, in quarter notes; default 0
      --loop A B              loop the transport from quarter note A to B
      --stopped               the transport does not play
      --block N[,N...]        block sizes, repeated in turn (0 = an empty block); default 512
      --block random[:SEED]   seeded random sizes from 0 to 4096, starting with 0 and 1
      --double                64-bit processing
      --mono                  mono main input and output instead of stereo
      --param ID=VALUE        set a parameter by id ("mix") or name, VALUE as the plug-in
                              writes it, the unit optional ("50%", "1/4", "Audio"); may be repeated
      --program N             select factory program N (0 is the first); before --param
      --note S:NOTE[:CH]      a note-on (velocity 100, 100 ms long) at S seconds on
                              MIDI channel CH (1-16, default 1); may be repeated
      --state-in FILE         load a state saved with --state-out before anything else
      --state-out FILE        save the plug-in's state after processing
      --midi-out FILE         write the MIDI the plug-in sent, one event a line
      --out FILE              the output WAV file; default kvhost-out.wav

  kvhost snapshot BUNDLE [options]
      Opens the plug-in's editor in a window on the X display, lets it paint, writes
      a PNG of what the window shows and closes it. Needs an X display (xvfb-run).
      Prints the path of the PNG file it wrote, and on stderr how often the plug-in
      told the host of unsaved changes (state changed outside the parameters) and
      a line for each key press and release that reached kvhost's own window, the
      one the editor is attached to ("key at the host's window: press ctrl+s").

      --out FILE              the PNG file; default kvhost-out.png

      --size WxH              the editor's size at scale 1; a fixed-size editor keeps its own
      --scale S               the host's display scale; the picture is the size times S
      --host-resize WxH       after the editor opens, give its window this size in host
                              pixels as a window manager does: the view's size check,
                              then onSize with that size whatever the check answered;
                              the picture has the size the view then settles on
      --host-min WxH          the host keeps its window at least this large in host pixels,
                              as Ardour keeps a plug-in's window at its first size: the view's
                              request for a smaller size is taken, then answered a turn later
                              with the window's size held to this
      --click X,Y             a left click at this pixel of the picture
      --drag X,Y:X,Y          a left-button drag from one pixel of the picture to another
      --key NAME              a key pressed on the keyboard, by its X name (Delete, a, ...),
                              after any of ctrl+, shift+ and alt+ held with it
      --host-key NAME         a key that a host hands on to the plug-in's window while it
                              keeps the keyboard focus itself (as Ardour does with its
                              keyboard-grab button on)
                              clicks, drags and keys may be repeated and run in the order
                              given, before the signal is processed
      --state-out FILE        save the plug-in's state once the window has closed
      --fatal-x-errors        an X error on the plug-in's connection ends kvhost (a message,
                              status 1), as a GTK host's X error handler ends the host; so
                              does an X error handler the plug-in leaves installed
      --focus-close-rounds N  first open and close the editor N times, each time with the
                              X focus in the plug-in's window, then moved to a window inside
                              kvhost's, and kvhost's window destroyed while the plug-in is
                              told (XEmbed) that it lost the focus
      --program N, --param ID=VALUE, --state-in FILE
                              set up the plug-in, as for process
      --signal KIND           process this signal first (as for process), so the editor
                              shows the plug-in playing it; --seconds, --rate and --bpm
                              as for process
)";
}

CommandLine::Options CommandLine::parse (const juce::StringArray& arguments)
{
    Options options;

    // Returns before any command, bundle or output is set.
    if (arguments.isEmpty() || arguments[0] == "help" || arguments[0] == "--help" || arguments[0] == "-h")
        return options;

    if (arguments[0] == "info")
        options.command = Command::Info;
    else if (arguments[0] == "process")
        options.command = Command::Process;
    else if (arguments[0] == "snapshot")
        options.command = Command::Snapshot;
    else
        fail ("unknown command \"" + arguments[0] + "\"");

    // Every command needs the bundle as its second argument.
    if (arguments.size() < 2)
        fail ("the bundle is missing");

    // Relative paths resolve against the working directory, and getChildFile keeps an absolute
    // path as given.
    options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[1]);
    // The default output is set before the options are read, so a later --out replaces it.
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (
        options.command == Command::Snapshot ? "kvhost-out.png" : "kvhost-out.wav");

    // Info accepts no options at all, so takes is never consulted for it.
    if (options.command == Command::Info && arguments.size() > 2)
        fail ("info takes no options");

    // parseOption may advance i past an option's values, so each turn of the loop starts at the
    // next option name.
    for (int i = 2; i < arguments.size(); ++i)
        parseOption (arguments, i, options);

    return options;
}

bool CommandLine::takes (Command command, const juce::String& option)
{
    // Options no command other than snapshot accepts.
    static const juce::StringArray snapshotOnly {
        "--size", "--scale", "--host-resize", "--host-min",       "--click",
        "--drag", "--key",   "--host-key",    "--fatal-x-errors", "--focus-close-rounds"
    };
    // The whole set snapshot accepts; process options such as --in, --block, --note or --midi-out
    // are refused here.
    static const juce::StringArray snapshot { "--size",
                                              "--scale",
                                              "--host-resize",
                                              "--host-min",
                                              "--click",
                                              "--drag",
                                              "--key",
                                              "--host-key",
                                              "--fatal-x-errors",
                                              "--focus-close-rounds",
                                              "--program",
                                              "--param",
                                              "--state-in",
                                              "--state-out",
                                              "--signal",
                                              "--seconds",
                                              "--rate",
                                              "--bpm",
                                              "--out" };

    // Snapshot accepts only its own list; any other command accepts every name that is not
    // snapshot-only, leaving unknown names to the final else in parseOption. For example, --size
    // with process and --block with snapshot both fail here.
    return command == Command::Snapshot ? snapshot.contains (option) : ! snapshotOnly.contains (option);
}

void CommandLine::parseOption (const juce::StringArray& arguments, int& i, Options& options)
{
    const auto& option = arguments[i];

    // The message depends on which side refused: an option snapshot lacks, or a snapshot option
    // given to another command.
    if (! takes (options.command, option))
        fail (options.command == Command::Snapshot ? "snapshot takes no option \"" + option + "\""
                                                   : "\"" + option + "\" is an option of snapshot only");

    // Reading the value inside a lambda consumes it only for the options that take a file; each
    // call advances i.
    const auto file = [&] { return juce::File::getCurrentWorkingDirectory().getChildFile (valueAfter (arguments, i)); };

    if (option == "--in")
        options.input = file();
    else if (option == "--signal")
    {
        const auto& name = valueAfter (arguments, i);
        const auto kind = TestSignal::kindFromName (name);

        // kindFromName gives nothing for a name it does not know.
        if (! kind)
            fail ("unknown signal \"" + name + "\"");

        options.signal = *kind;
        // Kept apart from signal, whose default value alone cannot show whether --signal was
        // given.
        options.signalGiven = true;
    }
    else if (option == "--seconds")
        options.seconds = positiveNumber (valueAfter (arguments, i), option);
    else if (option == "--rate")
        options.sampleRate = positiveNumber (valueAfter (arguments, i), option);
    else if (option == "--bpm")
        options.bpm = positiveNumber (valueAfter (arguments, i), option);
    else if (option == "--ppq")
        options.ppq = number (valueAfter (arguments, i), option);
    else if (option == "--loop")
    {
        // Takes two values in order, so "--loop 4 8" loops from 4 to 8; an equal or reversed pair
        // fails below.
        const auto start = number (valueAfter (arguments, i), option);
        const auto end = number (valueAfter (arguments, i), option);

        if (end <= start)
            fail ("the loop must end after it starts");

        options.loop = Transport::Loop { start, end };
    }
    else if (option == "--stopped")
        options.playing = false;
    else if (option == "--block")
        options.blocks = parseBlocks (valueAfter (arguments, i));
    else if (option == "--double")
        options.doublePrecision = true;
    else if (option == "--mono")
        options.mono = true;
    else if (option == "--param")
    {
        const auto& assignment = valueAfter (arguments, i);

        // The split is at the first "=", so "a=b=c" gives id "a" with value "b=c"; the id may come
        // out empty, as in "=5".
        if (! assignment.contains ("="))
            fail ("--param needs ID=VALUE, not \"" + assignment + "\"");

        options.parameters.emplace_back (assignment.upToFirstOccurrenceOf ("=", false, false),
                                         assignment.fromFirstOccurrenceOf ("=", false, false));
    }
    else if (option == "--program")
        options.program = wholeNumber (valueAfter (arguments, i), option);
    else if (option == "--note")
        options.notes.push_back (parseNote (valueAfter (arguments, i)));
    else if (option == "--state-in")
        options.stateIn = file();
    else if (option == "--state-out")
        options.stateOut = file();
    else if (option == "--midi-out")
        options.midiOut = file();
    else if (option == "--out")
        options.output = file();
    else if (option == "--size" || option == "--host-resize" || option == "--host-min")
    {
        // size refers to the optional being filled, which is why it is then read through ->;
        // parsePair has already refused negatives, and zero is refused here.
        auto& size = option == "--size" ? options.size : option == "--host-resize" ? options.hostResize : options.hostMinimum;
        size = parsePair (valueAfter (arguments, i), "x", option);

        if (size->x == 0 || size->y == 0)
            fail (option + " must be above 0 both ways");
    }
    else if (option == "--scale")
        options.scale = (float) positiveNumber (valueAfter (arguments, i), option);
    else if (option == "--click")
    {
        const auto at = parsePair (valueAfter (arguments, i), ",", option);
        // A click keeps its pixel as both the start and the end of the gesture.
        options.gestures.push_back ({ Gesture::Kind::Click, at, at, {} });
    }
    else if (option == "--drag")
    {
        // "10,20:300,200" splits into two ends, and parsePair then reads each as x,y.
        const auto ends = juce::StringArray::fromTokens (valueAfter (arguments, i), ":", "");

        if (ends.size() != 2)
            fail ("--drag needs two pixels joined by \":\", such as 10,20:300,200");

        options.gestures.push_back (
            { Gesture::Kind::Drag, parsePair (ends[0], ",", option), parsePair (ends[1], ",", option), {} });
    }
    else if (option == "--fatal-x-errors")
        options.fatalXErrors = true;
    else if (option == "--focus-close-rounds")
    {
        // wholeNumber lets negatives through, so the sign is checked after assignment.
        options.focusCloseRounds = wholeNumber (valueAfter (arguments, i), option);

        if (options.focusCloseRounds < 0)
            fail (option + " must not be negative");
    }
    else if (option == "--key" || option == "--host-key")
    {
        // The key name is kept as text with no check here; gestures stay in the order given on the
        // command line.
        options.gestures.push_back (
            { option == "--key" ? Gesture::Kind::Key : Gesture::Kind::HostKey, {}, {}, valueAfter (arguments, i) });
    }
    else
        fail ("unknown option \"" + option + "\"");
}

BlockSizes CommandLine::parseBlocks (const juce::String& text)
{
    // "random" uses seed 1 and "random:42" uses seed 42; "random:" hands an empty seed to
    // wholeNumber, which fails.
    if (text == "random" || text.startsWith ("random:"))
        return BlockSizes::random (text.contains (":") ? wholeNumber (text.fromFirstOccurrenceOf (":", false, false), "the seed")
                                                       : 1);

    std::vector<int> sizes;

    // "0,7" becomes {0, 7}; each field must be a whole number, and cycle refuses negatives or a
    // list with no size above zero, throwing the same exception type as fail.
    for (const auto& size : juce::StringArray::fromTokens (text, ",", ""))
        sizes.push_back (wholeNumber (size, "a block size"));

    return BlockSizes::cycle (sizes); // throws when no size is above zero
}

CommandLine::Note CommandLine::parseNote (const juce::String& text)
{
    const auto fields = juce::StringArray::fromTokens (text, ":", "");

    // Two or three fields are accepted: seconds, note, and an optional channel.
    if (fields.size() < 2 || fields.size() > 3)
        fail ("--note needs SECONDS:NOTE or SECONDS:NOTE:CHANNEL, not \"" + text + "\"");

    Note note { number (fields[0], "the note time"), wholeNumber (fields[1], "the note number"),
                fields.size() > 2 ? wholeNumber (fields[2], "the MIDI channel") : 1 };

    // Accepts a time of 0 or more, note numbers 0 to 127 and channels 1 to 16; "1:60:17" fails
    // here.
    if (note.seconds < 0.0 || ! juce::isPositiveAndBelow (note.number, 128) || note.channel < 1 || note.channel > 16)
        fail ("the note \"" + text + "\" is out of range");

    return note;
}
