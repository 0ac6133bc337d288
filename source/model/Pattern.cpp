#include "Pattern.h"

#include "NumberText.h"
#include "PowerRun.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

std::atomic<std::uint64_t> Pattern::versionIDCounter { 1 };
std::atomic<std::uint64_t> Pattern::pointsIDCounter { 1 };
std::vector<PPoint> Pattern::copy_pattern;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double randMax = 2147483647.0;

// t^2 for the repeat counts of Pulse, Wave, Triangle and the stairs. Tensions
// lie in -1..1; a stored value beyond that is counted as +-1 so no count can
// overflow, and a non-finite one as 0.
double countSquare (double t)
{
    return std::isfinite (t) ? std::min (t * t, 1.0) : 0.0;
}

// One half of an S-shape: from a to b over r in 0..1, bent by the exponent p.
double easeIn (double a, double b, double r, double p)
{
    return a + (b - a) * std::pow (r, p);
}
double easeOut (double a, double b, double r, double p)
{
    return a + (b - a) * (1.0 - std::pow (1.0 - r, p));
}

// The bend of a Curve or S-Curve segment: its tension with the global one
// (clamped to -1..1) and the exponent of the ease it gives.
struct Bend
{
    double e, p;
};

inline __attribute__ ((always_inline)) double bendTensionOf (const Segment& s, const TensionParameters& tensions)
{
    const bool falling = s.y2 < s.y1;
    const double global = tensions.dualTension ? (falling ? tensions.tensionAtk : tensions.tensionRel) : tensions.tension;
    return std::clamp (falling ? s.tension - global : s.tension + global, -1.0, 1.0);
}

inline __attribute__ ((always_inline)) double bendExponentOf (double e)
{
    return std::pow (1.1, 50.0 * std::abs (e));
}

inline __attribute__ ((always_inline)) Bend bendOf (const Segment& s, const TensionParameters& tensions)
{
    const double e = bendTensionOf (s, tensions);
    return { e, bendExponentOf (e) };
}

// One ease of a Curve or S-Curve segment at x: from a to b, by the power of `base`
// (r easing in, 1 - r easing out) to the exponent p.
struct Ease
{
    double a, b, base, p;
    bool in;
};

inline __attribute__ ((always_inline)) Ease easeAt (const Segment& s, double x, const Bend& bend)
{
    const auto ease = [p = bend.p] (bool in, double a, double b, double r) { return Ease { a, b, in ? r : 1.0 - r, p, in }; };
    const bool inFirst = bend.e <= 0.0;

    if (s.type == Curve)
        return ease (inFirst, s.y1, s.y2, (x - s.x1) / (s.x2 - s.x1));

    const double xm = (s.x1 + s.x2) / 2.0;
    const double ym = (s.y1 + s.y2) / 2.0;

    if (x < xm)
        return ease (inFirst, s.y1, ym, (x - s.x1) / (xm - s.x1));

    return ease (! inFirst, ym, s.y2, (x - xm) / (s.x2 - xm));
}

inline __attribute__ ((always_inline)) double finishEase (const Ease& k, double power)
{
    return k.a + (k.b - k.a) * (k.in ? power : 1.0 - power);
}

// A Curve or S-Curve segment of some width at x.
inline __attribute__ ((always_inline)) double bentAt (const Segment& s, double x, const Bend& b)
{
    const Ease k = easeAt (s, x, b);
    return finishEase (k, std::pow (k.base, k.p));
}

void sortByX (std::vector<PPoint>& list)
{
    std::stable_sort (list.begin(), list.end(), [] (const PPoint& a, const PPoint& b) { return a.x < b.x; });
}

// Shifts every point by dx (clamped to -1..1) around the cycle. Points at the
// very ends are nudged inwards first so the two ends stay apart after the shift.
void rotateList (std::vector<PPoint>& list, double dx)
{
    constexpr double endNudge = 1e-9;
    dx = std::clamp (dx, -1.0, 1.0);

    for (auto& p : list)
    {
        if (p.x == 0.0)
            p.x = endNudge;
        else if (p.x == 1.0)
            p.x = 1.0 - endNudge;

        p.x += dx;

        if (p.x < 0.0)
            p.x += 1.0;
        else if (p.x > 1.0)
            p.x -= 1.0;
    }

    sortByX (list);
}

