// Paint cost of the pattern view with JUCE's software renderer, in CPU ms per
// frame, at the smallest and the largest window size, with a 32-point pattern,
// both waveforms and the play cursor:
// - a full paint of the whole View;
// - a playing frame: the mean of 120 consecutive ticks of a 2 s cycle, each
//   painting what that tick repainted (the columns the cursor passed, and the
//   cursor), as the window would;
// - a point drag frame: the mean of 60 ticks that each find the middle point
//   moved 3 px by the mouse, the cursor standing still;
// - a frame of each gesture, the mean of 60 ticks each after one mouse event,
//   the cursor standing still: the stamp following the pointer (Paint mode), a
//   rubber band growing, a selection of four points dragged, the pointer
//   crossing points and tension handles (hover), and a sequencer stroke painting
//   steps over cells (Seq mode). Each is printed beside the full paint as a
//   share of it.
// Each figure is the least of three measurements.
// The View only repaints while it is on screen: run it with an X display (xvfb-run).
#include <juce_gui_basics/juce_gui_basics.h>

#include "MouseEvents.h"
#include "PatternEditing.h"
#include "PluginProcessor.h"
#include "View.h"
#include "ViewProbe.h"
#include "XErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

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

    for (int i = 0; i < 5; ++i) // warm-up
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

    for (int i = 0; i < 5; ++i) // warm-up, and the first tick on screen repaints everything
        tick();

    const double start = threadCpuMs();

    for (int i = 0; i < ticks; ++i)
        tick();

    return (threadCpuMs() - start) / ticks;
}

double playingFrameMs (KOLVEXAudioProcessor& processor, View& view, RepaintRecorder& recorder)
{
    double seconds = 0.0;
    return tickMs (view, recorder, playingTicks, [&] { playFor (processor, seconds, view.mapping.bounds().getWidth()); });
}

// The least of three measurements: on a shared machine the others hold the
// caches and the memory bus for some of the time.
double best (const std::function<double()>& measure)
{
    return std::min ({ measure(), measure(), measure() });
}

// The pointer over the View, as the window system reports it: the stamp and the
// sequencer's step column show only then.
void hoverView (View& view)
{
    for (int i = 0; i < 50 && ! view.isMouseOver(); ++i)
    {
        const juce::Point<float> centre (view.getWidth() / 2.0f + (float) (i % 2), view.getHeight() / 2.0f);
        juce::Desktop::setMousePosition (view.localPointToGlobal (centre).roundToInt());
        view.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, {},
                                          juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                          juce::Time::currentTimeMillis());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    if (! view.isMouseOver())
        std::fprintf (stderr, "the pointer could not be put over the View\n");
}

void setMode (KOLVEXAudioProcessor& processor, View& view, UIMode mode)
{
    processor.setUIMode (mode);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ViewProbe::tick (view);
}

// A position in the drawing window, from pattern units.
juce::Point<float> at (const View& view, double x, double y)
{
    const auto& vb = view.mapping.bounds();
    return { (float) (vb.getX() + x * vb.getWidth()), (float) (vb.getY() + y * vb.getHeight()) };
}

double stampFrameMs (KOLVEXAudioProcessor& processor, View& view, RepaintRecorder& recorder)
{
    setMode (processor, view, UIMode::Paint);
    hoverView (view);
    Mouse mouse (view);
    int i = 0;
    const double ms = tickMs (view, recorder, 60,
                              [&]
                              {
                                  const auto p = at (view, 0.1 + 0.012 * (i % 60), 0.2 + 0.008 * (i % 60));
                                  ++i;
                                  mouse.move (p.x, p.y);
                              });
    setMode (processor, view, UIMode::Normal);
    return ms;
}

double rubberBandFrameMs (View& view, RepaintRecorder& recorder)
{
    Mouse mouse (view);
    const auto start = at (view, 0.05, 0.02);
    mouse.down (start.x, start.y);
    float grown = 0.0f;
    const double ms = tickMs (view, recorder, 60,
                              [&]
                              {
                                  grown += 4.0f;
                                  mouse.drag (start.x + grown, start.y + grown);
                              });
    mouse.up (start.x + grown, start.y + grown);
    return ms;
}

// Points 14 to 17 selected by a rubber band, the selection dragged 3 px a tick.
double selectionDragFrameMs (KOLVEXAudioProcessor& processor, View& view, RepaintRecorder& recorder)
{
    Mouse mouse (view);
    const auto from = at (view, 13.5 / 32.0, 0.0), to = at (view, 17.5 / 32.0, 1.0);
    mouse.down (from.x, from.y);
    mouse.drag (to.x, to.y);
    mouse.up (to.x, to.y);
    ViewProbe::tick (view);

    const auto& area = view.multiselect.selectionArea;
    const auto inside = (area[0] + area[3]) * 0.5;
    mouse.move ((float) inside.x, (float) inside.y);
    mouse.down ((float) inside.x, (float) inside.y);
    float dy = 0.0f;
    const double ms = tickMs (view, recorder, 60, [&] { mouse.drag ((float) inside.x, (float) inside.y + (dy += 3.0f)); });
    mouse.up ((float) inside.x, (float) inside.y + dy);
    processor.patterns.viewPattern.load()->undo();
    view.handleContextMenuResult (2); // "Deselect"
    ViewProbe::tick (view);           // the View takes in the undone pattern
    return ms;
}

