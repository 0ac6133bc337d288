#include "SequencerTool.h"

#include "GridSnap.h"
#include "PluginProcessor.h"
#include "SequencerWidget.h"
#include "globals.h"

#include <algorithm>
#include <cmath>

namespace
{
// A press this close under a step's top edge, and nearer to it than to the
// bottom one, moves the top edge: the lower value.
constexpr int nearTopEdge = 50;

int roundHalfEven (double v)
{
    return (int) std::nearbyint (v);
}

bool isPointShape (CellShape shape)
{
    return shape == CellShape::StartPoint || shape == CellShape::EndPoint || shape == CellShape::Flat;
}

bool isAttributeMode (SeqEditMode mode)
{
    return mode == SeqEditMode::Tension || mode == SeqEditMode::TensionAtk || mode == SeqEditMode::TensionRel
           || mode == SeqEditMode::FlipX || mode == SeqEditMode::Skew;
}
} // namespace

SequencerTool::SequencerTool (KOLVEXAudioProcessor& p, const ViewMapping& m)
    : audioProcessor (p),
      sequencer (*p.sequencer),
      mapping (m)
{
}

//==============================================================================
// Geometry

juce::Rectangle<double> SequencerTool::getSegBounds (int step) const
{
    const auto span = sequencer.stepSpan (step);
    return mapping.stepRect (span.start, sequencer.stepSize(), sequencer.builtLevels (span.start, span.end));
}

//==============================================================================
// Mouse

bool SequencerTool::wheelStepsStepSize (const juce::ModifierKeys& mods) const
{
    return mods.isShiftDown() || mods.isAltDown();
}

void SequencerTool::mouseMove (const juce::MouseEvent& e)
{
    mousePos = e.getPosition();
}

void SequencerTool::mouseDown (const juce::MouseEvent& e)
{
    buttonHeld = true;
    cellsSnapshot = sequencer.cells;
    onMouseSegment (e, false);
}

void SequencerTool::mouseDrag (const juce::MouseEvent& e)
{
    mousePos = e.getPosition();

    if (buttonHeld)
    {
        onMouseSegment (e, true);
        return;
    }

    // a double click, after its second mouse-up
    cellsSnapshot = sequencer.cells;
    onMouseSegment (e, true);
    sequencer.createUndo (cellsSnapshot);
}

void SequencerTool::mouseDoubleClick (const juce::MouseEvent& e)
{
    mouseDrag (e);
}

void SequencerTool::mouseUp (const juce::MouseEvent&)
{
    buttonHeld = false;

    if (sequencer.editMode == SeqEditMode::EditMin)
        sequencer.editMode = SeqEditMode::EditMax;

    if (gestureLive && ! gestureHolds())
        endStaleGesture();

    if (gestureLive)
        sequencer.createUndo (cellsSnapshot);
}

// A gesture goes on editing only the pattern it began on, while the sequencer
// is open on it and nobody else (an undo, a state load, the tool bar) has
// replaced the cells it left.
bool SequencerTool::gestureHolds()
{
    return sequencer.isOpen && sequencer.patternIdx == gesturePattern && audioProcessor.patterns.pattern->index == gesturePattern
           && Sequencer::sameCells (sequencer.cells, gestureCells);
}

// Edits made before the sequencer closed are still the cells and stay one undo
// step; cells replaced by someone else are not recorded against the old ones.
void SequencerTool::endStaleGesture()
{
    if (Sequencer::sameCells (sequencer.cells, gestureCells))
        sequencer.createUndo (cellsSnapshot);

    cellsSnapshot = sequencer.cells;
    gestureLive = false;
}

void SequencerTool::onMouseSegment (const juce::MouseEvent& e, bool isDrag)
{
    if (! isDrag)
    {
        gesturePattern = sequencer.patternIdx;
        gestureCells = sequencer.cells;
        gestureLive = sequencer.isOpen && audioProcessor.patterns.pattern->index == gesturePattern;
    }

    if (! gestureLive)
        return;

    if (! gestureHolds())
    {
        endStaleGesture();
        return;
    }

    if (mapping.isEmpty())
        return;

    editCellsAt (e, isDrag);
    gestureCells = sequencer.cells;
}

