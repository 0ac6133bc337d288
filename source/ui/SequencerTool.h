#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

#include "Sequencer.h"
#include "ViewMapping.h"
#include "ViewTool.h"

class KOLVEXAudioProcessor;

// The pattern view's tool in the Seq mode: the mouse edits the cells of the step
// under it (Sequencer keeps the cells, builds them and records their undo steps),
// and the view shows the step under the mouse and, for the attribute tools, every
// cell's tension, skew or mirror flag. It maps pixels through the View's mapping
// and keeps the mouse position and the gesture in progress. Message thread only.
class SequencerTool : public ViewTool
{
public:
    SequencerTool (KOLVEXAudioProcessor& audioProcessor, const ViewMapping& mapping);

    juce::Point<int> mousePos; // the last mouse position over the View
    bool autoEditMax = true;   // EditAuto: the press was nearer the bottom edge, so the upper value moves
    bool dragInvertX = false;  // FlipX: the mirror flag the drag gives every cell it passes

    // The pixel rectangle of a step: its x range, and the y range of the built
    // points in it (the whole height where there are none).
    juce::Rectangle<double> getSegBounds (int step) const;

    // The cells of the step under the mouse edited by the sequencer's edit mode:
    // on a mouse-down (isDrag false), after the cells were copied into the
    // gesture's snapshot, and on every drag and double click (isDrag true).
    void onMouseSegment (const juce::MouseEvent& e, bool isDrag);

    // ViewTool: a press starts a gesture, which records one undo step at its
    // release; a double click (which comes after its mouse-up) edits as a drag
    // and records a step of its own. A gesture whose pattern or cells were
    // replaced meanwhile stops editing and records nothing against them.
    bool editsShownPoints() const override { return false; }
    bool wheelStepsStepSize (const juce::ModifierKeys& mods) const override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void drawUnderWaves (juce::Graphics& g, bool mouseOver) const override;
    juce::Rectangle<int> underWavesArea (bool mouseOver) const override;
    void drawOnTop (juce::Graphics& g) const override;
    void addToScene (ViewScene& scene, bool mouseOver) const override;

private:
    KOLVEXAudioProcessor& audioProcessor;
    Sequencer& sequencer;
    const ViewMapping& mapping;

    // The mouse gesture in progress: the cells at its press (its undo step), the
    // pattern it edits and the cells it left behind. Its drags apply only while
    // both still hold.
    std::vector<Cell> cellsSnapshot;
    bool gestureLive = false;
    bool buttonHeld = false; // between mouseDown and mouseUp
    int gesturePattern = -1;
    std::vector<Cell> gestureCells;

    bool gestureHolds();
    void endStaleGesture();
    void editCellsAt (const juce::MouseEvent& e, bool isDrag);
    void chooseEditedEdge (int mouseY, const juce::Rectangle<double>& rect);
    void editCells (const std::vector<Cell*>& list, double x, double y, bool isDrag);

    // The column of the step under the mouse, and in the editing modes the step's
    // value range and the edge a click would move.
    struct StepColumn
    {
        juce::Rectangle<int> column;
        bool showsRange;
        juce::Rectangle<int> range;
        int edge;
    };
    std::optional<StepColumn> stepColumn (bool mouseOver) const;
    static juce::RectangleList<int> rangeMarksArea (const StepColumn& step);
    bool showsAttributes() const;
};
