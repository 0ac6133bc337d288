// kvhost: loads a VST3 bundle through the project's host library, shows what a
// host sees of it, runs signals through it into WAV files and takes pictures of
// its editor.

#include "CommandLine.h"
#include "EditorWindow.h"
#include "HostXErrors.h"
#include "HostedPlugin.h"
#include "OfflineRenderer.h"
#include "WavFile.h"

#include <iostream>
#include <stdexcept>

namespace
{
// Used for the info command's latency line and for generated signals when no rate is given.
constexpr double defaultSampleRate = 48000.0;
// Each note is held this long: at 48000 Hz its note-off falls 4800 samples after its note-on.
constexpr double noteSeconds = 0.1;
constexpr juce::uint8 noteVelocity = 100;
constexpr int paintMilliseconds = 500; // several frames of the editor's own redraw timers

// Prints to stderr with the program's prefix and gives exit status 1; main uses 2 for a bad
// command line.
int failWith (const juce::String& message)
{
    std::cerr << "kvhost: " << message << std::endl;
    return 1;
}

// Lets a bool helper set error and fail in a single return.
bool fail (juce::String& error, const juce::String& message)
{
    error = message;
    return false;
}

juce::String yesNo (bool value)
{
    return value ? "yes" : "no";
}

// Pads to the width and adds a space; longer text is not cut, so it pushes the later columns
// right.
juce::String column (const juce::String& text, int width)
{
    return text.paddedRight (' ', width) + " ";
}

// The plug-in's current layout with other main input and output sets.
juce::AudioProcessor::BusesLayout withMainSets (HostedPlugin& plugin, const juce::AudioChannelSet& in,
                                                const juce::AudioChannelSet& out)
{
    // Starts from the current layout so any further buses keep their sets; only main bus 0 in each
    // direction is replaced.
    auto layout = plugin.instance().getBusesLayout();
    layout.getChannelSet (true, 0) = in;
    layout.getChannelSet (false, 0) = out;
    return layout;
}

void printLayouts (HostedPlugin& plugin)
{
    using Set = juce::AudioChannelSet;
    const std::pair<Set, Set> cases[] = { { Set::mono(), Set::mono() },
                                          { Set::stereo(), Set::stereo() },
                                          { Set::mono(), Set::stereo() },
                                          { Set::stereo(), Set::mono() } };
    std::cout << "layouts:     ";

    for (const auto& [in, out] : cases)
        std::cout << "  " << in.getDescription() << " -> " << out.getDescription() << " "
                  << yesNo (plugin.supportsLayout (withMainSets (plugin, in, out)));

    std::cout << "\n";
}

int runInfo (HostedPlugin& plugin)
{
    const auto identity = plugin.identity();
    std::cout << "name:         " << identity.name << "\n"
              << "manufacturer: " << identity.manufacturer << "\n"
              << "version:      " << identity.version << "\n"
              << "category:     " << identity.category << "\n"
              << "instrument:   " << yesNo (identity.isInstrument) << "\n"
              << "MIDI in, out: " << yesNo (identity.acceptsMidi) << ", " << yesNo (identity.producesMidi) << "\n"
              << "buses:\n";

    for (const auto& bus : plugin.buses())
        std::cout << "  " << (bus.isInput ? "in  " : "out ") << bus.index << " " << column (bus.name, 12)
                  << bus.defaultLayout.getDescription() << "\n";

    printLayouts (plugin);

    // Latency is read after a prepare at 48000 Hz with 512-sample blocks, and the plug-in is
    // released again afterwards.
    plugin.prepare (defaultSampleRate, 512, false);
    std::cout << "latency:      " << plugin.latencySamples() << " samples at " << defaultSampleRate << " Hz\n";
    plugin.release();

    const auto parameters = plugin.parameters();
    // Two counts: the plug-in's own automatable parameters before the bypass, and every parameter
    // JUCE exposes.
    std::cout << "parameters:   " << parameters.size() << " of the plug-in's own, of " << plugin.instance().getParameters().size()
              << " the host sees\n"
              << "  " << column ("#", 4) << column ("VST3 id", 11) << column ("name", 20) << column ("minimum", 11)
              << column ("maximum", 11) << "default\n";

    for (const auto& parameter : parameters)
        std::cout << "  " << column (juce::String (parameter.hostIndex), 4) << column (parameter.vst3Id, 11)
                  << column (parameter.name, 20) << column (parameter.minimumText, 11) << column (parameter.maximumText, 11)
                  << parameter.defaultText << "\n";

    const auto programs = plugin.programNames();
    std::cout << "programs:     " << programs.size() << "\n";

    for (int i = 0; i < programs.size(); ++i)
        std::cout << "  " << column (juce::String (i), 4) << programs[i] << "\n";

    return 0;
}

// Applies the options that set up the plug-in, in the order the usage gives.
bool configure (HostedPlugin& plugin, const CommandLine::Options& options, juce::String& error)
{
    // The steps run in a fixed order: layout, then state file, then program, then each parameter.
    // A later step can therefore override what an earlier one set, for example a parameter given
    // after a program.
    if (options.mono && ! plugin.setLayout (withMainSets (plugin, juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())))
        return fail (error, "the plug-in does not take a mono layout");

    // A default-constructed File means the option was not given.
    if (options.stateIn != juce::File() && ! plugin.loadState (options.stateIn, error))
        return false;

    if (options.program && ! plugin.selectProgram (*options.program))
        return fail (error, "there is no program " + juce::String (*options.program));

    // Stops at the first parameter that cannot be set; the ones before it stay set.
    for (const auto& [id, value] : options.parameters)
        if (! plugin.setParameterFromText (id, value))
            return fail (error, "cannot set parameter \"" + id + "\" to \"" + value + "\"");

    return true;
}

std::optional<WavFile::Audio> loadInput (const CommandLine::Options& options, juce::String& error)
{
    if (options.input == juce::File())
    {
        // The generated signal is stereo, and its length is seconds times rate, rounded: 2.5 s at
        // 48000 Hz gives 120000 samples.
        const auto rate = options.sampleRate.value_or (defaultSampleRate);
        const auto numSamples = juce::roundToInt (options.seconds * rate);
        return WavFile::Audio { TestSignal::generate (options.signal, 2, numSamples, rate, options.bpm), rate };
    }

    auto audio = WavFile::read (options.input, error);

    // The file's own rate is kept; a given rate that differs from it is an error, and the audio is
    // not resampled.
    if (audio && options.sampleRate && *options.sampleRate != audio->sampleRate)
    {
        error = options.input.getFileName() + " is at " + juce::String (audio->sampleRate) + " Hz, not "
                + juce::String (*options.sampleRate) + " Hz";
        return std::nullopt;
    }

    return audio;
}

std::vector<TimedMidi> notesToMidi (const std::vector<CommandLine::Note>& notes, double sampleRate)
{
    std::vector<TimedMidi> events;

    for (const auto& note : notes)
    {
        // Times are rounded to samples: a note at 0.25 s at 44100 Hz starts at sample 11025, and
        // its note-off falls 4410 samples later.
        const auto start = (juce::int64) std::llround (note.seconds * sampleRate);
        events.push_back ({ start, juce::MidiMessage::noteOn (note.channel, note.number, noteVelocity) });
        events.push_back ({ start + (juce::int64) std::llround (noteSeconds * sampleRate),
                            juce::MidiMessage::noteOff (note.channel, note.number) });
    }

    // The stable sort orders by sample and keeps, among events on the same sample, the order in
    // which they were pushed.
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return events;
}

// One event a line, streamed to a file that replaces the target once complete: a
// record grown as one juce::String would be copied whole on every append.
bool writeMidi (const juce::File& file, const std::vector<TimedMidi>& events, juce::String& error)
{
    // The temporary sits beside the target; the target is replaced only after every line is
    // written. On an early return the TemporaryFile's destructor removes the partial file.
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return fail (error, "cannot write " + file.getFullPathName());

        for (const auto& event : events)
            out << event.sample << " " << juce::String::toHexString (event.message.getRawData(), event.message.getRawDataSize())
                << " " << event.message.getDescription() << "\r\n";

        // Flushed before the status check so that errors in writing buffered data are caught.
        out.flush();

        if (out.getStatus().failed())
            return fail (error, "cannot write " + file.getFullPathName());
    }