void SequencerTool::editCellsAt (const juce::MouseEvent& e, bool isDrag)
{
    const auto mouse = e.getPosition();
    const double x = juce::jlimit (0.0, 0.99999999, mapping.xToPattern (mouse.x));
    double y = juce::jlimit (0.0, 1.0, mapping.yToPattern (mouse.y));

    const int grid = audioProcessor.getCurrentGrid();
    const int step = mapping.stepAt (mouse.x, grid);
    const auto [start, end] = sequencer.stepSpan (step);

    if (GridSnap::isSnapping (audioProcessor, e.mods))
        y = GridSnap::snapValue (y, grid);

    const auto editMode = sequencer.editMode;
    const bool painting = editMode == SeqEditMode::EditMin || editMode == SeqEditMode::EditMax;
    auto list = sequencer.getCellsInRange (start, end, ! painting);
    const auto rect = getSegBounds (step);

    if (! isDrag)
        chooseEditedEdge (mouse.y, rect);

    if (e.mods.isRightButtonDown())
    {
        sequencer.resetStep (start, end);
        return;
    }

    if (painting)
    {
        // the new cell spans the levels the step's curve has now
        const double minY = mapping.yToPattern (rect.getY());
        const double maxY = mapping.yToPattern (rect.getBottom());

        if (! sequencer.paintStep (start, end, minY, maxY, audioProcessor.options.paintTool))
            return;

        list = sequencer.getCellsInRange (start, end, false);
    }
    else if (list.empty())
    {
        return;
    }

    editCells (list, x, y, isDrag);
    sequencer.build();
}

// On a mouse-down, painting switches to the lower value when the press lies
// above the step's curve or close under its top; EditAuto picks the nearer edge.
void SequencerTool::chooseEditedEdge (int mouseY, const juce::Rectangle<double>& rect)
{
    const double toTop = std::abs (mouseY - rect.getY());
    const double toBottom = std::abs (mouseY - rect.getBottom());
    auto& editMode = sequencer.editMode;

    if (editMode == SeqEditMode::EditMax && ! isPointShape (sequencer.selectedShape))
    {
        if (rect.getY() > mouseY || (toTop < nearTopEdge && toTop < toBottom))
            editMode = SeqEditMode::EditMin;
    }
    else if (editMode == SeqEditMode::EditAuto)
    {
        autoEditMax = toBottom < toTop || isPointShape (sequencer.selectedShape);
    }
}

// What the gesture edits: on a FlipX press, the mirror flag its drag gives every
// cell (the opposite of the cell under the mouse); in EditAuto the edge nearer
// the press.
void SequencerTool::editCells (const std::vector<Cell*>& list, double x, double y, bool isDrag)
{
    const auto& cells = sequencer.cells;
    auto mode = sequencer.editMode;

    if (mode == SeqEditMode::FlipX && ! isDrag)
    {
        const auto under = std::find_if (cells.begin(), cells.end(), [x] (const Cell& c) { return c.minX <= x && x <= c.maxX; });
        dragInvertX = ! (under != cells.end() ? under->invertX : list.front()->invertX);
    }

    if (mode == SeqEditMode::EditAuto)
        mode = autoEditMax ? SeqEditMode::EditMax : SeqEditMode::EditMin;

    sequencer.editCells (list, mode, y, dragInvertX);
}

//==============================================================================
// Drawing

std::optional<SequencerTool::StepColumn> SequencerTool::stepColumn (bool mouseOver) const
{
    if (! mouseOver || mapping.bounds().getWidth() <= 0)
        return std::nullopt;

    const int n = audioProcessor.getCurrentGrid();
    const int step = mapping.stepAt (mousePos.x, n);
    StepColumn result { mapping.stepColumn (step, n, sequencer.stepSize()), false, {}, 0 };
    const auto editMode = sequencer.editMode;

    if (editMode != SeqEditMode::EditAuto && editMode != SeqEditMode::EditMin && editMode != SeqEditMode::EditMax)
        return result;

    const auto bounds = getSegBounds (step);
    const int bx = roundHalfEven (bounds.getX());
    const int by = roundHalfEven (bounds.getY());
    const int bw = roundHalfEven (bounds.getWidth());
    const int bh = roundHalfEven (bounds.getHeight());

    const int mouseY = mousePos.y;
    const int d1 = mouseY - by;
    const int d2 = std::abs (mouseY - (by + bh));
    result.showsRange = true;
    result.range = { bx, by, bw, bh };
    result.edge = mouseY < by || (d1 < d2 && d1 < nearTopEdge) ? by : by + bh;
    return result;
}

