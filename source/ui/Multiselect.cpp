#include "Multiselect.h"

#include "PluginProcessor.h"

Multiselect::Multiselect (KOLVEXAudioProcessor& p) : audioProcessor (p) {}

void Multiselect::mouseMove (const juce::MouseEvent&) {}
void Multiselect::mouseDown (const juce::MouseEvent&) {}
void Multiselect::mouseDrag (const juce::MouseEvent&) {}
void Multiselect::mouseUp (const juce::MouseEvent&) {}
void Multiselect::makeSelection (const juce::MouseEvent&, juce::Point<int>, juce::Point<int>) {}
void Multiselect::recalcSelectionArea() {}
void Multiselect::updatePointsToSelection() {}
void Multiselect::deleteSelectedPoints() {}
void Multiselect::clearSelection() {}
void Multiselect::selectAll() {}
bool Multiselect::spansX() const { return false; }
bool Multiselect::spansY() const { return false; }
bool Multiselect::showsHandles() const { return false; }
bool Multiselect::isHandleOffered (int) const { return false; }
juce::Point<int> Multiselect::getHandlePosition (int) const { return {}; }
juce::Path Multiselect::getOutlinePath() const { return {}; }
juce::Point<double> Multiselect::toPixel (double, double) const { return {}; }
void Multiselect::drawAreaFill (juce::Graphics&) const {}
void Multiselect::drawSelection (juce::Graphics&) const {}
bool Multiselect::dragIsCurrent() const { return false; }
void Multiselect::skewDrag (const juce::MouseEvent&) {}
void Multiselect::moveScaleDrag (const juce::MouseEvent&) {}
juce::Point<double> Multiselect::handleCorner (int) const { return {}; }
bool Multiselect::isSnapping (const juce::MouseEvent&) const { return false; }
