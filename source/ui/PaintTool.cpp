#include "PaintTool.h"

#include "PluginProcessor.h"

PaintTool::PaintTool (KOLVEXAudioProcessor& p) : stampPattern (std::make_unique<Pattern> (-1)), audioProcessor (p) {}
PaintTool::~PaintTool() = default;

juce::Rectangle<double> PaintTool::getBounds() const { return {}; }
void PaintTool::mouseMove (const juce::MouseEvent&) {}
void PaintTool::mouseDown (const juce::MouseEvent&) {}
void PaintTool::mouseDrag (const juce::MouseEvent&) {}
void PaintTool::mouseUp (const juce::MouseEvent&) {}
void PaintTool::preparePreview() {}
void PaintTool::applyStamp() {}
void PaintTool::drawPreview (juce::Graphics&) {}
juce::Point<int> PaintTool::screenPositionOfPress (const juce::MouseEvent&) { return {}; }
Pattern& PaintTool::selectedPaintPattern() const { return *audioProcessor.paintPatterns[0]; }
void PaintTool::tensionDrag (const juce::MouseEvent&) {}
void PaintTool::sizingDrag (const juce::MouseEvent&) {}
void PaintTool::fillStamp (bool, const juce::Rectangle<double>&) {}
bool PaintTool::isSnapping (const juce::MouseEvent&) const { return false; }
