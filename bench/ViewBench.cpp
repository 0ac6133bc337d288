// Paint cost of the pattern view with JUCE's software renderer: the whole View
// at the smallest and the largest window size, with a 32-point pattern, both
// waveforms and the play cursor, in CPU ms per frame. The View repaints every 16 ms.
#include <juce_gui_basics/juce_gui_basics.h>

#include "PluginProcessor.h"
#include "View.h"

#include <cmath>
#include <cstdio>
#include <ctime>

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
        processor.preSamples.store (i, std::abs (std::sin ((double) i * 0.013)) * 0.8);
        processor.postSamples.store (i, std::abs (std::sin ((double) i * 0.021)) * 0.6);
    }
}

// CPU time of this thread: on a shared machine the wall clock also counts the
// time other processes hold the core.
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

double msPerFrame (View& view, int size, int frames)
{
    view.setSize (size, size);
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    for (int i = 0; i < 5; ++i)   // warm-up
        view.paintEntireComponent (g, true);

    const double start = threadCpuMs();

    for (int i = 0; i < frames; ++i)
        view.paintEntireComponent (g, true);

    return (threadCpuMs() - start) / frames;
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
