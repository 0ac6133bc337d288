#include "DisplayPointer.h"
#include "MouseEvents.h"
#include "OnScreen.h"
#include "ProcessorRig.h"
#include "UiTestSupport.h"
#include "View.h"
#include "ViewProbe.h"
#include "XErrors.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// Every step of every mouse gesture over the pattern view leaves the window's
// picture equal to a full paint, and asks to repaint only around what the gesture
// draws: the stamp, the rubber band, a hover ring, the selection, the sequencer's
// step column, and the columns where the curve changes. The same table runs with
// the View in a window scaled by 1, 1.5 and 2 (the editor's UI scale), where the
// repaint areas must still cover whole pixels and leave no seams.
namespace
{
constexpr int width = 800, height = 500; // drawing window (15, 25, 770, 460)

float px (double x)
{
    return 15.0f + (float) (width - 30) * (float) x;
}
float py (double y)
{
    return 25.0f + (float) (height - 40) * (float) y;
}

// The View in a window of its own, inside a holder scaled as the editor scales
// its contents, at an offset that is fractional on the screen at 1.5. Each tick
// paints what the window asked to repaint into `picture`, as the window does.
struct ScaledView
{
    explicit ScaledView (float scale)
    {
        keepXErrorsNonFatal();
        holder.setTransform (juce::AffineTransform::scale (scale));
        holder.setBounds (3, 5, width + 10, height + 10);
        holder.addAndMakeVisible (*view);
        view->setBounds (5, 7, width, height);

        const auto outer = holder.getBoundsInParent().getUnion ({ 0, 0, 1, 1 });
        window.setSize (outer.getRight() + 2, outer.getBottom() + 2);
        window.addAndMakeVisible (holder);
        window.addToDesktop (0);
        window.setVisible (true);
        picture = juce::Image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);

        const auto end = juce::Time::getMillisecondCounter() + 3000;
        while (! isOnScreen (*view) && juce::Time::getMillisecondCounter() < end)
            pumpMessages (5);

        pumpMessages (20); // the drawing width reaches the processor

        // Still levels of the two waves and a still play cursor: the frame stays,
        // and only the gesture changes the picture.
        auto& engine = rig.processor.engine;

        for (size_t i = 0; i < engine.preSamples.size(); ++i)
        {
            engine.preSamples.store (i, 0.35 + 0.3 * std::abs (std::sin ((double) i * 0.02)));
            engine.postSamples.store (i, 0.2 + 0.25 * std::abs (std::cos ((double) i * 0.031)));
        }

        engine.playheadX = 0.37;
        engine.playheadY = 0.6;
        engine.showPlayhead = true;
    }

    ~ScaledView() { window.removeFromDesktop(); }

    void setPoints (const std::vector<std::tuple<double, double, int, double>>& points)
    {
        auto& p = pattern();
        p.clear();

        for (const auto& [x, y, type, tension] : points)
            p.insertPoint (x, y, tension, type, false);

        PatternEditing::rebuild (p);
    }

    Pattern& pattern() { return *rig.processor.patterns.viewPattern.load(); }

    // The pointer over the View, so that it counts as hovered, as it is under a
    // user's gestures: moved there, and that move handed to the window as the
    // window system would.
    void pointerOver()
    {
        const juce::Point<float> centre (width / 2.0f, height / 2.0f);
        juce::Desktop::setMousePosition (view->localPointToGlobal (centre).roundToInt());
        window.getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, window.getLocalPoint (view.get(), centre), {},
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        pumpMessages (20);
    }

    // One tick: the View's asks, in its own pixels.
    juce::RectangleList<int> tick()
    {
        pumpMessages (1);
        ViewProbe::tick (*view);
        RepaintRecorder::paintArea (window, picture, windowRecorder.take());
        return viewRecorder.take();
    }

    const juce::Image& fullPaint()
    {
        full = juce::Image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        RepaintRecorder::paintArea (window, full, window.getLocalBounds());
        return full;
    }

