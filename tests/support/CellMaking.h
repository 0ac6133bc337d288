/*
 * Builds sequencer Cell values for tests from a shape and its bounds. Chainable helpers each take
 * a copy, set one or two fields and return it, so calls nest, e.g. withSkew (mirrored (makeCell
 * (...)), 0.2). describeCells and sameCells print and compare the same set of fields.
 */
#pragma once

#include "ui/Sequencer.h"

#include <cmath>
#include <string>
#include <vector>

// Sequencer cells for tests, built up field by field.
inline Cell makeCell (CellShape shape, double minX, double maxX, double minY, double maxY)
{
    Cell cell;
    // Both shape fields get the same shape.
    cell.shape = cell.shape2 = (int) shape;
    cell.minX = minX;
    cell.maxX = maxX;
    cell.minY = minY;
    cell.maxY = maxY;
    return cell;
}

inline Cell withTensions (Cell cell, double atk, double rel)
{
    cell.tensionAtk = atk;
    cell.tensionRel = rel;
    return cell;
}

inline Cell withSkew (Cell cell, double skew)
{
    cell.skew = skew;
    return cell;
}

inline Cell mirrored (Cell cell, bool invert = true)
{
    cell.invertX = invert;
    return cell;
}

inline Cell withPaintTool (Cell cell, int paintTool)
{
    cell.paintTool = paintTool;
    return cell;
}

// Cell lists equal up to rounding, and a readable form for failure messages.
inline std::string describeCells (const std::vector<Cell>& cells)
{
    std::string s;

    // Each cell becomes one bracketed group, with bounds to six decimals and tensions and skew to
    // three, so two cells can print alike yet fail sameCells.
    for (const auto& c : cells)
        s += juce::String::formatted ("[shape %d/%d tool %d inv %d x %.6f..%.6f y %.6f..%.6f ten %.3f/%.3f skew %.3f] ", c.shape,
                                      c.shape2, c.paintTool, (int) c.invertX, c.minX, c.maxX, c.minY, c.maxY, c.tensionAtk,
                                      c.tensionRel, c.skew)
                 .toStdString();
    return s;
}

inline bool sameCells (const std::vector<Cell>& a, const std::vector<Cell>& b)
{
    // Doubles match within 1e-9, so values that differ only by rounding still compare equal. Ints
    // and flags must match exactly.
    const auto near = [] (double p, double q) { return std::abs (p - q) < 1e-9; };

    // The four-iterator std::equal returns false when the lists differ in length instead of
    // reading past the end of b.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [&] (const Cell& p, const Cell& q)
                       {
                           return p.shape == q.shape && p.shape2 == q.shape2 && p.paintTool == q.paintTool
                                  && p.invertX == q.invertX && near (p.minX, q.minX) && near (p.maxX, q.maxX)
                                  && near (p.minY, q.minY) && near (p.maxY, q.maxY) && near (p.tensionAtk, q.tensionAtk)
                                  && near (p.tensionRel, q.tensionRel) && near (p.skew, q.skew);
                       });
}