    // The stream has been closed by its scope before the temporary replaces the target.
    if (! temporary.overwriteTargetFileWithTemporary())
        return fail (error, "cannot write " + file.getFullPathName());

    return true;
}

int runProcess (HostedPlugin& plugin, const CommandLine::Options& options)
{
    juce::String error;

    if (! configure (plugin, options, error))
        return failWith (error);

    const auto input = loadInput (options, error);

    if (! input)
        return failWith (error);

    OfflineRenderer::Settings settings;
    settings.transport = { input->sampleRate, options.bpm, options.ppq, options.playing, options.loop };
    settings.blocks = options.blocks;
    settings.doublePrecision = options.doublePrecision;
    settings.midiIn = notesToMidi (options.notes, input->sampleRate);

    // prepare would quietly fall back to single precision, so a 64-bit request the plug-in cannot
    // serve is refused here instead.
    if (options.doublePrecision && ! plugin.instance().supportsDoublePrecisionProcessing())
        return failWith ("the plug-in does not process 64-bit samples");

    const auto result = OfflineRenderer::render (plugin, input->samples, settings);
    // Released before the state is saved, so the state is taken from an inactive plug-in.
    plugin.release();

    if (options.stateOut != juce::File() && ! plugin.saveState (options.stateOut, error))
        return failWith (error);

    if (options.midiOut != juce::File() && ! writeMidi (options.midiOut, result.midiOut, error))
        return failWith (error);

    // The audio is written last; if it fails, the state and MIDI files written above remain.
    if (! WavFile::write (options.output, result.audio, input->sampleRate, error))
        return failWith (error);

    // The summary goes to stderr so that stdout carries only the output path.
    std::cerr << "processed " << input->samples.getNumSamples() << " samples at " << input->sampleRate << " Hz in "
              << result.numBlocks << " blocks; latency " << result.latencySamples << " samples; " << result.midiOut.size()
              << " MIDI events out\n";
    std::cout << options.output.getFullPathName() << std::endl;
    return 0;
}

bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    // Deleted first because FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return fail (error, "cannot write " + file.getFullPathName());

    return true;
}

// Opens and closes the editor again and again, each time with the host's window
// destroyed while the plug-in loses the focus.
bool destroyHostWindows (HostedPlugin& plugin, int rounds, juce::String& error)
{
    // Seeded with the round count, so the same count gives the same waits on every run.
    juce::Random random (rounds);

    for (int i = 0; i < rounds; ++i)
    {
        // Each window is destroyed at the end of its pass through the loop, closing that editor
        // before the next one opens.
        auto window = EditorWindow::open (plugin, error);

        if (window == nullptr)
            return false;

        window->destroyHostWindowDuringFocusOut (random);
    }

    return true;
}

int runSnapshot (HostedPlugin& plugin, const CommandLine::Options& options)
{
    juce::String error;

    if (! configure (plugin, options, error))
        return failWith (error);

    // Installed before any editor opens, so X errors on the plug-in's connection during the rounds
    // below already end the process.
    if (options.fatalXErrors)
        HostXErrors::install (true);

    if (! destroyHostWindows (plugin, options.focusCloseRounds, error))
        return failWith (error);

    auto window = EditorWindow::open (plugin, error);

    if (window == nullptr)
        return failWith (error);

    // The steps run in a fixed order: minimum size, scale, size, host resize, then the gestures,
    // an optional render, painting, and finally the capture.
    if (options.hostMinimum)
        window->setMinimumSize ({ options.hostMinimum->x, options.hostMinimum->y });

    window->setScale (options.scale);

    // A refused size is only reported; the snapshot goes on at the editor's own size.
    if (options.size && ! window->setSize (options.size->x, options.size->y))
        std::cerr << "kvhost: the editor keeps its own size, " << window->bounds().getWidth() << " x "
                  << window->bounds().getHeight() << " pixels\n";

    if (options.hostResize)
    {
        const auto resize = window->hostResize (options.hostResize->x, options.hostResize->y);
        std::cerr << "size check of " << options.hostResize->x << " x " << options.hostResize->y << " answered "
                  << resize.answered.getWidth() << " x " << resize.answered.getHeight() << "\n";
    }

    for (const auto& gesture : options.gestures)
    {
        using Kind = CommandLine::Gesture::Kind;

        if (gesture.kind == Kind::Click)
            window->click (gesture.from);
        else if (gesture.kind == Kind::Drag)
            window->drag (gesture.from, gesture.to);
        else if (! (gesture.kind == Kind::Key ? window->pressKey (gesture.key) : window->forwardKey (gesture.key)))
            return failWith ("there is no key \"" + gesture.key + "\"");
    }

    if (options.signalGiven)
    {
        const auto input = loadInput (options, error);

        if (! input)
            return failWith (error);

        OfflineRenderer::Settings settings;
        // The transport plays without a loop, at the input's rate.
        settings.transport = { input->sampleRate, options.bpm, options.ppq, true, std::nullopt };
        settings.stopAtEnd = false; // the editor shows the plug-in as it plays the signal's end
        OfflineRenderer::render (plugin, input->samples, settings);
    }

    // Gives the editor time to paint the state it has reached, including the effect of any
    // rendered signal.
    EditorWindow::run (paintMilliseconds);
    const auto image = window->capture();
    // The keys are read while the window still exists, since closing it ends the record.
    const auto hostKeys = window->keysAtHostWindow();
    window = nullptr; // closes the editor

    // Checked only after the window is reset, so the editor is closed on this failure path as
    // well.
    if (! image.isValid())
        return failWith ("cannot read the editor's pixels from the X display");

    // The state is saved after the editor closes, so it includes any edits made through the
    // gestures.
    if (options.stateOut != juce::File() && ! plugin.saveState (options.stateOut, error))
        return failWith (error);

    if (! writePng (image, options.output, error))
        return failWith (error);

    std::cerr << "editor of " << image.getWidth() << " x " << image.getHeight() << " pixels\n";
    std::cerr << "host told of unsaved changes: " << plugin.unsavedChanges() << "\n";

    for (const auto& key : hostKeys)
        std::cerr << "key at the host's window: " << key << "\n";

    std::cout << options.output.getFullPathName() << std::endl;
    return 0;
}