void SequencerTool::drawUnderWaves (juce::Graphics& g, bool mouseOver) const
{
    const auto step = stepColumn (mouseOver);

    if (! step)
        return;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (step->column);

    if (! step->showsRange)
        return;

    const auto& r = step->range;
    g.setColour (globals::COLOR_MIDI);
    g.drawLine ((float) r.getX(), r.getY() + 0.5f, (float) r.getRight(), r.getY() + 0.5f);
    g.drawLine ((float) r.getX(), r.getBottom() + 0.5f, (float) r.getRight(), r.getBottom() + 0.5f);
    g.fillRect (juce::Rectangle<float> ((float) r.getX(), (float) (step->edge - 1), (float) r.getWidth(), 3.0f));
}

// The cells' tensions, skews or mirror flags, in the attribute tools.
void SequencerTool::drawOnTop (juce::Graphics& g) const
{
    const auto editMode = sequencer.editMode;

    if (! isAttributeMode (editMode))
        return;

    const auto vb = mapping.bounds().toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    g.fillRect (vb);

    const auto cellRect = [this] (const Cell& c, float top, float height) { return mapping.strip (c.minX, c.maxX, top, height); };

    // the tool's colour, faint
    g.setColour (SequencerWidget::getEditModeColour (editMode).withAlpha ((juce::uint8) 0x33));

    if (editMode == SeqEditMode::FlipX)
    {
        for (const auto& c : sequencer.cells)
            if (c.invertX)
                g.fillRect (cellRect (c, vb.getY(), vb.getHeight()));

        return;
    }

    const auto valueOf = [editMode] (const Cell& c)
    {
        if (editMode == SeqEditMode::Tension)
            return -(std::abs (c.tensionAtk) > std::abs (c.tensionRel) ? c.tensionAtk : c.tensionRel);

        if (editMode == SeqEditMode::TensionAtk)
            return -(c.invertX ? c.tensionRel : c.tensionAtk);

        if (editMode == SeqEditMode::TensionRel)
            return -(c.invertX ? c.tensionAtk : c.tensionRel);

        return -c.skew;
    };

    const float middle = vb.getY() + vb.getHeight() / 2.0f;

    for (const auto& c : sequencer.cells)
    {
        const double v = valueOf (c);
        const float height = (float) std::abs (v) * vb.getHeight() / 2.0f;

        if (v > 0.0)
            g.fillRect (cellRect (c, middle - height, height));
        else if (v < 0.0)
            g.fillRect (cellRect (c, middle, height));
        else
            g.fillRect (cellRect (c, middle - 1.0f, 2.0f));
    }
}

// The step column under the mouse is a mark, as is each cell's bar in the
// attribute tools: a move repaints the column left and the one entered, a stroke
// the cells it changes. The cells' built points are the curve's.
void SequencerTool::addToScene (ViewScene& scene, bool mouseOver) const
{
    const auto editMode = sequencer.editMode;
    scene << mapping.bounds() << editMode;

    // the column, and apart from it the step's range lines and edge bar, which a
    // stroke moves without moving the column
    const auto step = stepColumn (mouseOver);
    auto& column = scene.mark (step ? juce::RectangleList<int> (step->column.expanded (1)) : juce::RectangleList<int>());
    column << step.has_value();

    if (step)
        column << step->column;

    auto& range = scene.mark (step ? rangeMarksArea (*step) : juce::RectangleList<int>());
    range << (step && step->showsRange);

    if (step && step->showsRange)
        range << step->range << step->edge;

    if (! isAttributeMode (editMode))
        return;

    const auto vb = mapping.bounds().toFloat();

    for (const auto& c : sequencer.cells)
    {
        const auto strip = mapping.strip (c.minX, c.maxX, vb.getY(), vb.getHeight());
        scene.mark (juce::RectangleList<int> (strip.getSmallestIntegerContainer().expanded (1)))
            << c.minX << c.maxX << c.invertX << c.tensionAtk << c.tensionRel << c.skew;
    }
}

// In the editing tools, the rows of the step's range lines (1 px each, at its
// top and bottom) and of the bar on the edge a click would move (3 px).
juce::RectangleList<int> SequencerTool::rangeMarksArea (const StepColumn& step)
{
    juce::RectangleList<int> area;

    if (! step.showsRange)
        return area;

    const auto& r = step.range;

    for (const int y : { r.getY(), r.getBottom() })
        area.add (juce::Rectangle<int> (r.getX(), y, r.getWidth(), 1).expanded (1));

    area.add (juce::Rectangle<int> (r.getX(), step.edge - 1, r.getWidth(), 3).expanded (1));
    return area;
}

juce::Rectangle<int> SequencerTool::underWavesArea (bool mouseOver) const
{
    const auto step = stepColumn (mouseOver);

    if (! step)
        return {};

    return rangeMarksArea (*step).getBounds().getUnion (step->column).expanded (1);
}
