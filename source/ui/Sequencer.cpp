#include "Sequencer.h"

#include "../PluginProcessor.h"
#include "GridSnap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// A cell's points keep this far inside its range, so the last point of one
// cell and the first of the next stay apart and a step boundary is a jump.
constexpr double cellInset = 1e-8;
constexpr double randMax = 2147483647.0;

bool sameCell (const Cell& a, const Cell& b)
{
    return a.invertX == b.invertX && a.minX == b.minX && a.maxX == b.maxX && a.maxY == b.maxY && a.minY == b.minY
           && a.shape == b.shape && a.tensionAtk == b.tensionAtk && a.tensionRel == b.tensionRel && a.paintTool == b.paintTool
           && a.skew == b.skew;
}

// Rising segments take the attack tension, the others the negated release one.
void applyCellTensions (std::vector<PPoint>& points, const Cell& cell)
{
    if (cell.tensionAtk == 0.0 && cell.tensionRel == 0.0)
        return;

    for (size_t i = 0; i < points.size(); ++i)
    {
        const bool rises = i + 1 < points.size() && points[i + 1].y > points[i].y;
        points[i].tension = rises ? cell.tensionAtk : -cell.tensionRel;
    }
}

// Moves the inner points towards the cell start (skew > 0) or end (skew < 0).
void applyCellSkew (std::vector<PPoint>& points, double skew)
{
    if (skew == 0.0)
        return;

    for (size_t i = 1; i + 1 < points.size(); ++i)
    {
        auto& x = points[i].x;
        x += (skew < 0.0 ? 1.0 - x : x) * -skew;
    }
}
} // namespace

Sequencer::Sequencer (KOLVEXAudioProcessor& processor) : audioProcessor (processor)
{
    rampShape = { { 0, 0.0, 0.0, 0.0, Curve }, { 0, 1e-10, 1.0, 0.0, Curve }, { 0, 1.0, 0.0, 0.0, Curve } };
    flatShape = { { 0, 0.0, 1.0, 0.0, Curve }, { 0, 1.0, 1.0, 0.0, Curve } };
    startPointShape = { { 0, 0.0, 1.0, 0.0, Curve } };
    endPointShape = { { 0, 1.0, 1.0, 0.0, Curve } };
    triangleShape = { { 0, 0.0, 0.0, 0.0, Curve }, { 0, 0.5, 1.0, 0.0, Curve }, { 0, 1.0, 0.0, 0.0, Curve } };
    defaultShape = { { 0, 0.0, 1.0, 0.0, Curve }, { 0, 1.0, 1.0, 0.0, Curve } };
}

//==============================================================================
// Opening and closing

void Sequencer::open()
{
    std::lock_guard lock (mutex);
    closeLocked (true);

    Pattern& active = *audioProcessor.patterns.pattern;
    active.reclaim(); // so the close on the audio thread finds room for the list it replaces
    setBackup (active.getPoints());
    patternIdx = active.index;
    isOpen = true;
    buildLocked();
}

void Sequencer::close()
{
    std::lock_guard lock (mutex);
    closeLocked (true);
}

bool Sequencer::tryClose()
{
    std::unique_lock lock (mutex, std::try_to_lock);
    return lock.owns_lock() && closeLocked (false);
}

// The pattern the sequencer was opened on gets its own points back, even if it
// no longer plays, so the user's points are never lost. The points go into the
// storage build reserved and the segments were built with them, as this also runs
// on the audio thread.
bool Sequencer::closeLocked (bool mayWait)
{
    if (! isOpen)
        return true;

    Pattern& opened = *audioProcessor.patterns[(size_t) patternIdx.load()];

    if (! opened.restore (backup, backupSegments, mayWait))
        return false;

    isOpen = false;
    patternIdx = -1;
    return true;
}

void Sequencer::setBackup (std::vector<PPoint> ownPoints)
{
    backupSegments = Pattern::segmentsOf (ownPoints);
    backup.swap (ownPoints);
}

bool Sequencer::copyOwnPoints (int index, std::vector<PPoint>& ownPoints)
{
    std::lock_guard lock (mutex);

    if (! isOpen || patternIdx != index)
        return false;

    ownPoints = backup;
    return true;
}

std::vector<PPoint> Sequencer::applyBuild()
{
    std::lock_guard lock (mutex);
    auto own = backup;
    setBackup (builtPattern.getPoints());
    return own;
}

//==============================================================================
// Building the cells into the pattern

void Sequencer::build()
{
    std::lock_guard lock (mutex);
    buildLocked();
}

