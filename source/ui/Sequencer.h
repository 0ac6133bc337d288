#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "../model/History.h"
#include "../model/Pattern.h"

class KOLVEXAudioProcessor;

namespace juce
{
class MouseEvent;
}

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
// accessors of `backup` hold one lock; tryClose never waits for it.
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
    History<std::vector<Cell>> history { maxUndoEntries };
    bool dragInvertX = false;
    juce::Point<int> mousePos;
    std::vector<PPoint> defaultShape, rampShape, triangleShape, startPointShape, endPointShape, flatShape;
    std::vector<Cell> cellsSnapshot;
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
    // Clears the lower and upper values, then randomises them, both tensions
    // and the mirror flag; one undo step.
    void randomizeAll (double min, double max);
    void doublePattern();
    juce::Rectangle<double> getSegBounds (int step);

    // While open on the pattern with this index, copies the pattern's own points
    // into `ownPoints` and returns true; otherwise returns false.
    bool copyOwnPoints (int index, std::vector<PPoint>& ownPoints);
    // Makes the built points the pattern's own ones for the close that follows
    // and returns the own points they replace. Apply must exchange `backup`
    // this way, as the audio thread may be closing the sequencer meanwhile.
    std::vector<PPoint> applyBuild();

    // Mouse editing, driven by the pattern view in the Seq mode. The view calls
    // onMouseSegment(e, false) from mouse-down after copying `cells` into
    // `cellsSnapshot`, and onMouseSegment(e, true) from mouse-drag and
    // mouse-double-click after storing the position in `mousePos`; on mouse-up
    // it returns `editMode` from EditMin to EditMax and records the gesture
    // with createUndo(cellsSnapshot). mouseDownSegment, mouseDragSegment and
    // mouseUpSegment do exactly that, skip the undo entry of a gesture whose
    // pattern or cells were replaced meanwhile, and give a double-click (which
    // comes after its mouse-up) an undo entry of its own.
    void onMouseSegment (const juce::MouseEvent& e, bool isDrag);
    void mouseDownSegment (const juce::MouseEvent& e);
    void mouseDragSegment (const juce::MouseEvent& e);   // also for mouse-double-click
    void mouseUpSegment();

    // The cells lying inside [start, end], or touching it when `overlap` is set,
    // in list order. The pointers stay valid until the list changes.
    std::vector<Cell*> getCellsInRange (double start, double end, bool overlap);
    // Makes room for a cell over [start, end]: cells reaching into the range are
    // cut back to its edge or removed; one equal to it stays unless `removeAll`.
    void clearSegment (double start, double end, bool removeAll);

    // Held by every operation of the message thread; the audio thread only tries it.
    std::mutex mutex;

private:

    // The mouse gesture in progress: the pattern it edits and the cells it left
    // behind. Its drags apply only while both still hold.
    bool gestureLive = false;
    bool buttonHeld = false;   // between mouseDownSegment and mouseUpSegment
    int gesturePattern = -1;
    std::vector<Cell> gestureCells;

    bool gestureHolds();
    void endStaleGesture();
    void editCellsAt (const juce::MouseEvent& e, bool isDrag);
    void chooseEditedEdge (int mouseY, const juce::Rectangle<double>& rect);
    void resetCells (const std::vector<Cell*>& list, double start, double end);
    bool paintStep (double start, double end, const juce::Rectangle<double>& rect);
    void editCells (const std::vector<Cell*>& list, double x, double y, bool isDrag);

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
