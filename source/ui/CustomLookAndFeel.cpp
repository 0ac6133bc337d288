#include "CustomLookAndFeel.h"

#include "BinaryData.h"

CustomLookAndFeel::CustomLookAndFeel()
    : typeface (juce::Typeface::createSystemTypefaceFor (BinaryData::UbuntuMedium_ttf, BinaryData::UbuntuMedium_ttfSize))
{
}

CustomLookAndFeel::~CustomLookAndFeel() = default;
