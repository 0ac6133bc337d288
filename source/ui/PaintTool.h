#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KOLVEXAudioProcessor;

// A plain class held by the View, which calls it from its mouse handlers and paint.
class PaintTool
{
public:
    explicit PaintTool (KOLVEXAudioProcessor& audioProcessor);

private:
    KOLVEXAudioProcessor& audioProcessor;
};
