#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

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
    int shape = (int) CellShape::Flat;   // a CellShape; stored as int since states may hold any value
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
// own points in `backup` and builds its cells into the pattern.
//
// Threads: everything runs on the message thread except tryClose(), which the
// audio thread calls at a pattern switch. open, close, tryClose, build and the
// accessors of `backup` hold one lock; tryClose never waits for it. Callers
// must not hold a pattern's pointsMutex when they call in.
class Sequencer
{
public:
    explicit Sequencer (KOLVEXAudioProcessor& processor);

    std::atomic<bool> isOpen { false };
    std::vector<Cell> cells;
    SeqEditMode editMode = SeqEditMode::EditMax;
    CellShape selectedShape = CellShape::Flat;
    bool autoEditMax = true;
    std::atomic<int> patternIdx { -1 };
    std::vector<PPoint> backup;   // written only under the lock; read it through copyOwnPoints
    std::unique_ptr<SegmentList> backupSegments;   // the segments of `backup`, built beside it for the close
    std::vector<std::vector<Cell>> undoStack;
    std::vector<std::vector<Cell>> redoStack;
    bool dragInvertX = false;
    juce::Point<int> mousePos;
    std::vector<PPoint> defaultShape, rampShape, triangleShape, startPointShape, endPointShape, flatShape;
    std::vector<Cell> cellsSnapshot;
    Pattern scratchPattern { -1 };
    Pattern builtPattern { -1 };
    juce::Rectangle<int> viewBounds;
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
    void doublePattern();
    juce::Rectangle<double> getSegBounds (int step);

    // While open on the pattern with this index, copies the pattern's own points
    // into `ownPoints` and returns true; otherwise returns false.
    bool copyOwnPoints (int index, std::vector<PPoint>& ownPoints);
    // Makes the built points the pattern's own ones for the close that follows
    // and returns the own points they replace. Apply must exchange `backup`
    // this way, as the audio thread may be closing the sequencer meanwhile.
    std::vector<PPoint> applyBuild();

    // Held by every operation of the message thread; the audio thread only tries it.
    std::mutex mutex;

private:
    // Gives the opened pattern its own points and segments back; with mayWait
    // false it returns false, having done nothing, when the pattern's locks are held.
    bool closeLocked (bool mayWait);
    void setBackup (std::vector<PPoint> ownPoints);
    void buildLocked();
    void addCellPoints (const Cell& cell);
    std::vector<PPoint> shapePoints (const Cell& cell);
    void stepThroughHistory (std::vector<std::vector<Cell>>& from, std::vector<std::vector<Cell>>& to);
    void postChangeMessage();
};
