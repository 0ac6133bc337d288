#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "MouseEvents.h"
#include "PluginProcessor.h"
#include "UiTestSupport.h"
#include "ViewMapping.h"

// The drawing window of a ToolSurface, laid out as the view lays out its own.
inline const ViewMapping& toolSurfaceMapping()
{
    static const ViewMapping mapping ({ 15, 25, 430 - 30, 240 - 40 });
    return mapping;
}

// A stand-in for the pattern view's mouse routing: a component of the view's size
// whose handlers pass every event to one editing tool, with the view's own steps
// around a gesture (the mouse-down snapshot, the undo point at mouse-up, the cursor
// and unbounded movement restored).
template <typename Tool>
struct ToolSurface : juce::Component
{
    ToolSurface (KOLVEXAudioProcessor& p, Tool& t) : processor (p), tool (t)
    {
        setSize (430, 240); // toolSurfaceMapping() is its tool's
    }

    void mouseMove (const juce::MouseEvent& e) override { tool.mouseMove (e); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        snapshot.emplace (*processor.patterns.viewPattern.load());
        tool.mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override { tool.mouseDrag (e); }

    void mouseUp (const juce::MouseEvent& e) override
    {
        setMouseCursor (juce::MouseCursor());
        e.source.enableUnboundedMouseMovement (false);
        tool.mouseUp (e);

        if (snapshot && &snapshot->pattern() == processor.patterns.viewPattern.load())
            processor.createUndoPointFromSnapshot (*snapshot);

        snapshot.reset();
    }

    KOLVEXAudioProcessor& processor;
    Tool& tool;
    std::optional<Pattern::UndoStep> snapshot; // the gesture's, as the View keeps it
};

// A processor, one tool on a surface with the drawing window (15, 25, 400, 200), so
// pattern (x, y) lies at pixel (15 + 400x, 25 + 200y), and snapping off.
template <typename Tool>
struct ToolFixture : ::testing::Test
{
    KOLVEXAudioProcessor processor;
    Tool tool { processor, toolSurfaceMapping() };
    ToolSurface<Tool> surface { processor, tool };
    Mouse mouse { surface };
    Pattern& shown = *processor.patterns.viewPattern.load();

    ToolFixture() { setRawParameter (processor, ParamId::snap, 0.0f); }
};

// One gesture as the view receives it: hover at from, press, one drag to to, release there.
inline void hoverPressDragRelease (Mouse& mouse, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods)
{
    mouse.move (from.x, from.y);
    mouse.down (from.x, from.y, mods);
    mouse.drag (to.x, to.y);
    mouse.up (to.x, to.y);
}

// Points as (x, y) pairs, to compare lists as tables.
inline std::vector<std::pair<double, double>> positionsOf (const std::vector<PPoint>& points)
{
    std::vector<std::pair<double, double>> xy;

    for (const auto& p : points)
        xy.emplace_back (p.x, p.y);

    return xy;
}

// Replaces a pattern's points by Curve points at the given positions.
inline void loadPositions (Pattern& pattern, const std::vector<std::pair<double, double>>& xy)
{
    pattern.clear();

    for (auto [x, y] : xy)
        pattern.insertPoint (x, y, 0.0, Curve, true);

    PatternEditing::rebuild (pattern);
}

inline void expectPositions (const std::vector<PPoint>& points, const std::vector<std::pair<double, double>>& expected,
                             double tolerance = 1e-9)
{
    const auto actual = positionsOf (points);
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR (actual[i].first, expected[i].first, tolerance) << "point " << i;
        EXPECT_NEAR (actual[i].second, expected[i].second, tolerance) << "point " << i;
    }
}