// The pointer moved along the curve by 12 px a tick, entering and leaving the
// points and the tension handles on its way.
double hoverFrameMs (KOLVEXAudioProcessor& processor, View& view, RepaintRecorder& recorder)
{
    Mouse mouse (view);
    auto& pattern = *processor.patterns.viewPattern.load();
    const double step = 12.0 / view.mapping.bounds().getWidth();
    double x = 0.0;
    return tickMs (view, recorder, 60,
                   [&]
                   {
                       x = std::fmod (x + step, 1.0);
                       const auto p = at (view, x, pattern.get_y_at (x));
                       mouse.move (p.x, p.y);
                   });
}

// Cells over every step, then a stroke across them, 6 px a tick, setting their
// upper values.
double sequencerStrokeFrameMs (KOLVEXAudioProcessor& processor, View& view, RepaintRecorder& recorder)
{
    setMode (processor, view, UIMode::Seq);
    hoverView (view);
    Mouse mouse (view);
    const auto paintRow = [&] (double y)
    {
        const auto a = at (view, 0.01, y), b = at (view, 0.99, y);
        mouse.down (a.x, a.y);

        for (int i = 1; i <= 64; ++i)
            mouse.drag (a.x + (b.x - a.x) * (float) i / 64.0f, a.y);

        mouse.up (b.x, b.y);
    };
    paintRow (0.6);
    ViewProbe::tick (view);

    const auto start = at (view, 0.05, 0.5);
    mouse.move (start.x, start.y);
    mouse.down (start.x, start.y);
    float dx = 0.0f;
    const double ms = tickMs (view, recorder, 60,
                              [&]
                              {
                                  dx += 6.0f;
                                  mouse.drag (start.x + dx, start.y - dx * 0.3f);
                              });
    mouse.up (start.x + dx, start.y - dx * 0.3f);
    setMode (processor, view, UIMode::Normal);
    return ms;
}

double pointDragFrameMs (KOLVEXAudioProcessor& processor, View& view, RepaintRecorder& recorder)
{
    const auto point = processor.patterns.viewPattern.load()->getPoints()[16];
    const auto& vb = view.mapping.bounds();
    const auto at = juce::Point<float> ((float) (int) (vb.getX() + point.x * vb.getWidth()),
                                        (float) (int) (vb.getY() + point.y * vb.getHeight()));
    Mouse mouse (view);
    mouse.down (at.x, at.y);
    float dy = 0.0f;
    const double ms = tickMs (view, recorder, 60, [&] { mouse.drag (at.x, at.y + (dy += 3.0f)); });
    mouse.up (at.x, at.y + dy);
    processor.patterns.viewPattern.load()->undo();
    ViewProbe::tick (view); // the View takes in the undone pattern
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
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200); // the window is mapped and sized

        const double full = best ([&] { return fullPaintMs (view, frames); });
        const double playing = best ([&] { return playingFrameMs (processor, view, recorder); });
        const double drag = best ([&] { return pointDragFrameMs (processor, view, recorder); });
        std::printf ("View paint %d x %d: %.3f ms per frame\n", size, size, full);
        std::printf ("View playing frame %d x %d: %.3f ms per frame\n", size, size, playing);
        std::printf ("View playing frame / paint %d x %d: %.3f\n", size, size, playing / full);
        std::printf ("View point drag frame %d x %d: %.3f ms per frame\n", size, size, drag);

        const std::pair<const char*, std::function<double()>> gestures[] {
            { "stamp", [&] { return stampFrameMs (processor, view, recorder); } },
            { "rubber band", [&] { return rubberBandFrameMs (view, recorder); } },
            { "selection drag", [&] { return selectionDragFrameMs (processor, view, recorder); } },
            { "hover", [&] { return hoverFrameMs (processor, view, recorder); } },
            { "sequencer stroke", [&] { return sequencerStrokeFrameMs (processor, view, recorder); } },
        };

        for (const auto& [name, frame] : gestures)
        {
            const double ms = best (frame);
            std::printf ("View %s frame %d x %d: %.3f ms per frame, %.3f of the paint\n", name, size, size, ms, ms / full);
        }

        setMode (processor, view, UIMode::Paint);
        std::printf ("View paint in the Paint mode %d x %d: %.3f ms per frame\n", size, size,
                     best ([&] { return fullPaintMs (view, frames); }));
        setMode (processor, view, UIMode::Normal);
    }

    return 0;
}
