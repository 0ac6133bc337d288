#pragma once

#include <juce_graphics/juce_graphics.h>

// The pattern view's drawing window and the one mapping between its pixels and
// pattern units: a pattern position (x, y), both in 0..1, lies at
// (window.x + x * window.w, window.y + y * window.h), y growing downwards as
// drawn. The View owns it and sets the window when it is laid out; its tools
// hold it by reference, so every one of them maps through the same window.
class ViewMapping
{
public:
    ViewMapping() = default;
    explicit ViewMapping (juce::Rectangle<int> drawingWindow) : window (drawingWindow) {}

    void setBounds (juce::Rectangle<int> drawingWindow) noexcept { window = drawingWindow; }
    const juce::Rectangle<int>& bounds() const noexcept { return window; }
    bool isEmpty() const noexcept { return window.isEmpty(); }

    // Pattern units to View pixels.
    double xToPixel (double x) const noexcept { return window.getX() + x * window.getWidth(); }
    double yToPixel (double y) const noexcept { return window.getY() + y * window.getHeight(); }
    juce::Point<double> toPixel (double x, double y) const noexcept { return { xToPixel (x), yToPixel (y) }; }

    // View pixels to pattern units, not clamped to the window.
    double xToPattern (double px) const noexcept { return (px - window.getX()) / window.getWidth(); }
    double yToPattern (double py) const noexcept { return (py - window.getY()) / window.getHeight(); }

    // The window's columns between two pattern x, over the rows from `top`, in
    // the float pixels cells are drawn with.
    juce::Rectangle<float> strip (double x0, double x1, float top, float height) const noexcept
    {
        const auto w = window.toFloat();
        return { w.getX() + (float) x0 * w.getWidth(), top, (float) (x1 - x0) * w.getWidth(), height };
    }

    // The step of a grid of `grid` steps under a View x; the last one right of the window.
    int stepAt (double px, int grid) const noexcept
    {
        return (int) std::floor (juce::jlimit (0.0, 0.99999999, xToPattern (px)) * grid);
    }

    // The whole-pixel column of step `step` of a grid of `grid` steps, a
    // `stepsAcross`th of the window wide, cut at the window's right edge.
    juce::Rectangle<int> stepColumn (int step, int grid, int stepsAcross) const noexcept
    {
        int x0 = window.getX() + (int) std::round (step * window.getWidth() / (double) grid);
        int width = window.getWidth() / stepsAcross;

        if (x0 + width > window.getRight())
        {
            width = std::max (0, window.getRight() - x0);
            x0 = std::min (x0, window.getRight());
        }

        return { x0, window.getY(), width, window.getHeight() };
    }

    // The rectangle of a step that starts at pattern x `start`, a `stepsAcross`th
    // of the window wide (cut at its right edge), over the levels `levels`.
    juce::Rectangle<double> stepRect (double start, int stepsAcross, juce::Range<double> levels) const noexcept
    {
        const double left = xToPixel (start);
        const double right = std::min ((double) window.getRight(), left + window.getWidth() / stepsAcross);
        const double x = std::min (left, right);
        return { x, yToPixel (levels.getStart()), right - x, levels.getLength() * window.getHeight() };
    }

private:
    juce::Rectangle<int> window;
};