    ProcessorRig rig;
    juce::Component window, holder;
    std::unique_ptr<View> view = std::make_unique<View> (rig.processor);
    RepaintRecorder& windowRecorder = RepaintRecorder::installOn (window, true);
    RepaintRecorder& viewRecorder = RepaintRecorder::installOn (*view);
    Mouse mouse { *view };
    juce::Image picture, full;
};

// Pixels the count label over a dragged tension handle reaches beside it, and a
// smoothed edge more.
constexpr int curveReach = 17;

bool samePlace (const PPoint& a, const PPoint& b)
{
    return a.x == b.x && a.y == b.y && a.tension == b.tension && a.type == b.type;
}

// The full-height columns over which the curve, its points and its handles
// change: a point that is not in the other list (moved, added or removed)
// changes the curve from its left neighbour to its right one, and the first or
// last point also the segment that wraps round the cycle.
juce::RectangleList<int> curveColumns (const std::vector<PPoint>& before, const std::vector<PPoint>& after)
{
    juce::RectangleList<int> columns;
    const auto add = [&columns] (double from, double to)
    {
        const int left = (int) std::floor (px (from)) - curveReach;
        const int right = (int) std::ceil (px (to)) + curveReach;
        columns.add (juce::Rectangle<int>::leftTopRightBottom (left, 0, right, height));
    };

    for (const auto* list : { &before, &after })
    {
        const auto& other = list == &before ? after : before;
        const auto n = list->size();

        for (size_t i = 0; i < n; ++i)
        {
            if (std::any_of (other.begin(), other.end(), [&] (const PPoint& q) { return samePlace ((*list)[i], q); }))
                continue;

            add (i > 0 ? (*list)[i - 1].x : 0.0, i + 1 < n ? (*list)[i + 1].x : 1.0);

            if (i == 0 || i + 1 == n)
            {
                add (0.0, list->front().x);
                add (list->back().x, 1.0);
            }
        }
    }

    return columns;
}

juce::Rectangle<int> around (juce::Point<double> centre, int reach)
{
    return { (int) std::floor (centre.x) - reach, (int) std::floor (centre.y) - reach, 2 * reach + 1, 2 * reach + 1 };
}

// What the point tool draws on its own, by the rules of the drawing: the hover
// ring (14 px) of a point or tension handle, the dragged point's or handle's dot
// and the handle's count label, the rubber band, and the selection (its area,
// pushed out 8 px, with handles 3 px beyond the corners).
juce::RectangleList<int> pointToolMarks (View& v)
{
    juce::RectangleList<int> marks;
    auto& pattern = *v.audioProcessor.patterns.viewPattern.load();
    const auto points = pattern.getPoints();
    const auto segments = pattern.getSegments();
    const auto& tool = v.pointTool;
    const bool noDrag = tool.selectedPoint < 0 && tool.selectedMidpoint < 0;
    const auto pixel = [] (double x, double y) { return juce::Point<double> (px (x), py (y)); };

    const auto handle = [&] (int k)
    {
        const auto& s = segments[(size_t) k];
        const double mx = (std::max (0.0, s.x1) + std::min (1.0, s.x2)) / 2.0;
        const bool inside = s.x1 >= 0.0 && s.x2 <= 1.0;
        return pixel (mx, s.type >= SCurve && inside ? (s.y1 + s.y2) / 2.0 : pattern.get_y_at (mx));
    };

    if (noDrag && tool.hoverPoint >= 0)
        marks.add (around (pixel (points[(size_t) tool.hoverPoint].x, points[(size_t) tool.hoverPoint].y), 10));

    if (noDrag && tool.hoverMidpoint >= 0)
        marks.add (around (handle (tool.hoverMidpoint), 10));

    if (tool.selectedPoint >= 0)
        marks.add (around (pixel (points[(size_t) tool.selectedPoint].x, points[(size_t) tool.selectedPoint].y), 7));

    if (tool.selectedMidpoint >= 0)
    {
        const auto h = handle (tool.selectedMidpoint);
        marks.add (around (h, 6));
        marks.add ({ (int) h.x - 17, (int) h.y - 27, 34, 24 });
    }

    if (v.selectionStart.x >= 0)
    {
        const auto a = v.selectionStart, b = v.selectionEnd;
        marks.add (juce::Rectangle<int> (juce::Point<int> (std::min (a.x, b.x), std::min (a.y, b.y)),
                                         juce::Point<int> (std::max (a.x, b.x), std::max (a.y, b.y)))
                       .expanded (1));
    }

    if (! v.multiselect.isEmpty())
        marks.add (v.multiselect.getOutlinePath().getBounds().getSmallestIntegerContainer().expanded (6));

    return marks;
}

