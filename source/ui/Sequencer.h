#pragma once

#include <juce_graphics/juce_graphics.h>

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
class Sequencer
{
public:
    explicit Sequencer (KOLVEXAudioProcessor& processor);

    bool isOpen = false;
    std::vector<Cell> cells;
    SeqEditMode editMode = SeqEditMode::EditMax;
    CellShape selectedShape = CellShape::Flat;
    bool autoEditMax = true;
    int patternIdx = -1;
    std::vector<PPoint> backup;
    std::vector<std::vector<Cell>> undoStack;
    std::vector<std::vector<Cell>> redoStack;
    bool dragInvertX = false;
    juce::Point<int> mousePos;
    std::vector<PPoint> defaultShape, rampShape, triangleShape, startPointShape, endPointShape, flatShape;
    std::vector<Cell> cellsSnapshot;
    Pattern builtPattern { -1 };
    Pattern scratchPattern { -1 };
    juce::Rectangle<int> viewBounds;
    KOLVEXAudioProcessor& audioProcessor;

    void open();
    void close();
    // Audio-thread form of close(): gives up instead of waiting when the message
    // thread holds the sequencer; returns whether the sequencer is closed.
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

private:
    // Serialises open, close, build and the exchange of `backup` between the
    // message thread and the audio thread's close at a pattern switch.
    std::mutex mutex;
};