void giveNewIds (std::vector<PPoint>& list)
{
    for (auto& p : list)
        p.id = Pattern::pointsIDCounter++;
}

// Appends a point with a fresh id from the shared counter.
void appendNew (std::vector<PPoint>& list, double x, double y, double tension, int type)
{
    list.push_back ({ Pattern::pointsIDCounter++, x, y, tension, type });
}
} // namespace

Pattern::Pattern (int indexToUse) : index (indexToUse), published (new SegmentList())
{
    newVersion();
}

Pattern::~Pattern()
{
    delete published.load();
    delete retired.load();
}

double Pattern::evaluateSegment (const Segment& s, double x, const TensionParameters& tensions)
{
    const double t = s.tension;

    switch (s.type)
    {
        case Hold: return s.y1;

        case Curve:
        case SCurve:
        {
            if (s.x1 == s.x2)
                return s.y2;

            return bentAt (s, x, bendOf (s, tensions));
        }

        case Pulse:
        {
            if (x == s.x2)
                return s.y2;

            const double n = std::max (1.0, std::floor (100.0 * countSquare (t)));
            const double w = (s.x2 - s.x1) / n;
            const double f = w == 0.0 ? 0.0 : std::fmod (x - s.x1, w);
            const bool firstHalf = f < w / 2.0;
            const double first = t <= 0.0 ? s.y1 : s.y2;
            const double second = t <= 0.0 ? s.y2 : s.y1;
            return firstHalf ? first : second;
        }

        case Wave:
        case Triangle:
        {
            if (s.x1 == s.x2)
                return s.y2;

            const double k = std::floor (100.0 * countSquare (t) + 1.0);
            const double halfPeriods = 2.0 * k - 1.0;

            if (s.type == Wave)
            {
                const double amp = (s.y2 - s.y1) / 2.0;
                const double mid = s.y1 + amp;
                return mid - amp * std::cos ((x - s.x1) * (2.0 * halfPeriods * pi) / ((s.x2 - s.x1) * 2.0));
            }

            const double u = (x - s.x1) / ((s.x2 - s.x1) * 2.0 / halfPeriods);
            return s.y1 + 2.0 * std::abs (u - std::floor (u + 0.5)) * (s.y2 - s.y1);
        }

        case Stairs:
        {
            if (x == s.x2)
                return s.y2;

            const double n = std::max (2.0, std::floor (150.0 * countSquare (t)));

            if (t <= 0.0)
            {
                const double step = std::floor ((x - s.x1) / ((s.x2 - s.x1) / n));
                return s.y1 + step * ((s.y2 - s.y1) / (n - 1.0));
            }

            const double step = std::ceil ((x - s.x1) / ((s.x2 - s.x1) / (n - 1.0)));
            return s.y1 + step * ((s.y2 - s.y1) / n);
        }

        case SmoothStairs:
        {
            if (s.x1 == s.x2)
                return s.y2;

            const double n = std::max (1.0, std::floor (150.0 * countSquare (t)));
            const double w = (s.x2 - s.x1) / n;
            const double h = (s.y2 - s.y1) / n;
            const double step = std::floor ((x - s.x1) / w);
            const double sx1 = w * step + s.x1;
            const double sx2 = w * (step + 1.0) + s.x1;
            const double sy1 = h * step + s.y1;
            const double sy2 = (step + 1.0) * h + s.y1;
            const double smx = (sx1 + sx2) / 2.0;
            const double smy = (sy1 + sy2) / 2.0;

            if (x < smx)
            {
                const double r = (x - sx1) / (smx - sx1);
                return t <= 0.0 ? easeIn (sy1, smy, r, 4.0) : easeOut (sy1, smy, r, 4.0);
            }

            const double r = (x - smx) / (sx2 - smx);
            return t <= 0.0 ? easeOut (smy, sy2, r, 4.0) : easeIn (smy, sy2, r, 4.0);
        }

        default: return -1.0;
    }
}

