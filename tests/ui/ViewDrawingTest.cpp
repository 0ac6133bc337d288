#include "ViewRig.h"

#include <cmath>

namespace
{
using P = ViewRig::P;

// How opaque a white line drawn over `under` was, from the pixel it gave.
int whiteAlphaOver (juce::Colour under, juce::Colour pixel)
{
    return juce::roundToInt ((pixel.getRed() - under.getRed()) * 255.0 / (255.0 - under.getRed()));
}

bool isGreen (juce::Colour c)
{
    return c.getGreen() > c.getRed() + 40;
}

// White pixels of a drawn text, to compare a label with a reference drawing.
std::vector<bool> whiteMask (const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<bool> mask;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            mask.push_back (std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > 235);
        }

    return mask;
}

std::vector<bool> referenceLabel (const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 30, 20, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, 30.0f, 20.0f), juce::Justification::centred, true);
    return whiteMask (image, image.getBounds());
}

int differences (const std::vector<bool>& a, const std::vector<bool>& b)
{
    int n = 0;

    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;

    return n;
}

bool sameArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

// Grid lines are brighter on coarser subdivisions. Each vertical line is
// probed against the pixel beside it, on a row clear of the other lines.
TEST (ViewDrawing, GridLineWeightsForGrid16And12)
{
    struct Case
    {
        int gridIndex;
        int half;                // background diagonals above and below the main one
        std::vector<int> alphas; // alpha byte of line i = 0 ... N
    };

    const Case cases[] {
        { 2, 8, { 64, 5, 20, 5, 34, 5, 20, 5, 49, 5, 20, 5, 34, 5, 20, 5, 64 } },
        { 6, 6, { 64, 5, 25, 5, 44, 5, 25, 5, 44, 5, 25, 5, 64 } },
    };

    for (const auto& c : cases)
    {
        ViewRig rig;
        setRawParameter (rig.processor, ParamId::grid, (float) c.gridIndex);
        rig.setPoints ({ { 0.0, 0.0, Hold }, { 1.0, 0.0, Hold } });
        const int n = rig.processor.getCurrentGrid();
        SCOPED_TRACE (n);
        ASSERT_EQ ((int) c.alphas.size(), n + 1);

        const auto image = snapshotOf (*rig.view);
        const double spacing = 400.0 / c.half;
        const auto clearOfLines = [&] (int x, int y)
        {
            const double d = (x - 15) - (y - 25); // diagonals run at multiples of the spacing

            for (int k = -c.half; k <= c.half; ++k)
                if (std::abs (d - k * spacing) < 4)
                    return false;

            for (int j = 0; j <= n; ++j)
                if (std::abs (y - (25 + (int) std::round (j * 400.0 / n))) < 3)
                    return false;

            return true;
        };

        for (int i = 0; i <= n; ++i)
        {
            SCOPED_TRACE (i);
            const int x = 15 + (int) std::round (i * 400.0 / n);
            const int beside = x + 1;
            int y = 100;

            while (! (clearOfLines (x, y) && clearOfLines (beside, y)))
                ++y;

            ASSERT_LT (y, 400);
            const auto line = image.getPixelAt (x, y);

            if (i == n) // just right of the filled window: white over nothing
                EXPECT_NEAR (line.getAlpha(), c.alphas[(size_t) i], 3);
            else
                EXPECT_NEAR (whiteAlphaOver (image.getPixelAt (beside, y), line), c.alphas[(size_t) i], 3);
        }
    }
}

