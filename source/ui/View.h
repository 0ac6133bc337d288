#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "../model/Pattern.h"
#include "Multiselect.h"
#include "OnScreen.h"
#include "PaintTool.h"
#include "PointTool.h"
#include "SequencerTool.h"
#include "ViewMapping.h"
#include "ViewPicture.h"

class KOLVEXAudioProcessor;

// The pattern view: draws the shown pattern (the processor's viewPattern) with
// its grid, play cursor and waveforms, and edits it with mouse and keys. Each
// mode hands the mouse to its tool (ViewTool), which also draws over the View's
// layers: the point tool in the Normal and PaintEdit modes, the stamp in the
// Paint mode, the sequencer tool in the Seq mode. The selection, its menu and
// the Delete key, and the undo step of a gesture on the points are the View's.
//
// Pixels and pattern units map through `mapping` (ViewMapping), which the View
// lays out and hands to its tools.
// Indices are only used while they lie within the current point and segment
// lists, since the shown pattern can be replaced between two timer ticks.
//
// Each tick repaints only what changed since the last one (see ViewPicture). The
// timer runs only while the View can be seen, and its first tick after that
// repaints it whole.
class View : public juce::Component, private juce::Timer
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

    bool isSnapping (const juce::MouseEvent& e);
    void showContextMenu (const juce::MouseEvent& e);

    // The background menu and what its choices do. The handler returned holds
    // the View through a safe pointer and does nothing once it is gone.
    juce::PopupMenu createContextMenu();
    std::function<void (int)> contextMenuHandler();
    void handleContextMenuResult (int result);

    // One waveform over the pixel columns (View x), from levels of the frame.
    void drawWave (juce::Graphics& g, const std::vector<double>& levels, juce::Colour colour, juce::Range<int> columns) const;

    ViewMapping mapping; // before the tools, which hold it
    int lastUIMode = 0;
    KOLVEXAudioProcessor& audioProcessor;
    std::uint64_t patternVersion = 0;
    // The gesture's undo step: the shown pattern's points at mouse-down (or at a
    // double click), recorded at mouse-up when they changed.
    std::optional<Pattern::UndoStep> snapshot;
    Multiselect multiselect;
    juce::Point<int> selectionStart { -1, -1 };
    juce::Point<int> selectionEnd { -1, -1 };

    // The tools of the modes
    PointTool pointTool { *this };
    PaintTool stampTool;
    SequencerTool sequencerTool;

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

    // Painting: the whole View straight in, or each area the clip holds through
    // the canvas, one rectangle at a time.
    juce::RectangleList<int> clipAreas (juce::Graphics& g, const juce::RectangleList<int>& askedBefore, bool unscaled) const;
    std::optional<juce::AffineTransform> windowFrame() const;
    static float pixelScale (const juce::AffineTransform& frame);
    static bool isWholePixelShift (const juce::AffineTransform& frame);
    static juce::Rectangle<int> inWindow (juce::Rectangle<int> r, const juce::AffineTransform& frame);
    static juce::Rectangle<int> windowPixelsWithin (juce::Rectangle<float> r);
    static void applyFrame (juce::Graphics& g, const juce::AffineTransform& frame);
    void paintThroughCanvas (juce::Graphics& g, const juce::RectangleList<int>& areas, bool mouseOver,
                             const juce::AffineTransform& frame);
    static std::vector<juce::Rectangle<int>> paintPasses (const juce::RectangleList<int>& areas);
    int lowerLayersTop (juce::Range<int> columns, bool mouseOver) const;
    const juce::Image& staticPicture (const juce::AffineTransform& frame);
    static void copyPixels (const juce::Image& from, juce::Image& to, juce::Rectangle<int> area);
    void paintLayers (juce::Graphics& g, juce::Range<int> columns, bool mouseOver);
    void drawLowerLayers (juce::Graphics& g, juce::Range<int> columns, bool mouseOver);
    void drawStillLayers (juce::Graphics& g, juce::Range<int> columns, bool tinted);
    void drawTexture (juce::Graphics& g, juce::Range<int> columns);
    void drawUpperLayers (juce::Graphics& g, juce::Range<int> columns, bool mouseOver);

    Pattern& shownPattern() const;
    int mode() const;

    // What a mode draws and which tool has the mouse: the one place the View
    // tells the modes apart.
    struct ModeSetup
    {
        ViewTool* tool;
        bool tinted;      // the drawing window tinted blue: a paint pattern is edited
        bool showsWaves;  // the signal before and after the effect
        bool showsCursor; // the play cursor
    };
    const ModeSetup& modeSetup() const;
    ViewTool& tool() const { return *modeSetup().tool; }

    // Input is ignored while a pattern switch is queued (the View is disabled)
    // and from a wholesale replacement of the shown pattern to the next tick.
    bool ignoringInput() const;
    juce::Point<double> snapToGrid (juce::Point<double> position) const;
    void reportViewWidthAsync();
    void resyncWithPattern (bool modeChanged);

    void recordUndoPoint();
    void deleteSelection();
    void stepWheelParameter (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    void showMenu (juce::PopupMenu menu, std::function<void (int)> handler);

    // The rubber band as drawn, for the drawing and for the scene alike
    std::optional<juce::Rectangle<int>> rubberBand() const;

    // Drawing layers, back to front, between those of the tool
    void drawBackground (juce::Graphics& g, bool tinted) const;
    static juce::Colour backgroundColour (bool tinted, bool band);
    void drawReference (juce::Graphics& g, juce::Range<int> columns) const;
    void drawGrid (juce::Graphics& g) const;
    void drawDiagonals (juce::Graphics& g, juce::Range<int> columns) const;
    void drawCurve (juce::Graphics& g, Pattern& pattern, juce::Range<int> columns) const;
    void drawRubberBand (juce::Graphics& g) const;
    void drawPlayCursor (juce::Graphics& g) const;

    // By UIMode: Normal, Paint, PaintEdit, Seq
    const std::array<ModeSetup, 4> modeSetups { { { &pointTool, false, true, true },
                                                  { &stampTool, false, false, true },
                                                  { &pointTool, true, false, false },
                                                  { &sequencerTool, false, true, true } } };

    ViewPicture picture;
    bool wholePictureStale = true;  // the next tick on screen repaints everything
    juce::RectangleList<int> asked; // what this View asked to repaint since the last paint
    juce::Image canvas;             // where paint() draws before it copies the clip, in window pixels
    juce::Image stillPicture;       // the static layers, see staticPicture(), in window pixels
    SceneKey stillKey;              // what stillPicture was drawn for

    OnScreenWatch onScreen; // last: it starts and stops the timer from construction on

    friend class PointTool; // works on the shown pattern through the View's mapping, selection and undo step

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (View)
};