void Pattern::newVersion()
{
    versionID = versionIDCounter++;
}

void Pattern::insertPoint (double x, double y, double t, int type, bool sort)
{
    writePoints (
        [&] (std::vector<PPoint>& list)
        {
            appendNew (list, x, y, t, type);

            if (sort)
                sortByX (list);
        });
}

void Pattern::sortList (std::vector<PPoint>& list)
{
    sortByX (list);
}

void Pattern::sortPoints()
{
    writePoints (sortByX);
}

void Pattern::clear()
{
    writePoints ([] (std::vector<PPoint>& list) { list.clear(); });
    newVersion();
}

void Pattern::replacePoints (std::vector<PPoint> list)
{
    writePoints ([&list] (std::vector<PPoint>& current) { current.swap (list); });
    newVersion();
    buildSegments();
} // the replaced list is freed here, outside the lock

std::vector<PPoint> Pattern::getPoints() const
{
    std::lock_guard lock (pointsMutex);
    return points;
}

std::unique_ptr<SegmentList> Pattern::segmentsOf (const std::vector<PPoint>& list)
{
    std::vector<PPoint> work;
    work.reserve (list.size() + 2);

    if (list.empty())
    {
        work.push_back ({ 0, -1.0, 0.0, 0.0, Curve });
        work.push_back ({ 0, 2.0, 0.0, 0.0, Curve });
    }
    else if (list.size() == 1)
    {
        const double y = list.front().y;
        work.push_back ({ 0, -1.0, y, 0.0, Curve });
        work.push_back (list.front());
        work.push_back ({ 0, 2.0, y, 0.0, Curve });
    }
    else
    {
        PPoint before = list.back();
        PPoint after = list.front();
        before.x -= 1.0;
        after.x += 1.0;
        work.push_back (before);
        work.insert (work.end(), list.begin(), list.end());
        work.push_back (after);
    }

    auto built = std::make_unique<SegmentList>();
    auto& segments = built->segments;
    segments.reserve (work.size() - 1);

    for (size_t i = 0; i + 1 < work.size(); ++i)
    {
        segments.push_back ({ work[i].x, work[i + 1].x, work[i].y, work[i + 1].y, work[i].tension, work[i].type });
        built->ordered = built->ordered && work[i].x <= work[i + 1].x;
    }

    return built;
}

void Pattern::buildSegments()
{
    std::lock_guard build (buildMutex);
    const auto copy = getPoints();
    publishLocked (segmentsOf (copy));
}

bool Pattern::restore (std::vector<PPoint>& list, std::unique_ptr<SegmentList>& built, bool mayWait)
{
    std::unique_lock build (buildMutex, std::defer_lock);
    std::unique_lock lock (pointsMutex, std::defer_lock);

    if (mayWait)
    {
        build.lock();
        lock.lock();
    }
    else if (! (build.try_lock() && retired.load() == nullptr && lock.try_lock()))
    {
        return false;
    }

    // Copied where that needs no allocation, so the caller keeps its list; handed over otherwise.
    if (mayWait || points.capacity() >= list.size())
        points.assign (list.begin(), list.end());
    else
        points.swap (list);

    revisionCount.fetch_add (1);
    lock.unlock();

    if (mayWait)
        publishLocked (std::move (built));
    else
        retired = published.exchange (built.release());

    return true;
}

void Pattern::publishLocked (std::unique_ptr<SegmentList> list)
{
    reclaimLocked();
    std::unique_ptr<SegmentList> old (published.exchange (list.release()));
    waitForReaders();
} // the replaced list is freed here, when no read can hold it any more

void Pattern::reclaim()
{
    std::lock_guard build (buildMutex);
    reclaimLocked();
}

void Pattern::reclaimLocked()
{
    if (std::unique_ptr<SegmentList> old { retired.exchange (nullptr) })
        waitForReaders();
}