// The playing pattern is written only while the sequencer is open on it: once
// a switch has closed it, a late edit must not overwrite the new pattern.
void Sequencer::buildLocked()
{
    builtPattern.clear();

    for (const auto& cell : cells)
        addCellPoints (cell);

    builtPattern.sortPoints();

    Pattern& active = *audioProcessor.patterns.pattern;

    if (isOpen && active.index == patternIdx)
    {
        auto built = builtPattern.getPoints();
        built.reserve (std::max (built.size(), backup.size())); // room for the close to copy the own points back
        active.edit ([&built] (std::vector<PPoint>& points) { points.swap (built); }, Pattern::Order::keep);
    }
}

void Sequencer::addCellPoints (const Cell& cell)
{
    const double x0 = cell.minX + cellInset;
    const double x1 = cell.maxX - cellInset;
    const bool empty = cell.shape == (int) CellShape::Empty;
    const double y0 = empty ? 0.0 : cell.minY;
    const double range = empty ? 0.0 : cell.maxY - cell.minY;

    auto points = shapePoints (cell);

    if (range == 0.0 && points.size() >= 2)
        points = { points.front(), points.back() };

    applyCellTensions (points, cell);
    applyCellSkew (points, cell.skew);

    if (cell.invertX)
        Pattern::mirrorInTime (points); // mirrors the segment shapes with their tensions

    for (const auto& p : points)
    {
        double x = x0 + p.x * (x1 - x0);

        if (x < 0.0)
            x += 1.0;
        if (x > 1.0)
            x -= 1.0;

        builtPattern.insertPoint (x, y0 + p.y * range, p.tension, p.type, false);
    }
}

// A paint-pattern cell whose number is out of range (only a stored state can
// hold one) builds like an unknown shape.
std::vector<PPoint> Sequencer::shapePoints (const Cell& cell)
{
    switch (cell.shape)
    {
        case (int) CellShape::RampUp:
        case (int) CellShape::RampDown: return rampShape;
        case (int) CellShape::Triangle: return triangleShape;
        case (int) CellShape::StartPoint: return startPointShape;
        case (int) CellShape::EndPoint: return endPointShape;
        case (int) CellShape::Flat: return flatShape;

        case (int) CellShape::PaintPattern:
            if (juce::isPositiveAndBelow (cell.paintTool, (int) audioProcessor.patterns.paintPatterns.size()))
                return audioProcessor.patterns.paintPatterns[(size_t) cell.paintTool]->getPoints();
            return defaultShape;

        default: return defaultShape;
    }
}

void Sequencer::sortCells()
{
    std::sort (cells.begin(), cells.end(), [] (const Cell& a, const Cell& b) { return a.minX < b.minX; });
}

//==============================================================================
// Undo

void Sequencer::createUndo (std::vector<Cell> snapshot)
{
    if (sameCells (snapshot, cells))
        return;

    history.record (std::move (snapshot));
    postChangeMessage();
    audioProcessor.tellHostStateChanged(); // the state holds the cells
}

void Sequencer::undo()
{
    followStep (history.undo (cells));
}

void Sequencer::redo()
{
    followStep (history.redo (cells));
}

// After an undo or redo that stepped, the pattern is built from the cells it gave.
void Sequencer::followStep (bool stepped)
{
    if (! stepped)
        return;

    build();
    postChangeMessage();
    audioProcessor.tellHostStateChanged();
}

// The editor repaints its undo and redo buttons on the change message.
void Sequencer::postChangeMessage()
{
    audioProcessor.postToMessageThread ([&processor = audioProcessor] { processor.sendChangeMessage(); });
}

//==============================================================================
// Whole-sequence edits

void Sequencer::clear (SeqEditMode mode)
{
    const auto snapshot = cells;
    clearValues (mode);
    createUndo (snapshot);
    build();
}

// Random All starts from cleared lower and upper values and records one undo
// step for the whole, not one per clear.
void Sequencer::randomizeAll (double min, double max)
{
    const auto snapshot = cells;
    clearValues (SeqEditMode::EditMax);
    clearValues (SeqEditMode::EditMin);

    for (auto mode :
         { SeqEditMode::EditMax, SeqEditMode::EditMin, SeqEditMode::TensionAtk, SeqEditMode::TensionRel, SeqEditMode::FlipX })
        randomize (mode, min, max);

    createUndo (snapshot);
}

