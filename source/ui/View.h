#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "../model/Pattern.h"
#include "Multiselect.h"
#include "PaintTool.h"
#include "ViewPicture.h"

class KOLVEXAudioProcessor;

// The pattern view: draws the shown pattern (the processor's viewPattern) with
// its grid, handles, play cursor and waveforms, and edits it with mouse and
// keys. In the sequencer mode the mouse goes to the step sequencer, in the
// paint mode to the stamp tool.
//
// Pixel mapping: a pattern position (x, y) lies at
// (viewBounds.x + x * viewBounds.w, viewBounds.y + y * viewBounds.h).
// Indices are only used while they lie within the current point and segment
// lists, since the shown pattern can be replaced between two timer ticks.
//
// Each tick repaints only what changed since the last one (see ViewPicture), and
// nothing while the View cannot be seen.
class View : public juce::Component,
             private juce::Timer
{
public:
    explicit View (KOLVEXAudioProcessor& audioProcessor);
    ~View() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    int getHoveredPoint (int x, int y);
    int getHoveredMidpoint (int x, int y);
    bool isSnapping (const juce::MouseEvent& e);
    void insertNewPoint (const juce::MouseEvent& e);
    void showContextMenu (const juce::MouseEvent& e);
    void showPointContextMenu (const juce::MouseEvent& e);
    // Where the pointer reappears after a tension drag that began at x = sx:
    // on the curve, in screen coordinates.
    juce::Point<int> curvePointOnScreen (int sx);

    // The two menus and what their choices do. The handlers returned hold the
    // View through a safe pointer and do nothing once it is gone.
    juce::PopupMenu createContextMenu();
    juce::PopupMenu createPointMenu (int pointIndex);
    std::function<void (int)> contextMenuHandler();
    std::function<void (int)> pointMenuHandler (int pointIndex);
    void handleContextMenuResult (int result);
    // Changes the type of the point at pointIndex, only while that index still
    // holds the point with pointId.
    void handlePointMenuResult (int pointIndex, std::uint64_t pointId, int result);

    // One waveform over the pixel columns (View x), from levels of the frame.
    void drawWave (juce::Graphics& g, const std::vector<double>& levels, juce::Colour colour, juce::Range<int> columns) const;

    juce::Rectangle<int> viewBounds;
    int selectedPoint = -1;
    int selectedMidpoint = -1;
    int hoverPoint = -1;
    int hoverMidpoint = -1;
    int rightClickPoint = -1;
    int lastUIMode = 0;
    KOLVEXAudioProcessor& audioProcessor;
    double origTension = 0.0;
    int origY = 0;
    std::uint64_t patternVersion = 0;
    // The gesture's undo step: the shown pattern's points at mouse-down (or at a
    // double click), recorded at mouse-up when they changed.
    std::optional<Pattern::UndoStep> snapshot;
    Multiselect multiselect;
    juce::Point<int> selectionStart { -1, -1 };
    juce::Point<int> selectionEnd { -1, -1 };
    PaintTool stampTool;

    // One frame of the view's timer at once (resync, then the repaint of what
    // changed), for callers that keep a pace of their own.
    void tick() { timerCallback(); }

private:
    void timerCallback() override;

    // The picture: the frame and scene it was last drawn from, and the repaints
    // that bring it up to date.
    void refreshPicture();
    ViewScene currentScene() const;
    void repaintStale (const juce::RectangleList<int>& stale);
    std::vector<juce::Range<int>> clipColumns (juce::Graphics& g) const;
    void paintLayers (juce::Graphics& g, juce::Range<int> columns);

    Pattern& shownPattern() const;
    int mode() const;
    // Input is ignored while a pattern switch is queued (the View is disabled)
    // and from a wholesale replacement of the shown pattern to the next tick.
    bool ignoringInput() const;
    juce::Point<double> toPixel (double x, double y) const;
    juce::Point<double> snapToGrid (juce::Point<double> position) const;
    void reportViewWidthAsync();
    void resyncWithPattern (bool modeChanged);

    // Gestures in the Normal and PaintEdit modes
    void startPointOrTensionDrag (const juce::MouseEvent& e);
    void dragPoint (const juce::MouseEvent& e);
    void dragTension (const juce::MouseEvent& e);
    void finishGesture (const juce::MouseEvent& e);
    void returnPointerToCurve (const juce::MouseEvent& e);
    void recordUndoPoint();
    void deleteSelection();
    void stepWheelParameter (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    void showMenu (juce::PopupMenu menu, std::function<void (int)> handler);

    // What some layers draw, for the drawing and for the scene alike
    struct StepColumn
    {
        juce::Rectangle<int> column;
        bool showsRange;              // the editing modes: the step's value range and the edge a click moves
        juce::Rectangle<int> range;
        int edge;
    };
    std::optional<StepColumn> sequencerStep() const;   // in Seq mode, while the mouse is over the View
    std::optional<juce::Rectangle<int>> rubberBand() const;
    bool showsStamp() const;

    // Drawing layers, back to front
    void drawBackground (juce::Graphics& g, int uiMode) const;
    static juce::Colour backgroundColour (bool tinted, bool band);
    void drawSequencerStep (juce::Graphics& g) const;
    void drawReference (juce::Graphics& g, juce::Range<int> columns) const;
    void drawGrid (juce::Graphics& g) const;
    void drawDiagonals (juce::Graphics& g, juce::Range<int> columns) const;
    void drawCurve (juce::Graphics& g, Pattern& pattern, juce::Range<int> columns) const;
    void drawHandlesAndPoints (juce::Graphics& g, Pattern& pattern) const;
    void drawRubberBand (juce::Graphics& g) const;
    void drawPlayCursor (juce::Graphics& g) const;
    void drawSequencerOverlay (juce::Graphics& g) const;

    ViewPicture picture;
    bool wholePictureStale = true;   // the next tick on screen repaints everything
    juce::Image canvas;              // where paint() draws before it copies the clip

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (View)
};