// The stamp rectangle, its end dots (8 px) reaching 4 px past it, and a
// smoothed edge; while it shows.
juce::RectangleList<int> stampMarks (View& v)
{
    if (! (v.isMouseOver() || v.stampTool.dragging))
        return {};

    return juce::RectangleList<int> (v.stampTool.getBounds().getSmallestIntegerContainer().expanded (6));
}

// The sequencer's column under the mouse, with the step's range lines and the
// bar on the edge a click would move.
juce::RectangleList<int> stepColumnMarks (View& v)
{
    if (! v.isMouseOver())
        return {};

    auto& p = v.audioProcessor;
    const int n = p.getCurrentGrid();
    const auto& vb = v.mapping.bounds();
    const double r = juce::jlimit (0.0, 0.99999999, (v.sequencerTool.mousePos.x - vb.getX()) / (double) vb.getWidth());
    const int step = (int) (r * n);
    const int x0 = vb.getX() + (int) std::round (step * vb.getWidth() / (double) n);
    const int sw = vb.getWidth() / p.sequencer->stepSize();
    const auto range = v.sequencerTool.getSegBounds (step).getSmallestIntegerContainer();
    return juce::RectangleList<int> (juce::Rectangle<int> (x0, vb.getY(), sw, vb.getHeight()).getUnion (range).expanded (3));
}

using Action = std::function<void (ScaledView&)>;

Action move (double x, double y)
{
    return [=] (ScaledView& s) { s.mouse.move (px (x), py (y)); };
}
Action down (double x, double y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return [=] (ScaledView& s)
    {
        s.mouse.move (px (x), py (y));
        s.mouse.down (px (x), py (y), mods);
    };
}
Action drag (double x, double y)
{
    return [=] (ScaledView& s) { s.mouse.drag (px (x), py (y)); };
}
Action up (double x, double y)
{
    return [=] (ScaledView& s) { s.mouse.up (px (x), py (y)); };
}

// `steps` actions from (x0, y0) to (x1, y1), the first at the start.
std::vector<Action> path (Action (*make) (double, double), juce::Point<double> from, juce::Point<double> to, int steps)
{
    std::vector<Action> list;

    for (int i = 0; i <= steps; ++i)
    {
        const auto p = from + (to - from) * (i / (double) steps);
        list.push_back (make (p.x, p.y));
    }

    return list;
}

std::vector<Action> join (std::initializer_list<std::vector<Action>> parts)
{
    std::vector<Action> list;

    for (const auto& part : parts)
        list.insert (list.end(), part.begin(), part.end());

    return list;
}

struct Gesture
{
    const char* name;
    UIMode mode;
    Action setUp;                                          // after the points are set, before the first measured step
    std::vector<Action> steps;                             // each followed by a tick and the checks
    std::function<juce::RectangleList<int> (View&)> marks; // what the gesture draws on its own, now
    // What a step may leave unrepainted for sure: the inside of a rubber band
    // that stays inside it.
    std::function<juce::Rectangle<int> (View&)> kept = {};
};

