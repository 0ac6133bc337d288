#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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

// One periodic envelope over a cycle (x and y in 0..1), made of ordered points.
// The audio thread evaluates it from `segments` under `segmentsMutex`; editors
// change `points` under `pointsMutex` and then call buildSegments().
// The two mutexes are never held together.
class Pattern
{
public:
    explicit Pattern (int index);

    std::uint64_t versionID = 0;
    const int index;
    std::vector<PPoint> points;
    std::vector<Segment> segments;
    std::vector<std::vector<PPoint>> undoStack;
    std::vector<std::vector<PPoint>> redoStack;
    std::atomic<double> tension { 0.0 };
    std::atomic<double> tensionAtk { 0.0 };
    std::atomic<double> tensionRel { 0.0 };
    std::atomic<bool> dualTension { false };
    std::mutex segmentsMutex;
    std::mutex pointsMutex;

    // Sources of version stamps and point ids, shared by every pattern of the process.
    static std::atomic<std::uint64_t> versionIDCounter;
    static std::atomic<std::uint64_t> pointsIDCounter;
    static std::vector<PPoint> copy_pattern;

    static constexpr size_t maxUndoSnapshots = 101;

    // Points: insertion, ordering and wholesale replacement
    void insertPoint (double x, double y, double tension, int type, bool sort);
    void sortPoints();
    void clear();
    void setPoints (std::vector<PPoint> newPoints);   // replaces the list under the lock
    // Copies `list` in under the lock, into the storage the points already have:
    // nothing is allocated while that is large enough.
    void assignPoints (const std::vector<PPoint>& list);
    // Replaces the points by `list` and takes a new version stamp.
    void replacePoints (std::vector<PPoint> list);
    std::vector<PPoint> getPoints();                   // a copy taken under the lock
    void newVersion();

    void buildSegments();
    std::vector<Segment> getSegments();

    double get_y_at (double x);

    // Whole-pattern edits (message thread); the caller calls buildSegments().
    // Each replaces the point list in one step under the lock, so a concurrent
    // buildSegments() sees the old list or the new one, never a part of either.
    void reverse();
    void rotate (double dx);
    void doublePattern();
    void loadSine();
    void loadTriangle();
    void loadRandom (int n);
    void copy();
    void paste();

    void createUndo();
    // Pushes `snapshot` as an undo step by the same rule, leaving the points alone.
    void createUndo (std::vector<PPoint> snapshot);
    void undo();
    void redo();
    void clearUndoHistory();

    // Point text: x, y, tension and type of every point, each followed by one blank.
    static std::string toText (const std::vector<PPoint>& points);
    // Reads the complete groups of a point text in order (ids 0); stops silently
    // at the first value that does not read.
    static std::vector<PPoint> parseText (const std::string& text);
    // Replaces the points by those of `text`, in text order with new ids and
    // without sorting, and clears the undo history. Segments are left to the caller.
    void loadText (const std::string& text);
    // loadText for texts from outside (a state, the settings file, a pattern file):
    // x and y are held to the cycle's 0..1 and the tension to -1..1, where every
    // writer keeps them, and the points are put in ascending x, keeping the order
    // of equal-x pairs. So no stored value can turn the envelope into NaN. Point
    // types are kept as read.
    void loadStoredText (const std::string& text);

private:
    // Segments are written only from a copy of the points at least as new as the
    // one they were last built from, so two concurrent builds can't leave an
    // older list in place.
    std::uint64_t pointsCopyCount = 0;      // guarded by pointsMutex
    std::uint64_t segmentsBuiltFrom = 0;    // guarded by segmentsMutex

    void sortPointsLocked();
    void loadParsed (std::vector<PPoint> list);
    void stepThroughHistory (std::vector<std::vector<PPoint>>& from, std::vector<std::vector<PPoint>>& to);
};
