/*
 * Checks the editor's own painting pixel by pixel. Each test opens an editor through OpenEditor,
 * changes parameters or clicks buttons through the probe, and renders either with ownPaint (the
 * editor's paint alone, children left out) or with a whole-window snapshot. Chosen pixels are then
 * compared with expected colours within a per-channel tolerance. The fixed coordinates assume the
 * 640 x 640 window at scale 1 that OpenEditor stores, so a change to the editor's layout moves
 * them.
 */
#include "EditorProbe.h"

#include "globals.h"

namespace
{
const juce::Colour grey { 0xff666666 };
const juce::Colour playGreen { 0xff00ff00 };

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 8)
{
    // The distance is the largest of the three channel differences, and alpha is never compared.
    // For example, red off by 5 and green off by 9 gives d = 9, which fails the default tolerance
    // of 8.
    const int d = std::max ({ std::abs (actual.getRed() - expected.getRed()), std::abs (actual.getGreen() - expected.getGreen()),
                              std::abs (actual.getBlue() - expected.getBlue()) });
    // A tolerance of 0, as the shadow test passes, demands an exact match on all three channels.
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    // The message prints both colours with alpha, so a failed EXPECT_TRUE shows what was found
    // against what was wanted.
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
}

// One pixel to check: its position in editor coordinates, the colour expected there and a label
// for the failure message.
struct Probe
{
    int x, y;
    juce::Colour colour;
    const char* what;
};

// Each probe is its own EXPECT_TRUE, so one wrong pixel does not hide the others; where names the
// case in every message.
void expectPixels (const juce::Image& image, std::initializer_list<Probe> probes, const std::string& where)
{
    for (const auto& p : probes)
        EXPECT_TRUE (colourNear (image.getPixelAt (p.x, p.y), p.colour))
            << p.what << " at (" << p.x << ", " << p.y << "), " << where;
}

// Pixel positions of the icons at 640 x 640 with the tool row at y 85 and sync not "Rate Hz"
constexpr int loopX = 308, loopPauseGapX = 313, iconRowY = 97;
// Both points sit on dialY: the centre tells whether the centre dot is painted, and the point 6
// pixels right tells whether the disc around it is.
constexpr int dialCentreX = 477, dialRingX = 483, dialY = 27;
// The x positions of the undo and redo arrow shafts, both read on iconRowY.
constexpr int undoShaftX = 400, redoShaftX = 435;
}

// Each case builds a fresh editor, so a trigger or alwaysPlaying value never carries into the next
// case.
TEST (EditorPaint, IconsFollowTheTriggerMode)
{
    struct Case
    {
        // trigger is the raw choice index: 0, 1 and 2 are the cases named Sync, MIDI and Audio.
        int trigger;
        bool alwaysPlaying;
        juce::Colour loop, loopGap, dialRing;
        const char* name;
    };
    // A play sign turns both loop points green. A pause sign turns only the left point yellow and
    // leaves the gap at loopPauseGapX as background. The dial disc shows only in Audio.
    const Case cases[] = {
        { 0, false, globals::COLOR_BG, globals::COLOR_BG, globals::COLOR_BG, "Sync: no sign, no dial" },
        { 1, false, playGreen, playGreen, globals::COLOR_BG, "MIDI: play sign" },
        { 1, true, juce::Colours::yellow, globals::COLOR_BG, globals::COLOR_BG, "MIDI, continuous: pause sign" },
        { 2, false, playGreen, playGreen, globals::COLOR_AUDIO, "Audio: play sign and dial" },
    };

    for (const auto& c : cases)
    {
        OpenEditor w;
        w.processor.options.alwaysPlaying = c.alwaysPlaying;
        w.setParameter (ParamId::trigger, (float) c.trigger);
        // ownPaint leaves children out, so these icons must come from the editor's own paint and
        // not from buttons laid over them.
        const auto image = w.probe().ownPaint();

        expectPixels (image,
                      { { loopX, iconRowY, c.loop, "loop sign" },
                        { loopPauseGapX, iconRowY, c.loopGap, "loop sign middle" },
                        { dialRingX, dialY, c.dialRing, "dial disc" },
                        { 630, 630, globals::COLOR_BG, "background" },
                        { 195, iconRowY, grey, "point-mode dot" },
                        { 466, iconRowY, globals::COLOR_ACTIVE, "rotate left" },
                        { 483, iconRowY, globals::COLOR_ACTIVE, "rotate right" } },
                      c.name);
    }
}

// Opening the audio knobs swaps the dial's look and moves the tool row down: iconRowY 97 is row 85
// plus 12, so at row 160 the same dot sits at 160 + 12 = 172.
TEST (EditorPaint, AudioKnobsDialOpenAndClosed)
{
    OpenEditor w;
    auto probe = w.probe();
    w.setParameter (ParamId::trigger, 2.0f);

    auto image = probe.ownPaint();
    expectPixels (image,
                  { { dialCentreX, dialY, globals::COLOR_BG, "centre dot" },
                    { dialRingX, dialY, globals::COLOR_AUDIO, "disc" },
                    { 467, 17, globals::COLOR_BG, "outside the disc" },
                    { 195, iconRowY, grey, "point-mode dot at 85" } },
                  "closed");

    // click triggers the button and pumps messages, so the re-layout has run before the next
    // paint.
    probe.click ("audioKnobsButton");
    image = probe.ownPaint();
    // The picture is written for inspection only; the result of the write is not checked.
    writePng (image, juce::File ("/tmp/kolvex-editor-knobs-open.png"));
    expectPixels (image,
                  { { dialCentreX, dialY, globals::COLOR_AUDIO, "centre dot" },
                    { dialRingX, dialY, globals::COLOR_BG, "disc" },
                    { 467, 17, globals::COLOR_AUDIO, "box behind the disc" },
                    { 195, 172, grey, "point-mode dot at 160" },
                    { 195, iconRowY, globals::COLOR_BG, "nothing left at 85" } },
                  "open");
}

