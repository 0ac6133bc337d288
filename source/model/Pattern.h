#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "History.h"

// The curve type of the segment that starts at a point. Values outside 0..7
// are stored and carried as they are; such a segment evaluates to -1.
enum PointType
{
    Hold = 0,
    Curve,
    SCurve,
    Pulse,
    Wave,
    Triangle,
    Stairs,
    SmoothStairs
};

struct PPoint
{
    std::uint64_t id;
    double x;
    double y;
    double tension;
    int type;
};

struct Segment
{
    double x1;
    double x2;
    double y1;
    double y2;
    double tension;
    int type;
};

// The tension parameters ("tension", "tensionatk", "tensionrel") and the
// dual-tension option: handed to a pattern, whose Curve and S-Curve segments
// bend by them, and to a pattern-file import, which gives them to every pattern.
struct TensionParameters
{
    double tension = 0.0;
    double tensionAtk = 0.0;
    double tensionRel = 0.0;
    bool dualTension = false;
};

// A published segment list. `ordered`: every segment ends where the next one
// starts or before, as sorted points give; only then may a reader walk the list.
struct SegmentList
{
    std::vector<Segment> segments;
    bool ordered = true;
};

// One periodic envelope over a cycle (x and y in 0..1), made of ordered points.
// The pattern edits itself: every change of the points runs under its points
// lock, keeps them in ascending x, counts a revision and publishes a new segment
// list whole, built from them. Readers (the audio thread, the window) evaluate
// the published list without ever waiting: a read announces itself in a
// counter, and a writer frees a replaced list only once no read is left that
// may hold it. Writers run on any thread but the audio thread (they allocate,
// and they wait for reads of the list they replace), except restore().
//
// Two numbers tell holders what happened: `versionID` takes a new stamp only
// when the points are replaced as a whole (a load, an undo, a whole-pattern
// edit), which the window reads as "every index and gesture on the old points
// is void"; revision() counts every change, in-place edits included.
class Pattern
{
public:
    explicit Pattern (int index);
    ~Pattern();

    std::uint64_t versionID = 0; // written by the pattern alone
    const int index;
    std::atomic<double> tension { 0.0 };
    std::atomic<double> tensionAtk { 0.0 };
    std::atomic<double> tensionRel { 0.0 };
    std::atomic<bool> dualTension { false };

    // Sources of version stamps and point ids, shared by every pattern of the process.
    static std::atomic<std::uint64_t> versionIDCounter;
    static std::atomic<std::uint64_t> pointsIDCounter;
    static std::vector<PPoint> copy_pattern;

    static constexpr size_t maxUndoSnapshots = 101;

    std::vector<PPoint> getPoints() const; // a copy taken under the lock
    std::uint64_t revision() const noexcept { return revisionCount.load(); }

    // The one edit of the points in place. `change` is given the point list under
    // the points lock (it must not call back into this pattern); afterwards the
    // list is put in ascending x, points of equal x keeping their order (unless
    // `order` is keep: a change that keeps the order itself, as a dragged point
    // that keeps its index), the revision counts up and the segments are rebuilt.
    // No new version stamp, and no undo step: an UndoStep around the edit records one.
    enum class Order
    {
        sort,
        keep
    };
    template <typename Change>
    void edit (Change&& change, Order order = Order::sort)
    {
        writePoints (
            [&] (std::vector<PPoint>& list)
            {
                change (list);

                if (order == Order::sort)
                    sortList (list);
            });
        buildSegments();
    }

    class UndoStep;

    // Whole-pattern edits (message thread): each replaces the point list in one
    // step, takes a new version stamp and rebuilds the segments, so a reader sees
    // the old curve or the new one, never a part of either.
    void reverse();
    void rotate (double dx);
    void doublePattern();
    void loadSine();
    void loadTriangle();
    void loadRandom (int n);
    void copy();
    void paste();
    // Replaces the points by `list` as it is.
    void replacePoints (std::vector<PPoint> list);
    // Replaces the points by `list` from outside (a preset, a program): with new
    // ids, in ascending x keeping the order of equal-x points, and no undo history.
    void load (std::vector<PPoint> list);

    // Undo and redo put the points of the neighbouring step back as a whole.
    void undo();
    void redo();
    void clearUndoHistory();
    const History<std::vector<PPoint>>& history() const noexcept { return undoHistory; }

    // Steps that build a list point by point (the step sequencer's work pattern,
    // the segment tests): they leave the segments as they were.
    void insertPoint (double x, double y, double tension, int type, bool sort);
    void sortPoints();
    void clear(); // a new stamp too

    // reverse() of a plain list: mirrors it in time and moves each segment's shape
    // to the point that now starts it.
    static void mirrorInTime (std::vector<PPoint>& list);

    std::vector<Segment> getSegments() const; // a copy of the published list

    // The segments a point list gives, built aside for a later restore().
    static std::unique_ptr<SegmentList> segmentsOf (const std::vector<PPoint>& list);

