/*
 * Throws randomly mutated inputs at a prepared, playing processor: its state blocks go through
 * setStateInformation, its settings file through loadSettings, and a pattern file through the
 * pattern manager's reader. A seeded Mutator makes every run repeat the same cases. runCases calls
 * a lambda per case under a time budget and stops at the first failure. After each case the tests
 * assert that the values an input can set lie in their ranges, and that processing noise with a
 * note gives finite output.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "StateTestSupport.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <random>

using namespace statetest;

// Mutated copies of a valid state block and of a valid settings file, fed to a
// running instance: each must leave it working, with finite output, and within
// the sanitizers' view free of out-of-bounds access and undefined behaviour.
namespace
{
using Clock = std::chrono::steady_clock;

// Values that sit at the edges of what the readers must survive.
const char* const extremes[] = { "1e308",      "-1e308", "nan", "inf", "-inf", "2147483647", "-2147483648",
                                 "4294967296", "99",     "-3",  "13",  "7",    "0",          "-0",
                                 "1e-320",     "",       "x",   "1.5", "-1",   "32",         "0x10" };
// Fragments that break or confuse markup: brackets and quotes, entities, a stray root end tag,
// comment and CDATA markers, an extra seqcells attribute, lone non-ASCII bytes and half an
// exponent.
const char* const insertions[] = { "<",
                                   ">",
                                   "/>",
                                   "\"",
                                   "'",
                                   "&",
                                   "&#0;",
                                   "&#x1F600;",
                                   "\n",
                                   "<a>",
                                   "</PluginState>",
                                   "<!--",
                                   "]]>",
                                   " seqcells=\"1 2\"",
                                   "\xff\xfe",
                                   "\xc3",
                                   " ",
                                   "e+" };

// Holds its own generator, so a fixed seed and the same valid input give the same sequence of
// mutations, and a reported case number can be run again.
class Mutator
{
public:
    explicit Mutator (std::uint32_t seed) : rng (seed) {}

    // One to three stacked mutations of `bytes`; `textStart` is where the text
    // begins (after a binary header), so number edits stay in the text.
    std::string mutate (std::string bytes, size_t textStart)
    {
        // Each round works on the result of the round before, so a later round can land inside
        // text an earlier one inserted.
        for (int n = pick (3) + 1; --n >= 0;)
            mutateOnce (bytes, textStart);

        return bytes;
    }

private:
    std::mt19937 rng;

    // A uniform index in 0..count-1. Count 0 yields 0 instead of asking the distribution for the
    // empty range 0..-1.
    size_t pick (size_t count) { return count == 0 ? 0 : std::uniform_int_distribution<size_t> (0, count - 1) (rng); }

    void mutateOnce (std::string& bytes, size_t textStart)
    {
        // An empty string has no position to pick, and a truncation in an earlier round can empty
        // it.
        if (bytes.empty())
            return;

        // at lies in 0..size-1, so truncating at it always drops at least the last byte, and erase
        // and substr at it start inside the string.
        const size_t at = pick (bytes.size());

        switch (pick (8))
        {
            case 0: // flip bits
                // One to eight random positions each get one random bit flipped.
                for (int n = (int) pick (8) + 1; --n >= 0;)
                    bytes[pick (bytes.size())] ^= (char) (1 << pick (8));
                break;
            case 1: // random bytes
                for (int n = (int) pick (8) + 1; --n >= 0;)
                    bytes[pick (bytes.size())] = (char) pick (256);
                break;
            case 2: // truncate
                bytes.resize (at);
                break;
            case 3: // delete a run
                // erase clamps the run at the end of the string, so a run near the end only cuts
                // what is left.
                bytes.erase (at, pick (64) + 1);
                break;
            case 4: // repeat a run elsewhere
                // A run of up to 256 bytes starting at at is copied and inserted at a second
                // random position, so the string grows.
                bytes.insert (pick (bytes.size()), bytes.substr (at, pick (256) + 1));
                break;
            case 5: // a fragment of markup or text
                bytes.insert (at, insertions[pick (std::size (insertions))]);
                break;
            case 6: // a header field (the length of a state block)
                // Only inputs with an eight-byte header get this. Bytes 4..7 receive a boundary
                // value or a random length up to 15 past the size, stored little-endian like the
                // block's own field.
                if (textStart >= 8)
                {
                    const juce::uint32 lengths[] = { 0,           1,           0x7fffffffu,
                                                     0x80000000u, 0xffffffffu, (juce::uint32) pick (bytes.size() + 16) };
                    const auto value = juce::ByteOrder::swapIfBigEndian (lengths[pick (std::size (lengths))]);
                    std::memcpy (bytes.data() + 4, &value, 4);
                }
                break;
            default: // a number of the text replaced by an extreme one
                replaceNumber (bytes, textStart);
                break;
        }
    }

    void replaceNumber (std::string& bytes, size_t textStart)
    {
        // Digits, point, minus and e, so "-1.5e-3" is taken whole; '+' is not among them, so in
        // "1e+5" only "1e" or "5" is replaced.
        const auto isNumberChar = [] (char c) { return std::isdigit ((unsigned char) c) || c == '.' || c == '-' || c == 'e'; };

        for (int tries = 0; tries < 16; ++tries)
        {
            // A random start inside the text part. Only a digit there begins a replacement, and
            // after 16 misses the round changes nothing.
            size_t start = textStart + pick (bytes.size() > textStart ? bytes.size() - textStart : 0);
            if (start >= bytes.size() || ! std::isdigit ((unsigned char) bytes[start]))
                continue;

            // Walks back to the first character of the number, never past textStart into the
            // header.
            while (start > textStart && isNumberChar (bytes[start - 1]))
                --start;

            size_t end = start;
            while (end < bytes.size() && isNumberChar (bytes[end]))
                ++end;

            // The whole run becomes one extreme value, e.g. "0.25" in a pattern turning into
            // "-2147483648".
            bytes.replace (start, end - start, extremes[pick (std::size (extremes))]);
            return;
        }
    }
};

// A running instance: prepared, on a playing transport, processing noise.
struct Instance
{
    KOLVEXAudioProcessor processor;
    FakePlayHead head;
    juce::AudioBuffer<float> buffer { 4, 64 }; // main stereo input and the stereo sidechain
    juce::MidiBuffer midi;
    juce::Random random { 3 };

    Instance()
    {
        // Rate and block size are set before prepareToPlay, at 48 kHz with blocks of 64 samples to
        // match the buffer.
        head.playing = true;
        processor.setPlayHead (&head);
        processor.setRateAndBufferSizeDetails (48000.0, buffer.getNumSamples());
        processor.prepareToPlay (48000.0, buffer.getNumSamples());
    }

    // Processes one block and tells whether every output sample is finite.
    bool processIsFinite()
    {
        // Fresh noise in -1..1 on all four channels on each call, since processBlock overwrote the
        // buffer in place.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        midi.clear();
        // A note on MIDI channel 10, between 60 and 71, at a random sample of the block, so note
        // handling runs on each call too.
        midi.addEvent (juce::MidiMessage::noteOn (10, 60 + random.nextInt (12), (juce::uint8) 100), random.nextInt (64));
        processor.processBlock (buffer, midi);
        // Moves the fake transport on by one block so the next call sees time advance.
        head.advance (buffer.getNumSamples());

        // Only the first two channels are checked, since channels 2 and 3 carry the sidechain
        // input.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;

        return true;
    }
};

std::string bytesOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Runs `count` cases, or as many as fit in `budget` but never fewer than `least`:
// a slow machine (a sanitizer build, a loaded CI runner) takes longer instead of
// checking less.
template <typename Case>
void runCases (int count, int least, Clock::duration budget, Case&& runCase)
{
    const auto deadline = Clock::now() + budget;
    int done = 0;

    // Runs while under count and, once least cases are done, only while the deadline has not
    // passed; e.g. with 20000, 2000 and 4 s a fast machine may finish all 20000 and a slow one
    // still runs 2000.
    for (; done < count && (done < least || Clock::now() < deadline); ++done)
    {
        runCase (done);

        // An ASSERT inside runCase only returns from the lambda, so the failure is checked here to
        // stop at the first failing case.
        if (testing::Test::HasFailure())
            return;

        // Every 64th case, the first included, gives the message loop one turn without waiting.
        if (done % 64 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0); // the posted mode changes
    }

    // Prints how many cases were reached, which varies with machine speed.
    std::printf ("%d cases\n", done);
}
} // namespace

TEST (StateFuzz, MutatedStateBlocksKeepTheInstanceWorking)
{
    KOLVEXAudioProcessor source;
    makeRich (source);
    // A block from an instance filled with non-default values, so every attribute and pattern is
    // there for mutations to hit.
    const auto valid = bytesOf (stateOf (source));

    Instance instance;
    Mutator mutator (20240611);

    runCases (20000, 2000, std::chrono::seconds (4),
              [&] (int n)
              {
                  // textStart 8 keeps number replacements out of the magic and the length field;
                  // case 6 mutates the length on its own.
                  const auto bytes = mutator.mutate (valid, 8);
                  instance.processor.setStateInformation (bytes.data(), (int) bytes.size());

                  auto& p = instance.processor;
                  // These are the limits of the tables the values index: paint tools 0..31, pages
                  // 0..3, point modes 0..7, anti-noise modes 0..3, and every sequencer cell's tool
                  // as well.
                  ASSERT_TRUE (juce::isPositiveAndBelow (p.options.paintTool, 32)) << "case " << n;
                  ASSERT_TRUE (juce::isPositiveAndBelow (p.options.paintPage, 4)) << "case " << n;
                  ASSERT_TRUE (juce::isPositiveAndBelow (p.options.pointMode, 8)) << "case " << n;
                  ASSERT_TRUE (juce::isPositiveAndBelow ((int) p.options.antiNoise, 4)) << "case " << n;
                  for (const auto& cell : p.sequencer->cells)
                      ASSERT_TRUE (juce::isPositiveAndBelow (cell.paintTool, 32)) << "case " << n;
                  for (auto* parameter : p.getParameters())
                      ASSERT_TRUE (std::isfinite (parameter->getValue())) << "case " << n << ", " << parameter->getName (20);

                  // Two blocks, so anything the restore leaves queued for a block, such as a
                  // pattern switch, is also processed.
                  ASSERT_TRUE (instance.processIsFinite()) << "case " << n;
                  ASSERT_TRUE (instance.processIsFinite()) << "case " << n;

                  // Every 256th case, whatever the mutated input left behind must still make a
                  // parsable block with all 25 parameters.
                  if (n % 256 == 0)
                  {
                      const auto written = xmlOf (stateOf (p)); // what it holds still saves as a state
                      ASSERT_NE (written, nullptr) << "case " << n;
                      ASSERT_EQ (written->getChildByName ("PARAMETERS")->getNumChildElements(), 25) << "case " << n;
                  }
              });
}

TEST (StateFuzz, MutatedSettingsFilesKeepTheInstanceWorking)
{
    // The path the processor uses while XDG_CONFIG_HOME is set, which the test main does for each
    // process.
    const auto file =
        juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("KOL-VEX/KOL-VEX.settings");
    {
        // The valid file comes from a real save of non-default values, so the mutations start from
        // what the processor writes.
        KOLVEXAudioProcessor source;
        source.windowState.setScale (1.5f);
        source.windowState.setSize (1000, source.windowState.height());
        source.patterns.paintPatterns[3]->loadText (richPatternText (1));
        source.patterns.paintPatterns[9]->loadText (richPatternText (9));
        source.saveSettings();
    }
    const auto valid = file.loadFileAsString().toStdString();
    ASSERT_FALSE (valid.empty());

    Instance instance;
    Mutator mutator (977);

    runCases (5000, 500, std::chrono::seconds (3),
              [&] (int n)
              {
                  // The temporary stream is closed at the end of the statement, so the file is
                  // complete before loadSettings reads it. textStart is 0 because the settings
                  // file has no binary header, which also skips the length-field mutation.
                  std::ofstream (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc)
                      << mutator.mutate (valid, 0);
                  auto& p = instance.processor;
                  p.loadSettings();

                  // The ranges the settings reader holds the window to, whatever the file says.
                  ASSERT_TRUE (p.windowState.scale() >= 1.0f && p.windowState.scale() <= 2.0f)
                      << "case " << n << ": " << p.windowState.scale();
                  ASSERT_TRUE (p.windowState.width() >= 640 && p.windowState.width() <= 1920) << "case " << n;
                  ASSERT_TRUE (p.windowState.height() >= 640 && p.windowState.height() <= 1920) << "case " << n;
                  ASSERT_TRUE (instance.processIsFinite()) << "case " << n;
              });

    // Removes the mutated file so later tests in this process start without it.
    file.deleteFile();
}

// Mutated pattern files, read as the import reads them: whatever a file holds,
// every pattern is left with points in 0..1 in ascending x and finite values.
TEST (StateFuzz, MutatedPatternFilesKeepThePatternsValid)
{
    Instance instance;
    auto& p = instance.processor;
    // Each pattern gets distinct points before the valid file is made, so the file holds every
    // pattern.
    for (int i = 0; i < (int) p.patterns.size(); ++i)
        p.patterns[(size_t) i]->loadText (richPatternText (i));
    const auto valid = p.patternManager.patternFileText();

    // A name that does not exist yet in the home folder, so no existing file is overwritten.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("fuzz", ".kvpat");
    Mutator mutator (4711);
    // The same tensions are passed to every read.
    const TensionParameters tensions { 0.25, -0.5, 0.5, true };

    runCases (10000, 300, std::chrono::seconds (3),
              [&] (int n)
              {
                  std::ofstream (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc)
                      << mutator.mutate (valid, 0);
                  // Reads into the same patterns every time, so a case may start from what an
                  // earlier case left.
                  p.patternManager.readPatternFile (file, tensions);

                  for (auto& pattern : p.patterns)
                  {
                      const auto points = pattern->getPoints();
                      for (size_t k = 0; k < points.size(); ++k)
                      {
                          const auto& point = points[k];
                          ASSERT_TRUE (point.x >= 0.0 && point.x <= 1.0 && point.y >= 0.0 && point.y <= 1.0) << "case " << n;
                          ASSERT_TRUE (point.tension >= -1.0 && point.tension <= 1.0) << "case " << n;
                          // Points must be in ascending x, with equal x allowed.
                          ASSERT_TRUE (k == 0 || points[k - 1].x <= point.x) << "case " << n;
                      }
                  }

                  ASSERT_TRUE (instance.processIsFinite()) << "case " << n;
              });

    file.deleteFile();
}
