#pragma once

#include "ui/Sequencer.h"

// Sequencer cells for tests, built up field by field.
inline Cell makeCell (CellShape shape, double minX, double maxX, double minY, double maxY)
{
    Cell cell;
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
