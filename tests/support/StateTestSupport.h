/*
 * Helpers for tests that save a processor's state and load it back. stateOf writes the state to a
 * binary block, load feeds such a block back in, and xmlOf and blockOf convert between that block
 * and XML so a test can inspect or edit it. makeRich changes parameters, options, every pattern
 * and the sequencer's cells away from a new instance's values. A stateOf and load round trip into
 * a fresh processor can then be checked for loss, using samePoints to compare pattern points.
 */
#pragma once

#include "PluginProcessor.h"

#include <string>
#include <vector>

// Helpers for tests that save and restore a processor's state.
namespace statetest
{
inline void setParameter (KOLVEXAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.params.getParameter (id);
    // convertTo0to1 maps the real value into the parameter's own range, so callers pass values
    // such as 200 for lowcut rather than normalised ones. setValueNotifyingHost also informs
    // listeners, as a host edit would.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline juce::MemoryBlock stateOf (KOLVEXAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void load (KOLVEXAudioProcessor& processor, const juce::MemoryBlock& block)
{
    // JUCE's setStateInformation takes the size as an int, hence the cast.
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    // Reads the block as JUCE's binary XML format; a block in any other form gives a null pointer.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    // The inverse of xmlOf, so a test can edit the XML and load the edited state with load.
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Pattern texts covering the cases a state must carry: mixed point types, a pair
// of points with equal x (kept in their order), and a pattern without points.
inline std::string richPatternText (int index)
{
    static const char* const texts[] = {
        "0 0 0 0 0.25 0.5 -0.3 1 1 0.75 0.206 6 ",
        "0 0 0 0 0.5 0.75 0 2 0.5 0.25 0.1 0 1 0 0 0 ",
        "",
        "0 0.03 0.5 1 0.333333 1 -0.25 3 1 0 0 7 ",
        "0 1 0 2 0.5 0 0.4 4 ",
        "0.125 0.5 0 5 0.875 0.25 -1 6 ",
        "0 0 0 7 1 1 0 7 ",
        "0 0.6 0 1 0.75 0.2 0.9 3 ",
        "0 0 0 0 1e-05 1 0 1 1 0 0 0 ",
        "0 0.9 0 2 0.1 0.1 0 2 0.2 0.9 0 2 ",
        "0 0.0625 0 6 1 0.9375 -0.5 6 ",
        "0 0.5 0 0 ",
    };
    // makeRich calls this with each pattern's position in processor.patterns, so pattern i gets
    // text i.
    return texts[index];
}

// Three cells that differ in shape, placement, inversion, tension and skew; flat keeps the default
// shape and changes only its bounds.
inline std::vector<Cell> richCells()
{
    Cell flat;
    flat.minX = 0.0;
    flat.maxX = 0.0625;
    flat.maxY = 1.0;

    Cell paint;
    // Sets shape and shape2 to the same value so that both fields carry a non-default value
    // through a round trip.
    paint.shape = paint.shape2 = (int) CellShape::PaintPattern;
    paint.paintTool = 5;
    paint.invertX = true;
    paint.minX = 0.25;
    paint.maxX = 0.3125;
    paint.minY = 0.125;
    paint.maxY = 0.875;
    paint.tensionAtk = 0.5;
    paint.tensionRel = -0.25;
    paint.skew = 0.3;

    Cell ramp;
    ramp.shape = ramp.shape2 = (int) CellShape::RampUp;
    ramp.minX = 0.5;
    ramp.maxX = 0.75;
    ramp.minY = 0.2;
    ramp.maxY = 0.6;

    return { flat, paint, ramp };
}

// Gives every part of the state a value other than a new instance's.
inline void makeRich (KOLVEXAudioProcessor& processor)
{
    // These are real values that setParameter converts; for example, 200 is lowcut in its own
    // unit.
    setParameter (processor, ParamId::mix, 0.5f);
    setParameter (processor, ParamId::sync, 3.0f);
    setParameter (processor, ParamId::min, 0.1f);
    setParameter (processor, ParamId::max, 0.9f);
    setParameter (processor, ParamId::tension, 0.25f);
    setParameter (processor, ParamId::grid, 4.0f);
    setParameter (processor, ParamId::lowcut, 200.0f);

    processor.options.currentProgram = 7;
    processor.options.alwaysPlaying = true;
    processor.options.dualSmooth = false;
    processor.options.dualTension = true;
    processor.options.triggerChn = 3;
    processor.options.useMonitor = true;
    processor.options.useSidechain = true;
    processor.options.outputCC = 12;
    processor.options.outputCCChan = 4;
    processor.options.outputCV = true;
    processor.options.outputATMIDI = 61;
    processor.options.bipolarCC = true;
    processor.options.paintTool = 5;
    processor.options.paintPage = 2;
    processor.options.pointMode = Stairs;
    processor.options.antiNoise = (int) AntiNoiseMode::Linear;
    processor.options.audioIgnoreHitsWhilePlaying = true;
    processor.options.linkSeqToGrid = 0;
    processor.options.midiTriggerChn = 16;

    for (int i = 0; i < (int) processor.patterns.size(); ++i)
        processor.patterns[(size_t) i]->loadText (richPatternText (i));

    // Replaces the whole cell list rather than editing the existing cells.
    processor.sequencer->cells = richCells();
}

inline bool samePoints (const std::vector<PPoint>& a, const std::vector<PPoint>& b)
{
    // The four-iterator std::equal also fails on a length mismatch. Ids are not compared, so
    // reloaded points that received new ids still match. Floats are compared exactly, so a round
    // trip must reproduce each value bit for bit.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const PPoint& p, const PPoint& q)
                       { return p.x == q.x && p.y == q.y && p.tension == q.tension && p.type == q.type; });
}
} // namespace statetest
