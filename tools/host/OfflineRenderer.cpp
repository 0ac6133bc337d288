/*
 * Renders a whole input buffer through a hosted plug-in, block by block. render prepares the
 * plug-in and sizes the result to the main output bus and the input length. It then runs
 * renderBlocks at the sample precision the instance reports. renderBlocks installs a Transport as
 * play head and reuses one channel array for every block. For each block it copies in main and
 * sidechain audio, adds the MIDI events that fall inside it, calls processBlock, and copies audio
 * and MIDI out at absolute positions. A block is cut short at the input end and at the loop end,
 * so the transport never passes its loop end inside a block.
 */
#include "OfflineRenderer.h"

namespace
{
// Copies the source's samples into the block's channels of one bus; a source with
// fewer channels repeats its last one; where there is no source, the bus is silent.
template <typename Sample>
void fillBus (juce::AudioBuffer<Sample>& block, int firstChannel, int numChannels, const juce::AudioBuffer<float>* source,
              int sourceStart)
{
    for (int c = 0; c < numChannels; ++c)
    {
        auto* destination = block.getWritePointer (firstChannel + c);

        // Only samples from sourceStart onward that fit the block count, and jlimit turns a
        // negative count past the source's end into 0. Example: a 1000-sample source, sourceStart
        // 900 and a 512-sample block give 100.
        const auto available = source == nullptr || source->getNumChannels() == 0
                                   ? 0
                                   : juce::jlimit (0, block.getNumSamples(), source->getNumSamples() - sourceStart);

        if (available > 0)
        {
            // The channel index is clamped, so for a mono source channel 1 reads channel 0.
            const auto* samples = source->getReadPointer (std::min (c, source->getNumChannels() - 1), sourceStart);
            std::copy (samples, samples + available, destination);
        }

        // Whatever the source did not cover, up to the block's end, is zeroed.
        std::fill (destination + available, destination + block.getNumSamples(), Sample (0));
    }
}

template <typename Sample>
void collectOutput (const juce::AudioBuffer<Sample>& block, juce::AudioBuffer<float>& output, int start)
{
    // Copies the block's first channels, where JUCE puts the main output bus, converting each
    // sample to float at the block's absolute start.
    for (int c = 0; c < output.getNumChannels(); ++c)
    {
        const auto* samples = block.getReadPointer (c);
        std::transform (samples, samples + block.getNumSamples(), output.getWritePointer (c, start),
                        [] (Sample s) { return (float) s; });
    }
}

void collectMidiIn (const std::vector<TimedMidi>& events, size_t& next, juce::int64 start, int numSamples, juce::MidiBuffer& midi)
{
    // next persists across blocks, so events must be sorted. Events before start are passed over,
    // and one at or past the block end stays for a later call. Example: start 512, size 512: an
    // event at 600 goes in at offset 88, and one at 1030 waits.
    for (; next < events.size() && events[next].sample < start + numSamples; ++next)
        if (events[next].sample >= start)
            midi.addEvent (events[next].message, (int) (events[next].sample - start));
}

void collectMidiOut (const juce::MidiBuffer& midi, juce::int64 start, std::vector<TimedMidi>& out)
{
    // The plug-in leaves its MIDI output in the same buffer, with offsets relative to the block,
    // so the block start makes them absolute.
    for (const auto metadata : midi)
        out.push_back ({ start + metadata.samplePosition, metadata.getMessage() });
}

template <typename Sample>
void renderBlocks (HostedPlugin& plugin, const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>* sidechain,
                   OfflineRenderer::Settings& settings, OfflineRenderer::Result& result)
{
    auto& instance = plugin.instance();
    Transport transport (settings.transport);
    instance.setPlayHead (&transport);

    const auto mainInputs = instance.getMainBusNumInputChannels();
    // The sidechain is the second input bus. When it is missing or disabled it gets zero channels,
    // and its fillBus call does nothing.
    const auto* sidechainBus = instance.getBusCount (true) > 1 ? instance.getBus (true, 1) : nullptr;
    const auto sidechainInputs = sidechainBus != nullptr && sidechainBus->isEnabled() ? sidechainBus->getNumberOfChannels() : 0;
    // processBlock works in place, so the block needs enough channels for the larger of the input
    // and output sides.
    const auto numChannels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());

    // Allocated once at the largest block size, and at least one sample, so no block allocates.
    juce::AudioBuffer<Sample> storage (numChannels, std::max (1, settings.blocks.maximum()));
    juce::MidiBuffer midi;
    size_t nextMidiIn = 0;

    for (int position = 0; position < input.getNumSamples(); ++result.numBlocks)
    {
        // Takes the smallest of the planned size, the input left and the room before the loop end.
        // Example: 512, 300 and 200 give 200.
        const auto size = (int) std::min<juce::int64> (
            { settings.blocks.next(), input.getNumSamples() - position, transport.samplesUntilLoopEnd() });

        juce::AudioBuffer<Sample> block (storage.getArrayOfWritePointers(), numChannels, size);
        // Clearing matters for channels beyond the input buses, which fillBus never touches and
        // which would otherwise keep the last block's output.
        block.clear();
        fillBus (block, 0, mainInputs, &input, position);
        fillBus (block, mainInputs, sidechainInputs, sidechain, position);

        midi.clear();
        collectMidiIn (settings.midiIn, nextMidiIn, position, size, midi);

        instance.processBlock (block, midi);

        collectOutput (block, result.audio, position);
        collectMidiOut (midi, position, result.midiOut);
        // The transport moves on only after the block, so the play head reports the block's start
        // during processBlock. The size limit above keeps advance from passing the loop end.
        transport.advance (size);
        position += size;
    }

    // Ends as a host stops playback: one empty block with the transport stopped. The
    // plug-in sees the stop, and JUCE's VST3 layer, which holds parameter changes back
    // for the next block while the transport plays, passes them on at once again.
    if (settings.stopAtEnd)
    {
        transport.stop();
        // A zero-length view of the same storage, so nothing is allocated.
        juce::AudioBuffer<Sample> empty (storage.getArrayOfWritePointers(), numChannels, 0);
        midi.clear();
        instance.processBlock (empty, midi);
    }

    // The transport is local to this function, so it is unset before it goes out of scope.
    instance.setPlayHead (nullptr);
}
} // namespace

OfflineRenderer::Result OfflineRenderer::render (HostedPlugin& plugin, const juce::AudioBuffer<float>& input, Settings settings,
                                                 const juce::AudioBuffer<float>* sidechain)
{
    // Preparing with the largest block size guarantees that every block renderBlocks sends fits.
    plugin.prepare (settings.transport.sampleRate, settings.blocks.maximum(), settings.doublePrecision);

    Result result;
    result.audio.setSize (plugin.instance().getMainBusNumOutputChannels(), input.getNumSamples());
    result.audio.clear();

    // The sample type follows what the instance reports after prepare, not the requested setting.
    if (plugin.instance().isUsingDoublePrecision())
        renderBlocks<double> (plugin, input, sidechain, settings, result);
    else
        renderBlocks<float> (plugin, input, sidechain, settings, result);

    // Read after the render, so it reflects any latency the plug-in set while processing.
    result.latencySamples = plugin.latencySamples();
    return result;
}