const std::vector<Gesture>& gestures()
{
    const auto rubberBandInside = [] (View& v)
    {
        const auto a = v.selectionStart, b = v.selectionEnd;

        if (a.x < 0)
            return juce::Rectangle<int>();

        return juce::Rectangle<int> (juce::Point<int> (std::min (a.x, b.x), std::min (a.y, b.y)),
                                     juce::Point<int> (std::max (a.x, b.x), std::max (a.y, b.y)))
            .reduced (2);
    };

    // the two middle points, selected by a rubber band
    const Action selectMiddle = [] (ScaledView& s)
    {
        for (const auto& a : join ({ { down (0.4, 0.05) }, path (drag, { 0.4, 0.05 }, { 0.7, 0.95 }, 3), { up (0.7, 0.95) } }))
            a (s);
    };

    const auto paintCells = [] (ScaledView& s)
    {
        for (const auto& a : join ({ { down (0.05, 0.5) }, path (drag, { 0.05, 0.5 }, { 0.95, 0.3 }, 12), { up (0.95, 0.3) } }))
            a (s);
    };

    static const std::vector<Gesture> list {
        { "the stamp follows the pointer", UIMode::Paint, {}, path (move, { 0.1, 0.2 }, { 0.7, 0.55 }, 14), stampMarks },
        { "the stamp sized past its anchor",
          UIMode::Paint,
          {},
          join ({ { down (0.5, 0.4) }, path (drag, { 0.52, 0.45 }, { 0.2, 0.1 }, 10), { up (0.2, 0.1) } }),
          stampMarks },
        { "the stamp's tensions dragged with the right button", UIMode::Paint,
          [] (ScaledView& s)
          {
              auto& paint = *s.rig.processor.patterns.paintPatterns[0];
              paint.clear();
              paint.insertPoint (0.0, 1.0, 0.0, Curve, false);
              paint.insertPoint (0.5, 0.0, 0.0, Curve, false);
              paint.insertPoint (1.0, 1.0, 0.0, Curve, false);
              PatternEditing::rebuild (paint);
              s.rig.processor.options.paintTool = 0;
          },
          join ({ { down (0.3, 0.3, rightButton) }, path (drag, { 0.32, 0.28 }, { 0.5, 0.1 }, 8), { up (0.5, 0.1) } }),
          stampMarks },
        { "the rubber band grows, shrinks and crosses its start",
          UIMode::Normal,
          {},
          join ({ { down (0.35, 0.1) },
                  path (drag, { 0.4, 0.2 }, { 0.6, 0.5 }, 5),
                  path (drag, { 0.55, 0.45 }, { 0.2, 0.05 }, 6),
                  { up (0.2, 0.05) } }),
          pointToolMarks,
          rubberBandInside },
        { "the pointer crosses points and tension handles",
          UIMode::Normal,
          {},
          path (move, { 0.0, 0.6 }, { 1.0, 0.5 }, 40),
          pointToolMarks },
        { "a selection moved, scaled by a corner, skewed with Alt, its handles hovered", UIMode::Normal, selectMiddle,
          join ({ { down (0.55, 0.5) },
                  path (drag, { 0.57, 0.52 }, { 0.5, 0.6 }, 4),
                  { up (0.5, 0.6) },
                  path (move, { 0.3, 0.2 }, { 0.9, 0.95 }, 12),
                  { [] (ScaledView& s)
                    {
                        // onto the bottom-right handle, then a drag of it, and one with Alt
                        const auto h = s.view->multiselect.getHandlePosition (8).toFloat();
                        s.mouse.move (h.x, h.y);
                        s.mouse.down (h.x, h.y);
                    },
                    [] (ScaledView& s) { s.mouse.drag (s.mouse.downPosition.x + 20.0f, s.mouse.downPosition.y + 12.0f); },
                    [] (ScaledView& s) { s.mouse.up (s.mouse.downPosition.x + 20.0f, s.mouse.downPosition.y + 12.0f); },
                    [] (ScaledView& s)
                    {
                        const auto h = s.view->multiselect.getHandlePosition (1).toFloat();
                        s.mouse.move (h.x, h.y);
                        s.mouse.down (h.x, h.y, altLeft);
                    },
                    [] (ScaledView& s) { s.mouse.drag (s.mouse.downPosition.x, s.mouse.downPosition.y + 30.0f); },
                    [] (ScaledView& s) { s.mouse.up (s.mouse.downPosition.x, s.mouse.downPosition.y + 30.0f); } } }),
          pointToolMarks },
        { "a point and a tension handle dragged",
          UIMode::Normal,
          {},
          join ({ { down (0.25, 0.3) },
                  path (drag, { 0.26, 0.32 }, { 0.3, 0.45 }, 5),
                  { up (0.3, 0.45) },
                  { [] (ScaledView& s)
                    {
                        // the handle of the segment from the first point to the second
                        const double mx = s.pattern().getPoints()[1].x / 2.0;
                        s.mouse.move (px (mx), py (s.pattern().get_y_at (mx)));
                        s.mouse.down (px (mx), py (s.pattern().get_y_at (mx)));
                        ASSERT_GE (s.view->pointTool.selectedMidpoint, 0);
                    } },
                  path (drag, { 0.15, 0.5 }, { 0.15, 0.3 }, 5),
                  { up (0.15, 0.3) } }),
          pointToolMarks },
        { "the pointer crosses the sequencer's steps", UIMode::Seq, paintCells, path (move, { 0.02, 0.7 }, { 0.98, 0.2 }, 24),
          stepColumnMarks },
        { "a sequencer stroke paints cells",
          UIMode::Seq,
          {},
          join ({ { down (0.1, 0.6) }, path (drag, { 0.12, 0.58 }, { 0.7, 0.25 }, 12), { up (0.7, 0.25) } }),
          stepColumnMarks },
        { "a sequencer stroke in the tension tool", UIMode::Seq,
          [paintCells] (ScaledView& s)
          {
              paintCells (s);
              s.rig.processor.sequencer->editMode = SeqEditMode::Tension;
          },
          join ({ { down (0.2, 0.3) }, path (drag, { 0.22, 0.32 }, { 0.6, 0.8 }, 10), { up (0.6, 0.8) } }), stepColumnMarks },
    };

    return list;
}
} // namespace

