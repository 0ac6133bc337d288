#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "../model/History.h"
#include "../model/Pattern.h"

class KOLVEXAudioProcessor;

enum class CellShape
{
    Empty = 1,
    RampUp,
    RampDown,
    Triangle,
    StartPoint,
    EndPoint,
    Flat,
    PaintPattern
};

enum class SeqEditMode
{
    EditAuto = 0,
    EditMin,
    EditMax,
    Tension,
    TensionAtk,
    TensionRel,
    FlipX,
    Skew
};

struct Cell
{
    int shape = (int) CellShape::Flat; // a CellShape; stored as int since states may hold any value
    int shape2 = (int) CellShape::Flat;
    int paintTool = 0;
    bool invertX = false;
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    double tensionAtk = 0.0;
    double tensionRel = 0.0;
    double skew = 0.0;
};

// The step sequencer: while open on the playing pattern it keeps the pattern's
// own points in `backup` and builds its cells into the pattern. The pattern
// view's sequencer tool edits the cells with the mouse.
//
// Threads: everything runs on the message thread except tryClose(), which the
// audio thread calls at a pattern switch. open, close, tryClose, build and the
// accessors of `backup` hold one lock; tryClose never waits for it.
class Sequencer
{
public:
    explicit Sequencer (KOLVEXAudioProcessor& processor);

    std::atomic<bool> isOpen { false };
    std::vector<Cell> cells;
    SeqEditMode editMode = SeqEditMode::EditMax;
    CellShape selectedShape = CellShape::Flat;
    std::atomic<int> patternIdx { -1 };
    std::vector<PPoint> backup;                  // written only under the lock; read it through copyOwnPoints
    std::unique_ptr<SegmentList> backupSegments; // the segments of `backup`, built beside it for the close
    History<std::vector<Cell>> history { maxUndoEntries };
    std::vector<PPoint> defaultShape, rampShape, triangleShape, startPointShape, endPointShape, flatShape;
    Pattern builtPattern { -1 };
    KOLVEXAudioProcessor& audioProcessor;

    static constexpr size_t maxUndoEntries = 101;

    void open();
    void close();
    // Does what close() does when the lock is free at once; returns false, having
    // done nothing, when the message thread holds it, so the audio thread can
    // try again on a later sample.
    bool tryClose();
    void build();
    void sortCells();
    void createUndo (std::vector<Cell> snapshot);
    void undo();
    void redo();
    void clear (SeqEditMode mode);
    void randomize (SeqEditMode mode, double min, double max);
    // Clears the lower and upper values, then randomises them, both tensions
    // and the mirror flag; one undo step.
    void randomizeAll (double min, double max);
    void doublePattern();
    // Every cell moves by `shift` of the cycle (one grid cell, either way), as
    // one undo step. A cell that crosses the cycle's end keeps one part beyond it.
    void rotate (double shift);

    // The mouse's edits of the step [start, end), which the caller builds and
    // records as undo steps:
    // Lays the selected shape into the step: a cell that equals the step stays,
    // others make room for a new one over minY..maxY; the paint-pattern shape
    // takes paintTool. Returns false when the shape was Empty: the step has then
    // been erased and built, and nothing is left to edit.
    bool paintStep (double start, double end, double minY, double maxY, int paintTool);
    // Sets what `mode` edits (not EditAuto) in the listed cells: the lower or the
    // upper value to y, a tension or the skew to 2y - 1, the mirror flag to invertX.
    void editCells (const std::vector<Cell*>& list, SeqEditMode mode, double y, bool invertX);
    // Resets what the edit mode sets in the step's cells; the painting modes
    // erase the step instead. Then builds.
    void resetStep (double start, double end);

    // Step k starts on the grid, at k/N, and is 1/S wide, cut at the cycle end
    // (N and S the grid and step sizes).
    struct StepSpan
    {
        double start, end;
    };
    StepSpan stepSpan (int step);
    int stepSize();
    // The lowest and highest y of the built points within [start, end]; 0..1
    // where there are none.
    juce::Range<double> builtLevels (double start, double end);

    // While open on the pattern with this index, copies the pattern's own points
    // into `ownPoints` and returns true; otherwise returns false.
    bool copyOwnPoints (int index, std::vector<PPoint>& ownPoints);
    // Makes the built points the pattern's own ones for the close that follows
    // and returns the own points they replace. Apply must exchange `backup`
    // this way, as the audio thread may be closing the sequencer meanwhile.
    std::vector<PPoint> applyBuild();

    // The cells lying inside [start, end], or touching it when `overlap` is set,
    // in list order. The pointers stay valid until the list changes.
    std::vector<Cell*> getCellsInRange (double start, double end, bool overlap);
    // Makes room for a cell over [start, end]: cells reaching into the range are
    // cut back to its edge or removed; one equal to it stays unless `removeAll`.
    void clearSegment (double start, double end, bool removeAll);

    static bool sameCells (const std::vector<Cell>& a, const std::vector<Cell>& b);

    // Held by every operation of the message thread; the audio thread only tries it.
    std::mutex mutex;

private:
    // Gives the opened pattern its own points and segments back; with mayWait
    // false it returns false, having done nothing, when the pattern's locks are held.
    bool closeLocked (bool mayWait);
    void setBackup (std::vector<PPoint> ownPoints);
    void clearValues (SeqEditMode mode);
    void buildLocked();
    void addCellPoints (const Cell& cell);
    std::vector<PPoint> shapePoints (const Cell& cell);
    void followStep (bool stepped);
    void postChangeMessage();
};
