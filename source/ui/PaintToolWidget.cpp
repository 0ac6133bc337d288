#include "PaintToolWidget.h"

#include "PluginProcessor.h"

PaintToolWidget::PaintToolWidget (KOLVEXAudioProcessor& p) : audioProcessor (p)
{
}

PaintToolWidget::~PaintToolWidget() = default;
