#include "PaintToolWidget.h"

#include "PluginProcessor.h"

PaintToolWidget::PaintToolWidget (KOLVEXAudioProcessor& p) : audioProcessor (p) {}
PaintToolWidget::~PaintToolWidget() = default;

void PaintToolWidget::mouseDown (const juce::MouseEvent&) {}
void PaintToolWidget::paint (juce::Graphics&) {}
void PaintToolWidget::resized() {}
std::vector<juce::Rectangle<int>> PaintToolWidget::getPatRects() const { return {}; }
void PaintToolWidget::onPaintEditButton() {}
void PaintToolWidget::onPrevPageButton() {}
void PaintToolWidget::onNextPageButton() {}
void PaintToolWidget::timerCallback() {}
void PaintToolWidget::sendPageChangeAsync() {}