    // Puts `list` in as the points and `built` (made by segmentsOf from the same
    // list) in as the segments. The points are copied into the storage they have;
    // without room there, and not allowed to wait, it swaps `list` in. With
    // mayWait false, as on the audio thread, it only tries the locks and returns
    // false, having done nothing, when either is held; the replaced segments are
    // then freed by the next reclaim() or build.
    bool restore (std::vector<PPoint>& list, std::unique_ptr<SegmentList>& built, bool mayWait);
    // Frees segments a restore on the audio thread replaced (never on the audio thread).
    void reclaim();

    // A read of the published segments: they stay valid while it lives. Never blocks.
    class SegmentsView
    {
    public:
        explicit SegmentsView (const Pattern& pattern);
        ~SegmentsView();
        const SegmentList& list() const noexcept { return *segments; }

        SegmentsView (const SegmentsView&) = delete;
        SegmentsView& operator= (const SegmentsView&) = delete;

    private:
        const Pattern& owner;
        const SegmentList* segments;
    };

    // The tensions as the evaluation reads them, taken once.
    TensionParameters readTensions() const;
    // Hands the pattern new tensions, from either thread; its segments do not depend on them.
    void takeTensions (const TensionParameters& t) noexcept
    {
        dualTension = t.dualTension;
        tensionAtk = t.tensionAtk;
        tensionRel = t.tensionRel;
        tension = t.tension;
    }

    double get_y_at (double x);

    // Where run evaluations stand between calls: the segment of the last position
    // (any at first), so a run of rising positions rarely searches, and the last
    // bend's tension with the exponent it gives, so a segment's bend is worked out once.
    struct RunCursor
    {
        int segment = 0;
        double bendTension = 0.0;
        double bendExponent = 1.0; // 1.1 to the power 50 |bendTension|
    };

    // get_y_at for each of xs[0..n) into ys, with one read of the segments and the tensions.
    void evaluateRun (const double* xs, double* ys, int n, RunCursor& cursor) const;
    // The curve at x in a list of segments, without locks.
    static double evaluate (const SegmentList& list, double x, const TensionParameters& t);
    // The index of the segment that holds x (binary search), or -1.
    static int segmentIndexAt (const std::vector<Segment>& list, double x);
    static double evaluateSegment (const Segment& s, double x, const TensionParameters& t);

    // Point text: x, y, tension and type of every point, each followed by one blank.
    static std::string toText (const std::vector<PPoint>& points);
    // Reads the complete groups of a point text in order (ids 0); stops silently
    // at the first value that does not read.
    static std::vector<PPoint> parseText (const std::string& text);
    // The number of groups in `text` when all of it reads as point text, whitespace
    // around the groups aside; -1 when anything else is there, a partial group too.
    static int countWholeGroups (std::string_view text);
    // Replaces the points by those of `text`, in text order with new ids and
    // without sorting, and clears the undo history.
    void loadText (const std::string& text);
    // loadText for texts from outside (a state, the settings file, a pattern file):
    // x and y are held to the cycle's 0..1 and the tension to -1..1, where every
    // writer keeps them, and the points are put in ascending x, keeping the order
    // of equal-x pairs. So no stored value can turn the envelope into NaN. Point
    // types are kept as read.
    void loadStoredText (const std::string& text);

private:
    std::vector<PPoint> points;
    mutable std::mutex pointsMutex;
    std::atomic<std::uint64_t> revisionCount { 0 };
    History<std::vector<PPoint>> undoHistory { maxUndoSnapshots };

    std::atomic<SegmentList*> published;
    std::atomic<SegmentList*> retired { nullptr }; // replaced by a restore that could not wait
    mutable std::atomic<int> readers { 0 };
    // Serialises the writers of the segments: each copies the points and publishes
    // what it built from them before the next starts, so an older copy never
    // replaces a newer build.
    std::mutex buildMutex;

    // Every write of the points: under the lock, counted in the revision.
    template <typename Change>
    void writePoints (Change&& change)
    {
        std::lock_guard lock (pointsMutex);
        change (points);
        revisionCount.fetch_add (1);
    }

    void newVersion();
    // Builds the segments of the points and publishes them. Not to be called while
    // this thread holds a SegmentsView of this pattern.
    void buildSegments();
    void publishLocked (std::unique_ptr<SegmentList> list);
    void reclaimLocked();
    void waitForReaders() const;
    static void sortList (std::vector<PPoint>& list); // ascending x, equal x keeping their order
    void adopt (std::vector<PPoint> list);
    void stepThroughHistory (bool isUndo);
};

// One undo step for the edits made while it is open: it takes the points when it
// begins and, when committed, records them as one step of the pattern's history
// if the points differ from them by then (the redo steps go). A mouse gesture
// keeps one from press to release, a menu action wraps its edit in one; one that
// is never committed records nothing. Message thread only.
class Pattern::UndoStep
{
public:
    explicit UndoStep (Pattern& pattern);
    // Begins from points the pattern held earlier, handed over by whoever
    // exchanged them (the step sequencer's apply).
    UndoStep (Pattern& pattern, std::vector<PPoint> before);

    // Records the step; true when the points had changed. Only the first call can record.
    bool commit();
    Pattern& pattern() const noexcept { return target; }

private:
    Pattern& target;
    std::vector<PPoint> before;
    std::optional<std::uint64_t> beganAt; // the revision `before` was taken at
    bool open = true;
};
