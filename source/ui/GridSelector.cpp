#include "GridSelector.h"

#include "PluginProcessor.h"

GridSelector::GridSelector (KOLVEXAudioProcessor& p, bool isSeqStep) : audioProcessor (p), isSeqStep (isSeqStep)
{
}

GridSelector::~GridSelector() = default;
