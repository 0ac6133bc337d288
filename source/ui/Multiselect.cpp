#include "Multiselect.h"

#include "PluginProcessor.h"

Multiselect::Multiselect (KOLVEXAudioProcessor& p) : audioProcessor (p)
{
}
