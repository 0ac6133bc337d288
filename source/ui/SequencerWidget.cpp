#include "SequencerWidget.h"

#include "PluginProcessor.h"

SequencerWidget::SequencerWidget (KOLVEXAudioProcessor& p) : audioProcessor (p)
{
}

SequencerWidget::~SequencerWidget() = default;