// A read that may hold a replaced list counted itself in before the list was
// replaced, so once the count is seen at zero, every such read has ended.
void Pattern::waitForReaders() const
{
    while (readers.load() != 0)
        std::this_thread::yield();
}

Pattern::SegmentsView::SegmentsView (const Pattern& pattern) : owner (pattern)
{
    owner.readers.fetch_add (1);
    segments = owner.published.load();
}

Pattern::SegmentsView::~SegmentsView()
{
    owner.readers.fetch_sub (1, std::memory_order_release);
}

std::vector<Segment> Pattern::getSegments() const
{
    const SegmentsView view (*this);
    return view.list().segments;
}

TensionParameters Pattern::readTensions() const
{
    return { tension.load(), tensionAtk.load(), tensionRel.load(), dualTension.load() };
}

int Pattern::segmentIndexAt (const std::vector<Segment>& list, double x)
{
    int lo = 0;
    int hi = (int) list.size() - 1;

    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Segment& seg = list[(size_t) mid];

        if (x < seg.x1)
            hi = mid - 1;
        else if (x > seg.x2)
            lo = mid + 1;
        else
            return mid;
    }

    return -1;
}

double Pattern::evaluate (const SegmentList& list, double x, const TensionParameters& t)
{
    const int found = segmentIndexAt (list.segments, x);
    return found < 0 ? -1.0 : evaluateSegment (list.segments[(size_t) found], x, t);
}

namespace
{
// The curve at each of xs[0..n), all strictly inside segment s: as evaluateSegment
// gives it, with the powers of a Curve or S-Curve taken together for each batch.
void evaluateInside (const Segment& s, const double* xs, double* ys, int n, const TensionParameters& t,
                     Pattern::RunCursor& cursor)
{
    if (s.type == Hold)
    {
        std::fill_n (ys, n, s.y1);
        return;
    }

    if (s.type != Curve && s.type != SCurve)
    {
        for (int j = 0; j < n; ++j)
            ys[j] = Pattern::evaluateSegment (s, xs[j], t);

        return;
    }

    constexpr int batch = 32;
    const double e = bendTensionOf (s, t);

    if (e != cursor.bendTension)
    {
        cursor.bendTension = e;
        cursor.bendExponent = bendExponentOf (e);
    }

    const Bend bend { e, cursor.bendExponent };
    double bases[batch], exponents[batch], powers[batch];
    std::fill_n (exponents, batch, bend.p);

    for (int done = 0; done < n; done += batch)
    {
        const int m = std::min (batch, n - done);
        const double* x = xs + done;
        double* y = ys + done;

        if (s.type == Curve)
        {
            // one ease over the whole segment: easeAt and finishEase with what stays the same taken once
            const bool in = bend.e <= 0.0;
            const double width = s.x2 - s.x1, rise = s.y2 - s.y1;

            for (int k = 0; k < m; ++k)
            {
                const double r = (x[k] - s.x1) / width;
                bases[k] = in ? r : 1.0 - r;
            }

            powerRun (bases, exponents, powers, m);

            for (int k = 0; k < m; ++k)
                y[k] = s.y1 + rise * (in ? powers[k] : 1.0 - powers[k]);
        }
        else
        {
            Ease eases[batch];

            for (int k = 0; k < m; ++k)
            {
                eases[k] = easeAt (s, x[k], bend);
                bases[k] = eases[k].base;
            }

            powerRun (bases, exponents, powers, m);

            for (int k = 0; k < m; ++k)
                y[k] = finishEase (eases[k], powers[k]);
        }
    }
}
} // namespace

