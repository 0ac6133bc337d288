#include "PaintTool.h"

#include "PluginProcessor.h"

PaintTool::PaintTool (KOLVEXAudioProcessor& p) : audioProcessor (p)
{
}