// Grey while the stack is empty, green once it holds a step.
TEST (EditorPaint, UndoAndRedoArrowsFollowTheirStacks)
{
    OpenEditor w;
    auto probe = w.probe();

    // Paints afresh on each call, so every pair reflects the stacks as they are at that moment.
    const auto arrows = [&probe]
    {
        const auto image = probe.ownPaint();
        return std::pair { image.getPixelAt (undoShaftX, iconRowY), image.getPixelAt (redoShaftX, iconRowY) };
    };

    // A new editor starts with both stacks empty, so both arrows are grey.
    auto [undo, redo] = arrows();
    EXPECT_TRUE (colourNear (undo, grey));
    EXPECT_TRUE (colourNear (redo, grey));

    // A rotate is one undoable edit: undo lights up and redo stays grey.
    probe.click ("rotRightButton");
    std::tie (undo, redo) = arrows();
    EXPECT_TRUE (colourNear (undo, globals::COLOR_ACTIVE)) << "after an edit";
    EXPECT_TRUE (colourNear (redo, grey)) << "after an edit";

    // Undoing moves that step onto the redo stack, so the two colours swap.
    probe.click ("undoButton");
    std::tie (undo, redo) = arrows();
    EXPECT_TRUE (colourNear (undo, grey)) << "after undoing it";
    EXPECT_TRUE (colourNear (redo, globals::COLOR_ACTIVE)) << "after undoing it";

    // in Seq mode the arrows follow the sequencer's cell snapshots
    w.processor.setUIMode (UIMode::Seq);
    // Lets the mode change reach the editor before the cells are touched.
    pumpMessages();
    // One cell and a cleared history leave the Seq stacks empty, so both arrows go grey whatever
    // Normal mode's stacks still hold.
    w.processor.sequencer->cells.resize (1);
    w.processor.sequencer->cells[0].maxX = 0.25;
    w.processor.sequencer->history.clear();
    std::tie (undo, redo) = arrows();
    EXPECT_TRUE (colourNear (undo, grey)) << "Seq";
    EXPECT_TRUE (colourNear (redo, grey)) << "Seq";

    probe.click ("rotRightButton");
    std::tie (undo, redo) = arrows();
    EXPECT_TRUE (colourNear (undo, globals::COLOR_ACTIVE)) << "Seq, after a rotate";
}

// The arrows point away from each other: undo's head on the left, redo's on the right.
TEST (EditorPaint, UndoArrowIsTheMirrorOfRedo)
{
    OpenEditor w;
    // Each arrow is sampled 2 pixels above its shaft at both ends. Undo's head at x 393 is left of
    // its tail at 407, while redo's head at 441 is right of its tail at 428.
    const auto image = w.probe().ownPaint();
    // the heads' barbs reach 4 pixels above the shaft near the pointing end
    expectPixels (image,
                  { { 393, iconRowY - 2, grey, "undo head" },
                    { 407, iconRowY - 2, globals::COLOR_BG, "undo tail" },
                    { 441, iconRowY - 2, grey, "redo head" },
                    { 428, iconRowY - 2, globals::COLOR_BG, "redo tail" } },
                  "arrows");
}

// The view's top edge is expected at y 120 in Normal mode and at y 190 in Seq mode.
TEST (EditorPaint, ShadowUnderTheViewsTopEdge)
{
    struct Case
    {
        UIMode mode;
        int shadowY;
        const char* name;
    };

    for (auto c : { Case { UIMode::Normal, 120, "Normal" }, Case { UIMode::Seq, 190, "Seq" } })
    {
        OpenEditor w;
        w.processor.setUIMode (c.mode);
        pumpMessages();
        const auto image = w.probe().ownPaint();

        // The edge row must be darker than the background by more than 0.01 brightness. The row
        // above it and the row 3 below must match the background exactly, so the shadow ends
        // within 3 rows.
        EXPECT_LT (image.getPixelAt (5, c.shadowY).getBrightness(), globals::COLOR_BG.getBrightness() - 0.01f) << c.name;
        EXPECT_TRUE (colourNear (image.getPixelAt (5, c.shadowY - 1), globals::COLOR_BG, 0)) << c.name;
        EXPECT_TRUE (colourNear (image.getPixelAt (5, c.shadowY + 3), globals::COLOR_BG, 0)) << c.name;
    }
}

// snapshotOf renders the children too, unlike ownPaint, so the pattern buttons and the Paint
// outline appear in the picture.
TEST (EditorPaint, WholeWindowSnapshot)
{
    OpenEditor w;
    w.setParameter (ParamId::trigger, 2.0f);
    const auto image = snapshotOf (*w.editor);
    // If the PNG cannot be written, the ASSERT stops the test before the pixel checks.
    ASSERT_TRUE (writePng (image, juce::File ("/tmp/kolvex-editor-640.png")));

    // the lit first pattern button and the outline of an unlit "button"
    EXPECT_TRUE (colourNear (image.getPixelAt (20, 62), globals::COLOR_ACTIVE));
    EXPECT_TRUE (colourNear (image.getPixelAt (40, 62), juce::Colour (0xff007f3f)));
    // (15, 97) lies on the outline and (20, 90) inside it, so only an outlined, unfilled button
    // passes both checks.
    EXPECT_TRUE (colourNear (image.getPixelAt (15, 97), globals::COLOR_ACTIVE)) << "Paint outline";
    EXPECT_TRUE (colourNear (image.getPixelAt (20, 90), globals::COLOR_BG)) << "inside Paint";
}
