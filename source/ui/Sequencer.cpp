#include "Sequencer.h"

#include "../PluginProcessor.h"

Sequencer::Sequencer (KOLVEXAudioProcessor& processor) : audioProcessor (processor)
{
    rampShape = { { 0, 0.0, 0.0, 0.0, Curve }, { 0, 1e-10, 1.0, 0.0, Curve }, { 0, 1.0, 0.0, 0.0, Curve } };
    flatShape = { { 0, 0.0, 1.0, 0.0, Curve }, { 0, 1.0, 1.0, 0.0, Curve } };
    startPointShape = { { 0, 0.0, 1.0, 0.0, Curve } };
    endPointShape = { { 0, 1.0, 1.0, 0.0, Curve } };
    triangleShape = { { 0, 0.0, 0.0, 0.0, Curve }, { 0, 0.5, 1.0, 0.0, Curve }, { 0, 1.0, 0.0, 0.0, Curve } };
    defaultShape = { { 0, 0.0, 1.0, 0.0, Curve }, { 0, 1.0, 1.0, 0.0, Curve } };
}

void Sequencer::open() {}
void Sequencer::close() {}
bool Sequencer::tryClose() { return true; }
void Sequencer::build() {}
void Sequencer::sortCells() {}
void Sequencer::createUndo (std::vector<Cell>) {}
void Sequencer::undo() {}
void Sequencer::redo() {}
void Sequencer::clear (SeqEditMode) {}
void Sequencer::randomize (SeqEditMode, double, double) {}
void Sequencer::doublePattern() {}
juce::Rectangle<double> Sequencer::getSegBounds (int) { return {}; }