// The PaintEdit mode tints the window blue and draws neither waveforms nor
// the play cursor; the Normal mode draws both. Both darken the beat bands.
TEST (ViewDrawing, PaintEditIsTintedWithoutWaveformsOrPlayCursor)
{
    ViewRig rig;
    rig.setPoints ({ { 0.0, 0.0, Hold }, { 1.0, 0.0, Hold } });
    rig.processor.engine.preSamples.fill (0.5);
    rig.processor.engine.postSamples.fill (0.5);
    rig.processor.engine.playheadX = (220.5 - 15) / 400; // the line fills pixel column 220
    rig.processor.engine.showPlayhead = true;

    const juce::Point<int> inWave { 60, 380 }, aboveWave { 60, 190 }, inBand { 160, 190 }, onCursor { 220, 310 },
        besideCursor { 224, 310 };

    for (const int mode : { (int) UIMode::Normal, (int) UIMode::PaintEdit })
    {
        SCOPED_TRACE (mode);
        rig.processor.windowState.enter ((UIMode) mode, false);
        rig.tick();
        const auto image = snapshotOf (*rig.view);
        writePng (image, juce::File ("/tmp/kolvex-view-mode-" + juce::String (mode) + ".png"));
        const auto at = [&image] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };

        const bool paintEdit = mode == (int) UIMode::PaintEdit;
        EXPECT_EQ (at (inWave) == at (aboveWave), paintEdit);
        EXPECT_EQ (isGreen (at (inWave)), ! paintEdit);
        EXPECT_EQ (at (onCursor).getGreen() > at (besideCursor).getGreen() + 30, ! paintEdit);
        EXPECT_EQ (at (aboveWave).getBlue() > at (aboveWave).getRed() + 2, paintEdit);
        EXPECT_LT (at (inBand).getRed() + 3, at (aboveWave).getRed()); // the second quarter is darker
    }
}

// While a switch is queued the View is disabled and drawn at half opacity.
TEST (ViewDrawing, HalfOpacityWhileASwitchIsQueued)
{
    ViewRig rig;
    juce::Component window;
    window.setSize (430, 440);
    window.addAndMakeVisible (*rig.view);

    for (const int queued : { 5, 0 })
    {
        SCOPED_TRACE (queued);
        rig.processor.patterns.queuedPattern = queued;
        rig.tick();
        const auto pixel = snapshotOf (window).getPixelAt (60, 190);
        EXPECT_NEAR (pixel.getAlpha(), queued != 0 ? 128 : 255, 2);
        EXPECT_EQ (rig.view->isEnabled(), queued == 0);
    }
}

// A Hold pattern at 0.25 up to x 0.5 and at 0.75 after: the 1 px curve lies on
// those rows in every column, with the area above it filled.
TEST (ViewDrawing, CurveAtKnownColumns)
{
    ViewRig rig;
    rig.setPoints ({ { 0.0, 0.25, Hold }, { 0.5, 0.75, Hold } });
    const auto image = snapshotOf (*rig.view);
    writePng (image, juce::File ("/tmp/kolvex-view-curve.png"));

    struct Column
    {
        int x, curveRow;
    };

    // columns and probe rows clear of the diagonals and grid lines
    for (const auto& c : { Column { 85, 125 }, Column { 185, 125 }, Column { 285, 325 }, Column { 385, 325 } })
    {
        SCOPED_TRACE (c.x);
        int brightest = 30;

        for (int y = 30; y < 420; ++y)
            if (image.getPixelAt (c.x, y).getRed() > image.getPixelAt (c.x, brightest).getRed())
                brightest = y;

        EXPECT_NEAR (brightest, c.curveRow - 0.5, 0.5);
        EXPECT_GT (image.getPixelAt (c.x, brightest).getRed(), 120);
        // the area fill lies between the top edge and the curve only
        EXPECT_GT ((int) image.getPixelAt (c.x, c.curveRow - 8).getRed(), image.getPixelAt (c.x, c.curveRow + 8).getRed() + 3);
    }
}