// Strictly inside a segment of an ordered list, x lies in no other segment, so the
// search would find that segment too: the cursor's segment, or the one after it,
// serves such an x and the ones after it that lie inside it as well. Every other x
// (on a boundary, elsewhere, or in an unordered list) is searched for, which moves
// the cursor.
void Pattern::evaluateRun (const double* xs, double* ys, int n, RunCursor& at) const
{
    const TensionParameters t = readTensions();
    const SegmentsView view (*this);
    const auto& list = view.list();
    const auto& segments = list.segments;
    const int count = (int) segments.size();
    int& cursor = at.segment;

    if (cursor < 0 || cursor >= count)
        cursor = 0;

    const auto strictlyInside = [&segments] (int k, double x)
    { return segments[(size_t) k].x1 < x && x < segments[(size_t) k].x2; };

    for (int j = 0; j < n;)
    {
        const double x = xs[j];

        if (! list.ordered || ! (strictlyInside (cursor, x) || (cursor + 1 < count && strictlyInside (++cursor, x))))
        {
            const int found = segmentIndexAt (segments, x);
            ys[j++] = found < 0 ? -1.0 : evaluateSegment (segments[(size_t) found], x, t);
            cursor = std::max (0, found);
            continue;
        }

        int end = j + 1;

        while (end < n && strictlyInside (cursor, xs[end]))
            ++end;

        evaluateInside (segments[(size_t) cursor], xs + j, ys + j, end - j, t, at);
        j = end;
    }
}

double Pattern::get_y_at (double x)
{
    const TensionParameters t = readTensions();
    const SegmentsView view (*this);
    return evaluate (view.list(), x, t);
}

void Pattern::mirrorInTime (std::vector<PPoint>& list)
{
    std::reverse (list.begin(), list.end());

    if (list.empty())
        return;

    const double firstTension = list.front().tension;
    const int firstType = list.front().type;

    for (size_t i = 0; i < list.size(); ++i)
    {
        auto& p = list[i];
        p.x = 1.0 - p.x;

        if (i + 1 < list.size())
        {
            p.tension = -list[i + 1].tension;
            p.type = list[i + 1].type;
        }
        else
        {
            p.tension = -firstTension;
            p.type = firstType;
        }
    }
}

// The mirrored list is ascending again, with equal-x pairs swapped into passing order.
void Pattern::reverse()
{
    writePoints (mirrorInTime);
    newVersion();
    buildSegments();
}

void Pattern::rotate (double dx)
{
    writePoints ([dx] (std::vector<PPoint>& list) { rotateList (list, dx); });
    newVersion();
    buildSegments();
}

// Every copy comes after the points it was copied from, so the list stays ascending.
void Pattern::doublePattern()
{
    writePoints (
        [] (std::vector<PPoint>& list)
        {
            const size_t count = list.size();
            list.reserve (count * 2);

            for (size_t i = 0; i < count; ++i)
            {
                const PPoint p = list[i];
                appendNew (list, p.x + 1.0, p.y, p.tension, p.type);
            }

            for (auto& p : list)
                p.x /= 2.0;
        });
    newVersion();
    buildSegments();
}

void Pattern::loadSine()
{
    std::vector<PPoint> list;
    appendNew (list, 0.0, 1.0, 0.2, SCurve);
    appendNew (list, 0.5, 0.0, 0.2, SCurve);
    rotateList (list, 0.25);
    replacePoints (std::move (list));
}

void Pattern::loadTriangle()
{
    std::vector<PPoint> list;
    appendNew (list, 0.0, 1.0, 0.0, Curve);
    appendNew (list, 0.5, 0.0, 0.0, Curve);
    appendNew (list, 1.0, 1.0, 0.0, Curve);
    replacePoints (std::move (list));
}

// One point at a random place inside each of the n equal slices of the cycle,
// between two end points of one random value. Sorting once at the end gives the
// order that sorting after every insertion would.
void Pattern::loadRandom (int n)
{
    std::vector<PPoint> list;

    const double y0 = std::rand() / randMax;
    appendNew (list, 0.0, y0, 0.0, Curve);
    appendNew (list, 1.0, y0, 0.0, Curve);

    for (int i = 0; i < n; ++i)
    {
        const double r1 = std::rand();
        const double r2 = std::rand();
        const double x = std::clamp ((double) i / n + (r1 / randMax) / n, 0.000001, 0.9999999);
        appendNew (list, x, r2 / randMax, 0.0, Curve);
    }

    sortByX (list);
    replacePoints (std::move (list));
}

void Pattern::copy()
{
    copy_pattern = getPoints();
}

void Pattern::paste()
{
    if (copy_pattern.empty())
        return;

    replacePoints (copy_pattern);
}

