#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// The undo and redo steps of one edited thing: each step is a whole copy of it
// (a snapshot) as it was before an edit. At most `capacity` undo steps are
// kept, the oldest going first; a new step empties the redo steps, which can
// never outnumber what undo gave up. Message thread only.
template <typename Snapshot>
class History
{
public:
    explicit History (size_t capacityToUse) : capacity (capacityToUse) {}

    // `before` becomes the newest undo step.
    void record (Snapshot before)
    {
        if (undoStack.size() >= capacity)
            undoStack.erase (undoStack.begin());

        undoStack.push_back (std::move (before));
        redoStack.clear();
    }

    // One step back: `current` becomes the newest redo step and the newest undo
    // step takes its place. False, with `current` left alone, when there is none.
    bool undo (Snapshot& current) { return step (undoStack, redoStack, current); }
    // One step forward, the other way round.
    bool redo (Snapshot& current) { return step (redoStack, undoStack, current); }

    void clear()
    {
        undoStack.clear();
        redoStack.clear();
    }

    bool canUndo() const noexcept { return ! undoStack.empty(); }
    bool canRedo() const noexcept { return ! redoStack.empty(); }
    size_t undoSteps() const noexcept { return undoStack.size(); }
    size_t redoSteps() const noexcept { return redoStack.size(); }

private:
    // A redo puts the current state back without the cap: it only returns what an
    // undo took, so the undo steps cannot grow past it this way.
    static bool step (std::vector<Snapshot>& from, std::vector<Snapshot>& to, Snapshot& current)
    {
        if (from.empty())
            return false;

        to.push_back (std::move (current));
        current = std::move (from.back());
        from.pop_back();
        return true;
    }

    size_t capacity;
    std::vector<Snapshot> undoStack, redoStack; // oldest first
};
