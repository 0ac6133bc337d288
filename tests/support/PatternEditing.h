#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Pattern.h"

// Shorthands for tests that set a pattern up through its own edit operations.
namespace PatternEditing
{
// An edit that changes nothing: the segments are rebuilt from the points as
// they stand (as after insertPoint, which leaves them alone).
inline void rebuild (Pattern& pattern)
{
    pattern.edit ([] (std::vector<PPoint>&) {}, Pattern::Order::keep);
}

// The points become `list` as it stands (ids, order and all) in one edit in
// place: no new version stamp, no undo step, the segments rebuilt.
inline void setPoints (Pattern& pattern, std::vector<PPoint> list)
{
    pattern.edit ([&list] (std::vector<PPoint>& points) { points.swap (list); }, Pattern::Order::keep);
}

// Adds a point with a fresh id, in x order, and rebuilds the segments.
inline void addPoint (Pattern& pattern, double x, double y, double tension, int type)
{
    pattern.edit ([=] (std::vector<PPoint>& points) { points.push_back ({ Pattern::pointsIDCounter++, x, y, tension, type }); });
}

// `change` as one edit inside one undo step, as a menu action makes it.
// True when the step was recorded (the points changed).
template <typename Change>
bool editWithUndo (Pattern& pattern, Change&& change, Pattern::Order order = Pattern::Order::sort)
{
    Pattern::UndoStep step (pattern);
    pattern.edit (std::forward<Change> (change), order);
    return step.commit();
}

// Records one undo step by adding a point (at x, y): for tests that need a
// history to be there.
inline void addPointWithUndo (Pattern& pattern, double x = 0.5, double y = 0.5)
{
    editWithUndo (pattern,
                  [=] (std::vector<PPoint>& points) {
                      points.push_back ({ Pattern::pointsIDCounter++, x, y, 0.0, Hold });
                  });
}

// Holds a pattern's points lock from a thread of its own, through an edit whose
// change waits until release() (or the end of the holder): a writer stalled
// inside its edit, as everyone else meets it. The edit changes nothing.
class PointsLockHolder
{
public:
    explicit PointsLockHolder (Pattern& pattern)
        : holder (
            [this, &pattern]
            {
                pattern.edit (
                    [this] (std::vector<PPoint>&)
                    {
                        std::unique_lock lock (mutex);
                        held = true;
                        changed.notify_all();
                        changed.wait (lock, [this] { return released; });
                    },
                    Pattern::Order::keep);
            })
    {
        std::unique_lock lock (mutex);
        changed.wait (lock, [this] { return held; });
    }

    ~PointsLockHolder() { release(); }

    void release()
    {
        {
            std::lock_guard lock (mutex);
            released = true;
        }
        changed.notify_all();

        if (holder.joinable())
            holder.join();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
    std::thread holder; // last: it starts once the rest is there
};
}
