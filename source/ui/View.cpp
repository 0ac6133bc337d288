#include "View.h"

#include "PluginProcessor.h"

View::View (KOLVEXAudioProcessor& p) : audioProcessor (p)
{
}

View::~View() = default;
