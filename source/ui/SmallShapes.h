#pragma once

#include <juce_graphics/juce_graphics.h>

// Small shapes of the pattern view: its points, handles and cursor ring.
namespace SmallShapes
{
// The square a circle of the radius around a pixel position is drawn in.
inline juce::Rectangle<float> circle (juce::Point<double> centre, float radius)
{
    return { (float) centre.x - radius, (float) centre.y - radius, 2.0f * radius, 2.0f * radius };
}

// Draws a small shape inside `bounds` with the clip held to them: the renderer
// builds every shape over the whole height of the clip, which for the many
// points and handles costs more than drawing them. One outside the clip is
// left out.
template <typename Draw>
void draw (juce::Graphics& g, juce::Rectangle<float> bounds, Draw&& drawShape)
{
    const auto area = bounds.getSmallestIntegerContainer().expanded (2);

    if (! g.clipRegionIntersects (area))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    drawShape (bounds);
}
}
