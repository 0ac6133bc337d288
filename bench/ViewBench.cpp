// Paint cost of the pattern view with JUCE's software renderer: the whole View
// at the smallest and the largest window size, with a 32-point pattern, both
// waveforms and the play cursor. The View repaints every 16 ms.
#include <juce_gui_basics/juce_gui_basics.h>

#include "PluginProcessor.h"
#include "View.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
void fillPattern (Pattern& pattern)
{
    const int types[] { Curve, SCurve, Pulse, Wave, Triangle, Stairs, SmoothStairs, Hold };
    pattern.clear();

    for (int i = 0; i < 32; ++i)
        pattern.insertPoint (i / 32.0, 0.5 + 0.4 * std::sin (i * 0.7), 0.3 * std::cos (i * 1.3), types[i % 8], false);

    pattern.buildSegments();
}

void fillWaveforms (KOLVEXAudioProcessor& processor)
{
    for (size_t i = 0; i < processor.preSamples.size(); ++i)
    {
        processor.preSamples[i] = std::abs (std::sin ((double) i * 0.013)) * 0.8;
        processor.postSamples[i] = std::abs (std::sin ((double) i * 0.021)) * 0.6;
    }
}

double msPerFrame (View& view, int size, int frames)
{
    view.setSize (size, size);
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    for (int i = 0; i < 5; ++i)   // warm-up
        view.paintEntireComponent (g, true);

    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < frames; ++i)
        view.paintEntireComponent (g, true);

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / frames;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    KOLVEXAudioProcessor processor;
    fillPattern (*processor.viewPattern.load());
    fillWaveforms (processor);
    processor.playheadX = 0.37;
    processor.playheadY = 0.6;
    processor.showPlayhead = true;

    View view (processor);

    for (const auto& [size, frames] : { std::pair { 640, 400 }, std::pair { 1920, 100 } })
        std::printf ("View paint %d x %d: %.3f ms per frame\n", size, size, msPerFrame (view, size, frames));

    return 0;
}
