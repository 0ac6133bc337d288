#include "AudioDisplay.h"

#include "PluginProcessor.h"
#include "globals.h"

namespace
{
const juce::Colour frameColour { 0x66ffffff }; // the frame and the threshold line
constexpr float hitDot = 4.0f;
constexpr int framePeriodMs = 16;
}

AudioDisplay::AudioDisplay (KOLVEXAudioProcessor& p)
    : audioProcessor (p),
      onScreen (*this, [this] (bool seen) { seen ? startTimer (framePeriodMs) : stopTimer(); })
{
}

AudioDisplay::~AudioDisplay() = default;

void AudioDisplay::timerCallback()
{
    repaint();
}

// The ring's length follows the width; the audio thread takes it at its next block.
void AudioDisplay::resized()
{
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<AudioDisplay> (this)]
        {
            if (safe != nullptr)
                safe->audioProcessor.detector.audioHistorySize = safe->getWidth();
        });
}

void AudioDisplay::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const double h = getHeight();

    g.setColour (frameColour);
    g.drawRect (getLocalBounds(), 1);

    // The entry at the write position is still being filled: column 0 stays
    // empty, column 1 shows the oldest complete entry, the last column the newest.
    const int writePos = (int) (double) audioProcessor.detector.audioHistoryPos;
    const auto& history = audioProcessor.detector.audioHistory;

    g.setColour (globals::COLOR_LEVEL);

    for (int i = 0; i < w; ++i)
    {
        const double v = i == 0 ? 0.0 : (double) history[(size_t) ((writePos + i) % w)];
        const bool hit = v >= AudioTriggerDetector::hitMark;
        const double level = juce::jlimit (0.0, 1.0, hit ? v - AudioTriggerDetector::hitMark : v);
        const auto x = (float) i, y = (float) (h - level * h);

        if (level > 0.0)
            g.drawLine (x, (float) h, x, y, 1.0f);

        if (hit)
        {
            g.setColour (globals::COLOR_AUDIO);
            g.drawLine (x, (float) h, x, y, 1.0f);
            g.fillEllipse (x - hitDot / 2.0f, y - hitDot / 2.0f, hitDot, hitDot);
            g.setColour (globals::COLOR_LEVEL);
        }
    }

    const double threshold = audioProcessor.params.getRawParameterValue (ParamId::threshold)->load();
    const auto ty = (float) (h - threshold * h);
    g.setColour (frameColour);
    g.drawLine (0.0f, ty, (float) w, ty, 1.0f);
}