TEST (ViewGestureRepaint, EachStepRepaintsOnlyAroundWhatTheGestureDraws)
{
    const MovesThePointer pointer;

    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        for (const auto& g : gestures())
        {
            SCOPED_TRACE (juce::String (g.name) + " at scale " + juce::String (scale));
            ScaledView s (scale);
            ASSERT_TRUE (isOnScreen (*s.view));
            s.setPoints ({ { 0.0, 0.6, Curve, 0.0 },
                           { 0.25, 0.3, Pulse, 0.3 },
                           { 0.5, 0.45, SCurve, 0.2 },
                           { 0.6, 0.8, Curve, -0.4 },
                           { 0.75, 0.7, Curve, 0.4 },
                           { 1.0, 0.5, Curve, 0.0 } });
            s.rig.processor.setUIMode (g.mode);
            pumpMessages (20);
            s.pointerOver();
            ASSERT_TRUE (s.view->isMouseOver());
            s.tick();

            if (g.setUp)
                g.setUp (s);

            s.tick();
            s.tick();

            double asked = 0.0;
            int worst = 0;

            for (size_t i = 0; i < g.steps.size(); ++i)
            {
                SCOPED_TRACE ("step " + juce::String ((int) i));
                const auto pointsBefore = s.pattern().getPoints();
                const auto marksBefore = g.marks (*s.view);
                const auto keptBefore = g.kept ? g.kept (*s.view) : juce::Rectangle<int>();

                g.steps[i](s);
                const auto stale = s.tick();

                auto allowed = curveColumns (pointsBefore, s.pattern().getPoints());
                allowed.add (marksBefore);
                allowed.add (g.marks (*s.view));
                const auto kept = g.kept ? keptBefore.getIntersection (g.kept (*s.view)) : juce::Rectangle<int>();

                for (const auto& r : stale)
                {
                    EXPECT_TRUE (allowed.containsRectangle (r))
                        << r.toString() << " lies outside " << allowed.getBounds().toString();
                    EXPECT_FALSE (r.intersects (kept)) << r.toString() << " repaints the band's inside " << kept.toString();
                    asked += (double) r.getWidth() * r.getHeight();
                }

                const auto d = comparePictures (s.picture, s.fullPaint());
                EXPECT_EQ (d.pixels, 0) << "by up to " << d.largest;
                worst = std::max (worst, d.pixels);
            }

            std::printf ("%s at %.1f: %.4f of the View asked per step, up to %d pixels off a full paint\n", g.name, scale,
                         asked / (width * height) / (double) g.steps.size(), worst);
        }
    }
}
