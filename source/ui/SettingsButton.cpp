#include "SettingsButton.h"

#include "PluginProcessor.h"

SettingsButton::SettingsButton (KOLVEXAudioProcessor& p) : audioProcessor (p)
{
}

SettingsButton::~SettingsButton() = default;
