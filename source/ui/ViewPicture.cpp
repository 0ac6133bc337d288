#include "ViewPicture.h"

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace
{
// Pixels a changed level column alters on either side: the wave's outline runs
// from each column to its neighbours, and its edges are smoothed over a pixel.
constexpr int waveMargin = 2;
// Pixels a changed stretch of the curve alters on either side: a point's dot and
// a handle's ring reach 4 px, the stroke's joints up to 3 px, with a pixel of
// smoothing. The hover rings and the count label of a dragged handle are marks.
constexpr int curveMargin = 6;
// Half the width of the square the cursor's ring (10 px across, drawn 1 px
// thick) and of the strip its 1 px line can touch.
constexpr int ringHalf = 7;
constexpr int lineHalf = 2;

bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Points drawn alike: their ids are not drawn (a sequencer's build gives every
// point a new one).
bool samePlace (const PPoint& a, const PPoint& b)
{
    return sameBits (a.x, b.x) && sameBits (a.y, b.y) && sameBits (a.tension, b.tension) && a.type == b.type;
}

bool sameSegment (const Segment& a, const Segment& b)
{
    return sameBits (a.x1, b.x1) && sameBits (a.x2, b.x2) && sameBits (a.y1, b.y1) && sameBits (a.y2, b.y2)
           && sameBits (a.tension, b.tension) && a.type == b.type;
}

bool sameArea (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
{
    return a.getNumRectangles() == b.getNumRectangles() && std::equal (a.begin(), a.end(), b.begin());
}

// The pixels a rubber band's drawing changes from `from` to `to` (either may be
// none): each is outlined and filled in whole pixels, so only the inside both
// share keeps its look. A band of no width or height draws nothing at a whole
// scale, but a faint line where the window's scale is fractional: its pixel row
// or column counts.
juce::RectangleList<int> bandChange (std::optional<juce::Rectangle<int>> from, std::optional<juce::Rectangle<int>> to)
{
    juce::RectangleList<int> changed;

    for (const auto& band : { from, to })
        if (band)
            changed.add (band->isEmpty() ? band->expanded (1) : *band);

    if (from && to)
        changed.subtract (from->reduced (1).getIntersection (to->reduced (1)));

    return changed;
}

bool sameCursor (const ViewPicture::Cursor& a, const ViewPicture::Cursor& b)
{
    return sameBits (a.x, b.x) && sameBits (a.y, b.y) && a.line == b.line;
}

// Calls `changed` with each element of `before` and of `now` that is not in the
// other at its place. Lists of one length are compared element by element; of
// different lengths, past their common start and end, so that a point added or
// removed counts as one change. The first and the last element (the segments
// that wrap round the cycle) are compared on their own.
template <typename T, typename Same, typename Changed>
void forChanged (const std::vector<T>& before, const std::vector<T>& now, Same same, Changed changed)
{
    const auto both = [&] (const T& a, const T& b)
    {
        if (! same (a, b))
        {
            changed (a);
            changed (b);
        }
    };

    if (before.size() == now.size())
    {
        for (size_t i = 0; i < now.size(); ++i)
            both (before[i], now[i]);

        return;
    }

    size_t lo = 0, endBefore = before.size(), endNow = now.size();

    if (! before.empty() && ! now.empty())
    {
        both (before.front(), now.front());
        both (before.back(), now.back());
        lo = 1;
        endBefore = std::max (lo, endBefore - 1);
        endNow = std::max (lo, endNow - 1);
    }

    while (lo < endBefore && lo < endNow && same (before[lo], now[lo]))
        ++lo;

    while (endBefore > lo && endNow > lo && same (before[endBefore - 1], now[endNow - 1]))
    {
        --endBefore;
        --endNow;
    }

    for (size_t i = lo; i < endBefore; ++i)
        changed (before[i]);

    for (size_t i = lo; i < endNow; ++i)
        changed (now[i]);
}

// The cursor's line and ring, where its position is anywhere near the View.
void addCursor (juce::RectangleList<int>& stale, const ViewPicture::Cursor& c, const ViewMapping& mapping,
                juce::Rectangle<int> whole)
{
    const auto& vb = mapping.bounds();
    const double px = mapping.xToPixel (c.x);
    const double py = mapping.yToPixel (1.0 - c.y);

    if (! (std::abs (px) < 1.0e6 && std::abs (py) < 1.0e6))
    {
        stale.add (whole);
        return;
    }

    const int x = (int) std::floor (px);
    const int y = (int) std::floor (py);

    if (c.line)
        stale.add ({ x - lineHalf, vb.getY() - 1, 2 * lineHalf + 1, vb.getHeight() + 2 });

    stale.add ({ x - ringHalf, y - ringHalf, 2 * ringHalf + 1, 2 * ringHalf + 1 });
}
} // namespace

ViewPicture::ViewPicture()
    : pre ((size_t) KOLVEXAudioProcessor::displayBufferSize, 0.0),
      post ((size_t) KOLVEXAudioProcessor::displayBufferSize, 0.0)
{
}

juce::RectangleList<int> ViewPicture::takeFrame (const KOLVEXAudioProcessor& p, const ViewMapping& mapping, bool wavesDrawn,
                                                 bool cursorDrawn)
{
    const auto& vb = mapping.bounds();
    juce::RectangleList<int> stale;
    const auto whole = vb.expanded (ringHalf + 1);
    const int columns = juce::jlimit (0, (int) pre.size(), vb.getWidth());

    // Runs of changed columns, each repainted from the highest level it or its
    // neighbours showed, before or after, down to the bottom edge.
    int runStart = -1;
    double runPeak = 0.0;

    const auto peakAt = [this] (int i) { return std::max (shownLevel (pre[(size_t) i]), shownLevel (post[(size_t) i])); };

    const auto endRun = [&] (int end)
    {
        for (int i = std::max (0, runStart - 1); i <= std::min (columns - 1, end); ++i)
            runPeak = std::max (runPeak, peakAt (i));

        const int top = (int) std::floor (vb.getBottom() - runPeak * vb.getHeight()) - waveMargin;
        const int left = vb.getX() + runStart - waveMargin;
        const int right = vb.getX() + end - 1 + waveMargin + 1;
        stale.add ({ left, top, right - left, vb.getBottom() + waveMargin - top });
        runStart = -1;
    };

    for (int i = 0; i < columns; ++i)
    {
        const auto c = (size_t) i;
        const double before = p.engine.preSamples[c];
        const double after = p.engine.postSamples[c];

        if (sameBits (before, pre[c]) && sameBits (after, post[c]))
        {
            if (runStart >= 0)
                endRun (i);

            continue;
        }

        if (runStart < 0)
        {
            runStart = i;
            runPeak = 0.0;
        }

        runPeak = std::max (runPeak, peakAt (i));
        pre[c] = before;
        post[c] = after;
    }

    if (runStart >= 0)
        endRun (columns);

    if (! wavesDrawn)
        stale.clear();

    const Cursor now { p.engine.playheadX.load(), p.engine.playheadY.load(), p.engine.showPlayhead.load() };

    if (! sameCursor (now, cursor))
    {
        if (cursorDrawn)
        {
            addCursor (stale, cursor, mapping, whole);
            addCursor (stale, now, mapping, whole);
        }

        cursor = now;
    }

    return stale;
}

juce::RectangleList<int> ViewPicture::takeScene (ViewScene now, const ViewMapping& mapping, juce::Rectangle<int> whole)
{
    const auto& vb = mapping.bounds();
    juce::RectangleList<int> stale;

    // The pixels over pattern positions x0..x1 and y0..y1, with `margin` around.
    const auto addSpan = [&] (double x0, double x1, double y0, double y1, int margin)
    {
        if (! (std::isfinite (x0) && std::isfinite (x1) && std::isfinite (y0) && std::isfinite (y1)))
        {
            stale.add (whole);
            return;
        }

        const auto px = [&] (double x) { return mapping.xToPixel (juce::jlimit (0.0, 1.0, x)); };
        const auto py = [&] (double y) { return mapping.yToPixel (juce::jlimit (-1.0, 2.0, y)); };
        stale.add (juce::Rectangle<int>::leftTopRightBottom (
            (int) std::floor (px (std::min (x0, x1))) - margin, (int) std::floor (py (std::min (y0, y1))) - margin,
            (int) std::ceil (px (std::max (x0, x1))) + margin, (int) std::ceil (py (std::max (y0, y1))) + margin));
    };

    if (now.rest != scene.rest)
    {
        stale.add (whole);
    }
    else
    {
        // A moved, added or removed point or a changed tension alters the curve
        // and its handles only over the columns of the segments it changed, and
        // there only between the old and the new curve (which the area under it
        // fills up to). A segment runs between the values of its ends; the line
        // from the last column of one segment to the first of the next runs
        // between the values of both. One whose type is none draws at -1, above
        // the window. The area's outline starts at the top edge and runs to the
        // curve in the second column, across the first.
        const auto valuesOf = [&vb] (const Segment& a, juce::Range<double> values)
        {
            const bool known = a.type >= Hold && a.type <= SmoothStairs;
            values = values.getUnionWith ({ std::min ({ a.y1, a.y2, known ? a.y1 : -1.0 }), std::max (a.y1, a.y2) });
            return a.x1 * vb.getWidth() <= 1.0 ? values.getUnionWith (0.0) : values;
        };

        const auto& before = scene.segments;
        const auto& after = now.segments;

        if (before.size() == after.size())
        {
            // a drag: each segment against its old self, and the joints to its neighbours
            for (size_t k = 0; k < after.size(); ++k)
            {
                if (sameSegment (before[k], after[k]))
                    continue;

                const auto own = valuesOf (after[k], valuesOf (before[k], { after[k].y1, after[k].y1 }));
                const double x1 = std::min (before[k].x1, after[k].x1), x2 = std::max (before[k].x2, after[k].x2);
                addSpan (x1, x2, own.getStart(), own.getEnd(), curveMargin);

                for (const auto& [neighbour, x] : { std::pair { k - 1, x1 }, std::pair { k + 1, x2 } })
                {
                    if (neighbour >= after.size()) // also k - 1 for k = 0
                        continue;

                    const auto joint = valuesOf (after[neighbour], valuesOf (before[neighbour], own));
                    addSpan (x, x, joint.getStart(), joint.getEnd(), curveMargin + 1);
                }
            }
        }
        else if (! after.empty())
        {
            // segments added or removed: every changed one over the values of
            // all of them and of their neighbours
            std::vector<const Segment*> changed;
            forChanged (before, after, sameSegment, [&changed] (const Segment& a) { changed.push_back (&a); });
            juce::Range<double> values (after.front().y1, after.front().y1);

            for (const auto* a : changed)
            {
                const bool inBefore = a >= before.data() && a < before.data() + before.size();
                const auto& list = inBefore ? before : after;
                const auto k = (size_t) (a - list.data());

                for (size_t i = k == 0 ? 0 : k - 1; i <= k + 1 && i < list.size(); ++i)
                    values = valuesOf (list[i], values);
            }

            for (const auto* a : changed)
                addSpan (a->x1, a->x2, values.getStart(), values.getEnd(), curveMargin);
        }

        // the points' dots, where they were and are
        forChanged (scene.points, now.points, samePlace, [&] (const PPoint& p) { addSpan (p.x, p.x, p.y, p.y, curveMargin); });

        if (now.band != scene.band)
            stale.add (bandChange (scene.band, now.band));

        if (now.marks.size() != scene.marks.size())
        {
            for (const auto* marks : { &scene.marks, &now.marks })
                for (const auto& m : *marks)
                    stale.add (m.area);
        }
        else
        {
            for (size_t i = 0; i < now.marks.size(); ++i)
            {
                const auto& a = scene.marks[i];
                const auto& b = now.marks[i];

                if (a.key != b.key || ! sameArea (a.area, b.area))
                {
                    stale.add (a.area);
                    stale.add (b.area);
                }
            }
        }
    }

    stale.clipTo (whole);
    scene = std::move (now);
    return stale;
}