// Tension handles: none on the flat segments of a single point, one ring on a
// segment that rises.
TEST (ViewDrawing, NoHandleForASinglePoint)
{
    struct Case
    {
        const char* name;
        std::vector<P> points;
        bool handle;
    };

    const Case cases[] {
        { "single point", { { 0.5, 0.5 } }, false },
        { "two points", { { 0.0, 0.0 }, { 1.0, 1.0 } }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ViewRig rig;
        rig.setPoints (c.points);
        const auto image = snapshotOf (*rig.view);
        int green = 0;

        for (int y = 210; y <= 240; ++y)
            for (int x = 200; x <= 230; ++x)
                green += isGreen (image.getPixelAt (x, y)) ? 1 : 0;

        EXPECT_EQ (green > 0, c.handle);
        EXPECT_EQ (rig.view->pointTool.getHoveredMidpoint (215, 225), c.handle ? 1 : -1);
    }
}

// The count label above a dragged handle of a repeating segment: its text, or
// no label at all when the count is 0.
TEST (ViewDrawing, CountLabelWhileATensionHandleIsDragged)
{
    struct Case
    {
        const char* name;
        int type;
        double tension;
        const char* label; // nullptr: none
    };

    const Case cases[] {
        { "Pulse at 0", Pulse, 0.0, "1" },   { "Pulse at 0.5", Pulse, 0.5, "25" },
        { "Stairs at 0", Stairs, 0.0, "2" }, { "Smooth stairs at 0", SmoothStairs, 0.0, "1" },
        { "Wave at 0", Wave, 0.0, nullptr }, { "Triangle at 0", Triangle, 0.0, nullptr },
        { "S-Curve", SCurve, 0.5, nullptr },
    };

    const juce::Rectangle<int> labelArea { 200, 200, 30, 20 }; // above the handle at (215, 225)

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ViewRig rig;
        rig.setPoints ({ { 0.25, 0.3, c.type, c.tension }, { 0.75, 0.7 } });
        const auto idle = snapshotOf (*rig.view);

        rig.mouse.down (215, 225);
        ASSERT_EQ (rig.view->pointTool.selectedMidpoint, 1);
        const auto dragging = snapshotOf (*rig.view);
        rig.mouse.up (215, 225);

        if (c.label == nullptr)
            EXPECT_TRUE (sameArea (idle, dragging, labelArea));
        else
        {
            const auto reference = referenceLabel (c.label);
            ASSERT_GT (std::count (reference.begin(), reference.end(), true), 5);
            EXPECT_LE (differences (whiteMask (dragging, labelArea), reference), 2);
        }

        writePng (dragging, juce::File ("/tmp/kolvex-view-label-" + juce::String (c.type) + ".png"));
    }
}

// The sequencer's tool modes draw the cells' attribute over a dimmed window:
// FlipX tints the mirrored cells, Tension draws a bar from the middle (below it
// for a positive tension).
TEST (ViewDrawing, SequencerAttributeOverlay)
{
    ViewRig rig;
    rig.processor.windowState.enter (UIMode::Seq, false);
    Cell mirrored, plain;
    mirrored.minX = 0.25, mirrored.maxX = 0.5, mirrored.invertX = true, mirrored.tensionAtk = 0.5;
    plain.minX = 0.5, plain.maxX = 0.75;
    rig.processor.sequencer->cells = { mirrored, plain };
    rig.tick();

    const auto cyan = [] (juce::Colour c) { return c.getBlue() - c.getRed(); };

    rig.processor.sequencer->editMode = SeqEditMode::FlipX;
    auto image = snapshotOf (*rig.view);
    EXPECT_GT (cyan (image.getPixelAt (150, 100)), cyan (image.getPixelAt (250, 100)) + 20);

    rig.processor.sequencer->editMode = SeqEditMode::Tension;
    image = snapshotOf (*rig.view);
    writePng (image, juce::File ("/tmp/kolvex-view-seq-tension.png"));
    EXPECT_GT (image.getPixelAt (150, 270).getRed(), image.getPixelAt (150, 180).getRed() + 10);
    EXPECT_LT (cyan (image.getPixelAt (150, 100)), 5);

    rig.processor.sequencer->editMode = SeqEditMode::EditMax; // no overlay
    const auto undimmed = snapshotOf (*rig.view).getPixelAt (250, 100);
    EXPECT_GT (undimmed.getRed(), image.getPixelAt (250, 100).getRed() + 3);
    rig.processor.windowState.enter (UIMode::Normal, false);
}
