// Paint cost of the pattern view with JUCE's software renderer, in CPU ms per
// frame, at the smallest and the largest window size, with a 32-point pattern,
// both waveforms and the play cursor:
// - a full paint of the whole View;
// - a playing frame: the mean of 120 consecutive ticks of a 2 s cycle, each
//   painting what that tick repainted (the columns the cursor passed, and the
//   cursor), as the window would;
// - a point drag frame: the mean of 60 ticks that each find the middle point
//   moved 3 px by the mouse, the cursor standing still.
// The View only repaints while it is on screen: run it with an X display (xvfb-run).
#include <juce_gui_basics/juce_gui_basics.h>

#include "MouseEvents.h"
#include "PatternEditing.h"
#include "PluginProcessor.h"
#include "View.h"
#include "ViewProbe.h"
#include "XErrors.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

namespace
{
constexpr double tickSeconds = 0.016;
constexpr double cycleSeconds = 2.0;
constexpr int playingTicks = 120;

void fillPattern (Pattern& pattern)
{
    const int types[] { Curve, SCurve, Pulse, Wave, Triangle, Stairs, SmoothStairs, Hold };
    pattern.clear();

    for (int i = 0; i < 32; ++i)
        pattern.insertPoint (i / 32.0, 0.5 + 0.4 * std::sin (i * 0.7), 0.3 * std::cos (i * 1.3), types[i % 8], false);

    PatternEditing::rebuild (pattern);
}

void fillWaveforms (KOLVEXAudioProcessor& processor)
{
    for (size_t i = 0; i < processor.engine.preSamples.size(); ++i)
    {
        processor.engine.preSamples.store (i, std::abs (std::sin ((double) i * 0.013)) * 0.8);
        processor.engine.postSamples.store (i, std::abs (std::sin ((double) i * 0.021)) * 0.6);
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

double fullPaintMs (View& view, int frames)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);

    for (int i = 0; i < 5; ++i)   // warm-up
        view.paintEntireComponent (g, true);

    const double start = threadCpuMs();

    for (int i = 0; i < frames; ++i)
        view.paintEntireComponent (g, true);

    return (threadCpuMs() - start) / frames;
}

// The engine's part of a tick: the columns the cycle position passed get new
// levels, and the cursor moves on.
void playFor (KOLVEXAudioProcessor& processor, double& seconds, int columns)
{
    const auto columnAt = [columns] (double t) { return (int) (std::fmod (t / cycleSeconds, 1.0) * columns); };
    const int from = columnAt (seconds);
    seconds += tickSeconds;
    const int to = columnAt (seconds);
    const double cycle = std::floor (seconds / cycleSeconds);

    for (int c = from; c != to; c = (c + 1) % columns)
    {
        processor.engine.preSamples.store ((size_t) c, 0.3 + 0.4 * std::abs (std::sin (c * 0.05 + cycle)));
        processor.engine.postSamples.store ((size_t) c, 0.2 + 0.3 * std::abs (std::cos (c * 0.03 + cycle)));
    }

    const double phase = std::fmod (seconds / cycleSeconds, 1.0);
    processor.engine.playheadX = phase;
    processor.engine.playheadY = 1.0 - processor.patterns.viewPattern.load()->get_y_at (phase);
}

// The mean CPU time of `ticks` ticks, each doing `change` first and painting what
// the View then repaints.
double tickMs (View& view, RepaintRecorder& recorder, int ticks, const std::function<void()>& change)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());

    const auto tick = [&]
    {
        change();
        ViewProbe::tick (view);
        RepaintRecorder::paintArea (view, image, recorder.take());
    };

    for (int i = 0; i < 5; ++i)   // warm-up, and the first tick on screen repaints everything
        tick();

    const double start = threadCpuMs();

    for (int i = 0; i < ticks; ++i)
        tick();

    return (threadCpuMs() - start) / ticks;
}

double playingFrameMs (KOLVEXAudioProcessor& processor, View& view, RepaintRecorder& recorder)
{
    double seconds = 0.0;
    return tickMs (view, recorder, playingTicks, [&] { playFor (processor, seconds, view.viewBounds.getWidth()); });
}

double pointDragFrameMs (KOLVEXAudioProcessor& processor, View& view, RepaintRecorder& recorder)
{
    const auto point = processor.patterns.viewPattern.load()->getPoints()[16];
    const auto& vb = view.viewBounds;
    const auto at = juce::Point<float> ((float) (int) (vb.getX() + point.x * vb.getWidth()), (float) (int) (vb.getY() + point.y * vb.getHeight()));
    Mouse mouse (view);
    mouse.down (at.x, at.y);
    float dy = 0.0f;
    const double ms = tickMs (view, recorder, 60, [&] { mouse.drag (at.x, at.y + (dy += 3.0f)); });
    mouse.up (at.x, at.y + dy);
    processor.patterns.viewPattern.load()->undo();
    return ms;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (! keepXErrorsNonFatal() || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        std::fprintf (stderr, "kolvex_view_bench needs an X display: run it under xvfb-run\n");
        return 1;
    }

    KOLVEXAudioProcessor processor;
    fillPattern (*processor.patterns.viewPattern.load());
    fillWaveforms (processor);
    processor.engine.playheadX = 0.37;
    processor.engine.playheadY = 0.6;
    processor.engine.showPlayhead = true;

    View view (processor);
    view.addToDesktop (0);
    view.setVisible (true);
    auto& recorder = RepaintRecorder::installOn (view);

    for (const auto& [size, frames] : { std::pair { 640, 400 }, std::pair { 1920, 100 } })
    {
        view.setSize (size, size);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);   // the window is mapped and sized

        const double full = fullPaintMs (view, frames);
        const double playing = playingFrameMs (processor, view, recorder);
        const double drag = pointDragFrameMs (processor, view, recorder);
        std::printf ("View paint %d x %d: %.3f ms per frame\n", size, size, full);
        std::printf ("View playing frame %d x %d: %.3f ms per frame\n", size, size, playing);
        std::printf ("View playing frame / paint %d x %d: %.3f\n", size, size, playing / full);
        std::printf ("View point drag frame %d x %d: %.3f ms per frame\n", size, size, drag);
    }

    return 0;
}