void Sequencer::clearValues (SeqEditMode mode)
{
    for (auto& cell : cells)
    {
        switch (mode)
        {
            case SeqEditMode::EditMin: cell.minY = 0.0; break;
            case SeqEditMode::EditMax: cell.maxY = 0.0; break;
            case SeqEditMode::Tension: cell.tensionAtk = cell.tensionRel = 0.0; break;
            case SeqEditMode::TensionAtk: (cell.invertX ? cell.tensionRel : cell.tensionAtk) = 0.0; break;
            case SeqEditMode::TensionRel: (cell.invertX ? cell.tensionAtk : cell.tensionRel) = 0.0; break;
            case SeqEditMode::FlipX: cell.invertX = cell.shape == (int) CellShape::RampUp; break;
            case SeqEditMode::EditAuto:
            case SeqEditMode::Skew: break;
        }
    }
}

void Sequencer::randomize (SeqEditMode mode, double min, double max)
{
    const bool snap = audioProcessor.getParam (ParamId::snap) == 1.0f;
    const int grid = audioProcessor.getCurrentGrid();

    for (auto& cell : cells)
    {
        double lo = min;
        double hi = max;

        if (mode == SeqEditMode::EditMin)
        {
            lo = std::max (1.0 - cell.maxY, min);
            hi = std::max (max, lo + (1.0 - lo) * (max - min));
        }
        else if (mode == SeqEditMode::EditMax)
        {
            hi = std::min (1.0 - cell.minY, max);
            lo = std::min (min, hi - hi * (max - min));
        }

        const double r = std::rand() / randMax;
        double o = lo + (hi - lo) * r;

        if (snap)
            o = GridSnap::snapValue (o, grid);

        const double t = -(2.0 * o - 1.0);

        switch (mode)
        {
            case SeqEditMode::EditMin: cell.minY = std::min (cell.maxY, o); break;
            case SeqEditMode::EditMax: cell.maxY = std::max (cell.minY, o); break;
            case SeqEditMode::Tension: cell.tensionAtk = cell.tensionRel = t; break;
            case SeqEditMode::TensionAtk: (cell.invertX ? cell.tensionRel : cell.tensionAtk) = t; break;
            case SeqEditMode::TensionRel: (cell.invertX ? cell.tensionAtk : cell.tensionRel) = t; break;
            case SeqEditMode::FlipX: cell.invertX = r <= lo + (hi - lo) / 2.0; break;
            case SeqEditMode::EditAuto:
            case SeqEditMode::Skew: break;
        }
    }

    build();
}

void Sequencer::doublePattern()
{
    const auto snapshot = cells;
    const size_t count = cells.size();

    for (size_t i = 0; i < count; ++i)
    {
        Cell copy = cells[i];
        copy.minX += 1.0;
        copy.maxX += 1.0;
        cells.push_back (copy);
    }

    for (auto& cell : cells)
    {
        cell.minX /= 2.0;
        cell.maxX /= 2.0;
    }

    createUndo (snapshot);
    build();
}

void Sequencer::rotate (double shift)
{
    const auto before = cells;

    for (auto& cell : cells)
    {
        cell.minX += shift;
        cell.maxX += shift;
        const double wrap = (shift > 0.0 && cell.minX >= 1.0) ? -1.0 : (shift < 0.0 && cell.maxX <= 0.0) ? 1.0 : 0.0;
        cell.minX += wrap;
        cell.maxX += wrap;
    }

    sortCells();
    createUndo (before);
    build();
}

//==============================================================================
// The mouse's edits of a step

bool Sequencer::paintStep (double start, double end, double minY, double maxY, int paintTool)
{
    const auto shape = selectedShape;
    const bool erasing = shape == CellShape::Empty;
    clearSegment (start, end, erasing);

    if (erasing)
    {
        build();
        return false;
    }

    const bool kept = ! getCellsInRange (start, end, false).empty();

    if (! kept) // nothing covers the step any more
    {
        Cell cell;
        cell.shape = cell.shape2 = (int) shape;
        cell.paintTool = paintTool;
        cell.minX = start;
        cell.maxX = end;
        cell.minY = minY;
        cell.maxY = maxY;

        const auto at = std::find_if (cells.begin(), cells.end(), [start] (const Cell& c) { return ! (c.minX < start); });
        cells.insert (at, cell);
    }

    auto& first = *getCellsInRange (start, end, false).front();

    if (shape == CellShape::PaintPattern)
        first.paintTool = paintTool;
    else
        first.invertX = shape == CellShape::RampUp;

    first.shape = first.shape2 = (int) shape;
    return true;
}