void Pattern::undo()
{
    stepThroughHistory (true);
}

void Pattern::redo()
{
    stepThroughHistory (false);
}

// The current points go onto one side of the history and the newest step of the
// other takes their place, under the lock. Nothing happens when there is none.
void Pattern::stepThroughHistory (bool isUndo)
{
    if (! (isUndo ? undoHistory.canUndo() : undoHistory.canRedo()))
        return;

    writePoints ([&] (std::vector<PPoint>& list) { isUndo ? undoHistory.undo (list) : undoHistory.redo (list); });
    newVersion();
    buildSegments();
}

void Pattern::clearUndoHistory()
{
    undoHistory.clear();
}

Pattern::UndoStep::UndoStep (Pattern& pattern) : target (pattern)
{
    std::lock_guard lock (target.pointsMutex);
    before = target.points;
    beganAt = target.revisionCount.load();
}

Pattern::UndoStep::UndoStep (Pattern& pattern, std::vector<PPoint> earlier) : target (pattern), before (std::move (earlier)) {}

bool Pattern::UndoStep::commit()
{
    if (! std::exchange (open, false))
        return false;

    if (beganAt == target.revision()) // nothing was written since
        return false;

    const auto samePoint = [] (const PPoint& a, const PPoint& b)
    { return a.id == b.id && a.x == b.x && a.y == b.y && a.tension == b.tension && a.type == b.type; };
    const auto now = target.getPoints();

    if (std::equal (before.begin(), before.end(), now.begin(), now.end(), samePoint))
        return false;

    target.undoHistory.record (std::move (before));
    return true;
}

std::string Pattern::toText (const std::vector<PPoint>& list)
{
    std::string text;
    text.reserve (list.size() * 24);

    for (const auto& p : list)
    {
        NumberText::append (text, p.x);
        NumberText::append (text, p.y);
        NumberText::append (text, p.tension);
        NumberText::append (text, p.type);
    }

    return text;
}

namespace
{
// One group of four values from the front of [pos, end); false where it does not read.
bool readGroup (const char*& pos, const char* end, PPoint& p)
{
    return NumberText::read (pos, end, p.x) && NumberText::read (pos, end, p.y) && NumberText::read (pos, end, p.tension)
           && NumberText::read (pos, end, p.type);
}
} // namespace

std::vector<PPoint> Pattern::parseText (const std::string& text)
{
    std::vector<PPoint> result;
    const char* pos = text.data();
    const char* end = pos + text.size();
    PPoint p { 0, 0.0, 0.0, 0.0, 0 };

    while (readGroup (pos, end, p))
        result.push_back (p);

    return result;
}

int Pattern::countWholeGroups (std::string_view text)
{
    const char* pos = text.data();
    const char* end = pos + text.size();
    PPoint p { 0, 0.0, 0.0, 0.0, 0 };

    for (int groups = 0;; ++groups)
    {
        NumberText::skipSpace (pos, end);

        if (pos == end)
            return groups;

        if (! readGroup (pos, end, p))
            return -1;
    }
}

void Pattern::loadText (const std::string& text)
{
    auto list = parseText (text);
    giveNewIds (list);
    adopt (std::move (list));
}

void Pattern::loadStoredText (const std::string& text)
{
    auto list = parseText (text);

    for (auto& p : list)
    {
        p.x = std::clamp (p.x, 0.0, 1.0);
        p.y = std::clamp (p.y, 0.0, 1.0);
        p.tension = std::clamp (p.tension, -1.0, 1.0);
    }

    sortByX (list);
    giveNewIds (list);
    adopt (std::move (list));
}

// Ids first, in the given order, then the sort, as inserting the points one by
// one with sorting would give them.
void Pattern::load (std::vector<PPoint> list)
{
    giveNewIds (list);
    sortByX (list);
    adopt (std::move (list));
}

// A list from outside becomes the points in one step, with no history behind it.
void Pattern::adopt (std::vector<PPoint> list)
{
    clearUndoHistory();
    replacePoints (std::move (list));
}