int run (const CommandLine::Options& options)
{
    // Help needs no plug-in, so it is answered before any bundle is loaded.
    if (options.command == CommandLine::Command::Help)
    {
        std::cout << CommandLine::usage();
        return 0;
    }

    juce::String error;
    auto plugin = HostedPlugin::load (options.bundle, error);

    if (plugin == nullptr)
        return failWith (error);

    if (options.command == CommandLine::Command::Info)
        return runInfo (*plugin);

    if (options.command == CommandLine::Command::Snapshot)
        return runSnapshot (*plugin, options);

    // Any command other than help, info and snapshot processes audio.
    return runProcess (*plugin, options);
}
} // namespace

int main (int argc, char* argv[])
{
    // argv[0], the program's own path, is skipped.
    juce::StringArray arguments (argv + 1, argc - 1);
    CommandLine::Options options;

    try
    {
        options = CommandLine::parse (arguments);
    }
    catch (const std::invalid_argument& error)
    {
        std::cerr << "kvhost: " << error.what() << "\n\n" << CommandLine::usage();
        // Status 2 marks a bad command line, as distinct from status 1 for a run that failed.
        return 2;
    }

    int result = 0;

    {
        // The plug-in is owned inside run, so it is destroyed before JUCE shuts down at the end of
        // this scope.
        juce::ScopedJuceInitialiser_GUI juce;
        result = run (options);
    }

    // JUCE has shut down, releasing the plug-in's last objects and its library.
    if (result == 0 && options.fatalXErrors && ! HostXErrors::isInstalled())
        return failWith ("the plug-in left an X error handler installed");

    return result;
}