void Sequencer::editCells (const std::vector<Cell*>& list, SeqEditMode mode, double y, bool invertX)
{
    const double v = 2.0 * y - 1.0;

    for (auto* cell : list)
    {
        switch (mode)
        {
            case SeqEditMode::EditMax:
                cell->maxY = y;
                cell->minY = std::min (cell->minY, y);
                break;

            case SeqEditMode::EditMin:
                cell->minY = y;
                cell->maxY = std::max (cell->maxY, y);
                break;

            case SeqEditMode::Tension: cell->tensionAtk = cell->tensionRel = v; break;
            case SeqEditMode::TensionAtk: (cell->invertX ? cell->tensionRel : cell->tensionAtk) = v; break;
            case SeqEditMode::TensionRel: (cell->invertX ? cell->tensionAtk : cell->tensionRel) = v; break;
            case SeqEditMode::FlipX: cell->invertX = invertX; break;
            case SeqEditMode::Skew: cell->skew = v; break;
            case SeqEditMode::EditAuto: break;
        }
    }
}

// In the painting modes the step is erased once, after the loop: erasing moves
// the cells the list points at.
void Sequencer::resetStep (double start, double end)
{
    const bool painting = editMode == SeqEditMode::EditMin || editMode == SeqEditMode::EditMax;
    bool erase = false;

    for (auto* cell : getCellsInRange (start, end, ! painting))
    {
        if (cell->shape == (int) CellShape::Empty)
            continue;

        switch (editMode)
        {
            case SeqEditMode::EditAuto:
            case SeqEditMode::EditMin:
            case SeqEditMode::EditMax: erase = true; break;
            case SeqEditMode::Tension: cell->tensionAtk = cell->tensionRel = 0.0; break;
            case SeqEditMode::TensionAtk: cell->tensionAtk = 0.0; break;
            case SeqEditMode::TensionRel: cell->tensionRel = 0.0; break;
            case SeqEditMode::FlipX: cell->invertX = false; break;
            case SeqEditMode::Skew: cell->skew = 0.0; break;
        }
    }

    if (erase)
        clearSegment (start, end, true);

    build();
}

//==============================================================================
// Geometry

Sequencer::StepSpan Sequencer::stepSpan (int step)
{
    const double start = (double) step / audioProcessor.getCurrentGrid();
    return { start, std::min (1.0, start + 1.0 / stepSize()) };
}

int Sequencer::stepSize()
{
    return GridSnap::sizeAt (audioProcessor.getParam (ParamId::seqstep));
}

juce::Range<double> Sequencer::builtLevels (double start, double end)
{
    double lo = 0.0;
    double hi = 1.0;
    bool found = false;

    for (const auto& p : builtPattern.getPoints())
    {
        if (p.x < start || p.x > end)
            continue;

        lo = found ? std::min (lo, p.y) : p.y;
        hi = found ? std::max (hi, p.y) : p.y;
        found = true;
    }

    return { lo, hi };
}

//==============================================================================
// Cells in a step

namespace
{
// Range tests of a cell against a step, with a tolerance for the rounding of
// step boundaries.
constexpr double eps = 1e-10;

bool liesInside (const Cell& c, double start, double end)
{
    return c.minX + eps >= start && c.maxX - eps <= end;
}
bool touches (const Cell& c, double start, double end)
{
    return c.maxX - eps >= start && c.minX + eps <= end;
}
bool crosses (const Cell& c, double start, double end)
{
    return c.maxX > start + eps && c.minX < end - eps;
}
bool liesStrictlyInside (const Cell& c, double start, double end)
{
    return c.minX + eps > start && c.maxX - eps < end;
}
bool equals (const Cell& c, double start, double end)
{
    return std::abs (c.minX - start) < eps && std::abs (c.maxX - end) < eps;
}

} // namespace

bool Sequencer::sameCells (const std::vector<Cell>& a, const std::vector<Cell>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), sameCell);
}

std::vector<Cell*> Sequencer::getCellsInRange (double start, double end, bool overlap)
{
    std::vector<Cell*> found;

    for (auto& cell : cells)
        if (overlap ? touches (cell, start, end) : liesInside (cell, start, end))
            found.push_back (&cell);

    return found;
}

// Cells reaching over a step edge are cut back to the side their middle lies on;
// the rest of what covers the step goes.
void Sequencer::clearSegment (double start, double end, bool removeAll)
{
    const double middle = (start + end) / 2.0;

    for (auto& cell : cells)
    {
        const bool trim = crosses (cell, start, end) && ! equals (cell, start, end) && ! liesStrictlyInside (cell, start, end)
                          && cell.minX >= 0.0 && cell.maxX <= 1.0;

        if (! trim)
            continue;

        if (middle > (cell.minX + cell.maxX) / 2.0)
            cell.maxX = start;
        else
            cell.minX = end;
    }

    const auto goes = [&] (const Cell& cell)
    {
        if (! removeAll && equals (cell, start, end))
            return false;

        return crosses (cell, start, end) || liesStrictlyInside (cell, start, end);
    };

    cells.erase (std::remove_if (cells.begin(), cells.end(), goes), cells.end());
}
