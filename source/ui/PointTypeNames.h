#pragma once

#include <array>

// The point types by name, in PointType order: in full as the pattern view's
// point menu lists them, and shortened as the editor's narrower point-mode menu
// shows them.
struct PointTypeName
{
    const char* full;
    const char* shortened;
};

inline constexpr std::array<PointTypeName, 8> pointTypeNames { {
    { "Hold", "Hold" },
    { "Curve", "Curve" },
    { "S-Curve", "S-Curve" },
    { "Pulse", "Pulse" },
    { "Wave", "Wave" },
    { "Triangle", "Triangle" },
    { "Stairs", "Stairs" },
    { "Smooth stairs", "Smooth St" },
} };
