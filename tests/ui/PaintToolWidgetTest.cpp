/*
 * Tests the strip of paint-pattern thumbnails. It checks the layout of its eight rects, paging
 * through 32 paint patterns with wrapping arrows, and thumbnail clicks that pick paintTool and, in
 * PaintEdit, the viewed pattern. It also checks the edit button's mode toggle and the colours it
 * draws. PaintStripTest builds a processor, then a strip on it, then a Mouse on the strip; members
 * are destroyed in reverse order, so the strip goes before the processor. The last test puts a
 * strip on screen and checks that each tick asks to repaint only the thumbnails whose drawing
 * changed, by painting just those areas and comparing the result with a full paint.
 */
#include <gtest/gtest.h>

#include "MouseEvents.h"
#include "OnScreen.h"
#include "PaintTool.h"
#include "PaintToolWidget.h"
#include "ToolSurface.h"
#include "UiTestSupport.h"
#include "ViewProbe.h"
#include "XErrors.h"
#include "globals.h"

// Blending rounds differently by a step or so per channel.
static bool nearColour (juce::Colour a, juce::Colour b)
{
    // Alpha is not compared; each colour channel may differ by up to 2.
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
           && std::abs (a.getBlue() - b.getBlue()) <= 2;
}

struct PaintStripTest : ::testing::Test
{
    KOLVEXAudioProcessor processor;
    // Held by pointer so a test can destroy the strip while the processor lives on.
    std::unique_ptr<PaintToolWidget> strip = std::make_unique<PaintToolWidget> (processor);
    Mouse mouse { *strip };

    PaintStripTest() { strip->setBounds (15, 195, 610, 40); }

    void setMode (UIMode mode)
    {
        processor.setUIMode (mode);
        // Pumping lets whatever the mode change posts be handled before the test goes on.
        pumpMessages();
    }

    void clickThumbnail (int i)
    {
        // The rects are in strip coordinates, as the mouse is.
        const auto c = strip->getPatRects()[(size_t) i].getCentre();
        mouse.click ((float) c.x, (float) c.y);
    }
};

TEST_F (PaintStripTest, EightThumbnailsFromX115)
{
    std::vector<std::pair<int, int>> xw;
    for (const auto& r : strip->getPatRects())
    {
        EXPECT_EQ (r.getY(), 0);
        EXPECT_EQ (r.getHeight(), 40);
        xw.emplace_back (r.getX(), r.getWidth());
    }

    // Each step is 63 px: 58 wide plus a 5 px gap. The last is 54 wide, so it ends at 610, the
    // strip's width.
    const std::vector<std::pair<int, int>> expected { { 115, 58 }, { 178, 58 }, { 241, 58 }, { 304, 58 },
                                                      { 367, 58 }, { 430, 58 }, { 493, 58 }, { 556, 54 } };
    EXPECT_EQ (xw, expected);
}

TEST_F (PaintStripTest, PagesShowPaintPatternsOneToEightUpToTwentyFiveToThirtyTwo)
{
    // numbers as the page label counts them: paintTool + 1
    const std::pair<int, int> expected[] = { { 1, 8 }, { 9, 16 }, { 17, 24 }, { 25, 32 } };

    for (int page = 0; page < 4; ++page)
    {
        // Page p covers paintTool 8p .. 8p + 7, so thumbnails 0 and 7 give its first and last.
        processor.options.paintPage = page;
        clickThumbnail (0);
        const int first = processor.options.paintTool + 1;
        clickThumbnail (7);
        EXPECT_EQ (std::make_pair (first, processor.options.paintTool + 1), expected[page]) << "page " << page;
    }
}

TEST_F (PaintStripTest, ArrowsWrapAroundAndSendAChangeMessage)
{
    ChangeCounter changes (processor);
    const auto press = [this] (juce::Button& b)
    {
        b.triggerClick();
        pumpMessages();
        return processor.options.paintPage;
    };

    // From page 0, previous wraps to 3 and next then wraps back to 0. Each of the four presses
    // sends one change message.
    EXPECT_EQ (press (strip->prevButton), 3);
    EXPECT_EQ (press (strip->nextButton), 0);
    EXPECT_EQ (press (strip->nextButton), 1);
    EXPECT_EQ (press (strip->prevButton), 0);
    EXPECT_EQ (changes.count, 4);
}

TEST_F (PaintStripTest, PageChangeAfterTheStripIsGoneSendsNothing)
{
    ChangeCounter changes (processor);
    // The page changes at once, but the change message is only sent later; resetting the strip
    // before pumping must drop it.
    strip->onNextPageButton();
    strip.reset();
    pumpMessages();
    EXPECT_EQ (processor.options.paintPage, 1);
    EXPECT_EQ (changes.count, 0);
}

TEST_F (PaintStripTest, ThumbnailPicksTheStampAndInPaintEditShowsIt)
{
    setMode (UIMode::Paint);
    Pattern* playing = processor.patterns.pattern;
    ChangeCounter changes (processor);

    clickThumbnail (3);
    EXPECT_EQ (processor.options.paintTool, 3);
    // Outside PaintEdit a choice only picks the stamp: the view stays on the playing pattern and
    // no change message is sent.
    EXPECT_EQ (processor.patterns.viewPattern.load(), playing);
    pumpMessages();
    EXPECT_EQ (changes.count, 0);

    setMode (UIMode::PaintEdit);
    EXPECT_EQ (processor.patterns.viewPattern.load(), processor.patterns.paintPatterns[3]);
    processor.options.paintPage = 1;
    clickThumbnail (5);
    // Page 1, thumbnail 5: 8 * 1 + 5 = 13.
    EXPECT_EQ (processor.options.paintTool, 13);
    EXPECT_EQ (processor.patterns.viewPattern.load(), processor.patterns.paintPatterns[13]);
    pumpMessages();
    EXPECT_EQ (changes.count, 2); // the mode change and the choice
}

TEST_F (PaintStripTest, EditButtonEntersAndLeavesPaintEdit)
{
    setMode (UIMode::Paint);
    processor.options.paintTool = 6;

    strip->editButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (processor.windowState.mode(), UIMode::PaintEdit);
    EXPECT_EQ (processor.patterns.viewPattern.load(), processor.patterns.paintPatterns[6]);

    strip->editButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (processor.windowState.mode(), UIMode::Paint);
    EXPECT_EQ (processor.patterns.viewPattern.load(), processor.patterns.pattern.load());

    // two quick presses enter PaintEdit twice; the next press still leaves it
    strip->onPaintEditButton();
    // Both presses run before any message is handled, so both enter PaintEdit.
    strip->onPaintEditButton();
    pumpMessages();
    // The previous mode is PaintEdit as well, yet the next press still goes back to Paint.
    ASSERT_EQ (processor.windowState.previousMode(), UIMode::PaintEdit);
    strip->onPaintEditButton();
    pumpMessages();
    EXPECT_EQ (processor.windowState.mode(), UIMode::Paint);
}

TEST_F (PaintStripTest, TensionDragOnThePaintPatternBendsItsThumbnail)
{
    loadPositions (*processor.patterns.paintPatterns[0], { { 0.0, 0.0 }, { 1.0, 1.0 } }); // a straight line
    // the row of the thumbnail curve in the middle column of thumbnail 0 (x 115 .. 173)
    const auto curveRow = [this]
    {
        juce::Image image (juce::Image::RGB, strip->getWidth(), strip->getHeight(), true);
        {
            juce::Graphics g (image);
            strip->paintEntireComponent (g, true);
        }
        int brightest = 0, row = -1;
        // The first and last rows are skipped; column 144 is the middle of thumbnail 0 (115 + 29).
        for (int y = 1; y < image.getHeight() - 1; ++y)
            if (image.getPixelAt (144, y).getGreen() > brightest)
                brightest = image.getPixelAt (144, y).getGreen(), row = y;
        return row;
    };
    const int straight = curveRow();

    // A separate stamp and surface on the same processor bend paint pattern 0. The drag is 40 px
    // right and 40 px up, so it raises every tension by 0.2.
    PaintTool stamp (processor, toolSurfaceMapping());
    ToolSurface<PaintTool> view (processor, stamp);
    Mouse viewMouse (view);
    hoverPressDragRelease (viewMouse, { 100, 100 }, { 140, 60 }, rightButton);
    // The straight line's middle falls on row 20 of the 40 px strip.
    EXPECT_EQ (straight, 20);
    EXPECT_NE (curveRow(), straight);
}

TEST_F (PaintStripTest, DrawsThumbnailsSelectionAndArrows)
{
    // thumbnail 1 selected and flat at the top, so its curve runs along y = 4
    PatternEditing::setPoints (*processor.patterns.paintPatterns[1], { { 1, 0.0, 0.0, 0.0, Hold }, { 2, 1.0, 0.0, 0.0, Hold } });
    processor.options.paintTool = 1;
    const auto grey = juce::Colour (0xff666666);

    const auto probe = [this] (UIMode mode)
    {
        processor.windowState.enter (mode, false);
        juce::Image image (juce::Image::RGB, strip->getWidth(), strip->getHeight(), true);
        {
            juce::Graphics g (image);
            // The background is filled first, so undrawn pixels read exactly COLOR_BG.
            g.fillAll (globals::COLOR_BG);
            strip->paintEntireComponent (g, true);
        }
        return image;
    };

    auto image = probe (UIMode::Paint);
    writePng (image, juce::File ("/tmp/kolvex-paintstrip.png"));
    EXPECT_EQ (image.getPixelAt (115, 20), grey) << "outline of thumbnail 0";
    // Thumbnail 1 starts at x 178 and is outlined white because paintTool is 1; the others are
    // grey.
    EXPECT_EQ (image.getPixelAt (178, 20), juce::Colours::white) << "outline of the selected thumbnail";
    // the 1 px curve at y = 4 straddles two pixel rows
    EXPECT_EQ (image.getPixelAt (200, 3), image.getPixelAt (200, 4)) << "its curve";
    EXPECT_GT (image.getPixelAt (200, 4).getGreen(), 0x80) << "its curve";
    EXPECT_TRUE (nearColour (image.getPixelAt (200, 30),
                             globals::COLOR_BG.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x1a))))
        << "selected outside PaintEdit: dark";
    EXPECT_EQ (image.getPixelAt (98, 12), globals::COLOR_ACTIVE) << "next arrow";
    EXPECT_EQ (image.getPixelAt (77, 12), globals::COLOR_ACTIVE) << "previous arrow";
    // x 110 lies in the gap before the first thumbnail at 115.
    EXPECT_EQ (image.getPixelAt (110, 30), globals::COLOR_BG) << "between arrows and thumbnails";

    image = probe (UIMode::PaintEdit);
    writePng (image, juce::File ("/tmp/kolvex-paintstrip-edit.png"));
    EXPECT_TRUE (nearColour (image.getPixelAt (200, 30),
                             globals::COLOR_BG.overlaidWith (juce::Colours::blue.withAlpha ((juce::uint8) 0x0d))))
        << "selected in PaintEdit: blue";
    // Thumbnail 2 (x 241 .. 299) is not selected and is still overlaid dark in PaintEdit.
    EXPECT_TRUE (nearColour (image.getPixelAt (250, 30),
                             globals::COLOR_BG.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x1a))));
}

// On screen, the strip repaints only the thumbnails whose drawing changes, and
// the picture it leaves equals a full paint; with nothing changing it asks for
// nothing.
TEST (PaintStripRepaint, OnlyTheThumbnailsThatChangeRepaint)
{
    ASSERT_TRUE (keepXErrorsNonFatal());
    KOLVEXAudioProcessor processor;
    PaintToolWidget strip (processor);
    strip.setSize (610, 40);
    auto& recorder = RepaintRecorder::installOn (strip, true);
    strip.addToDesktop (0);
    strip.setVisible (true);

    // Waits up to 3 s for the strip to be on screen, so that repaint requests reach the recorder.
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    while (! isOnScreen (strip) && juce::Time::getMillisecondCounter() < end)
        pumpMessages (5);

    // Only the asked areas are ever painted into this picture, so a changed area that was not
    // asked for shows up as a pixel difference from a full paint.
    juce::Image picture (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
    const auto tick = [&]
    {
        strip.tick();
        const auto asked = recorder.take();
        RepaintRecorder::paintArea (strip, picture, asked);
        return asked;
    };

    // The first tick paints the first picture.
    tick();
    ASSERT_TRUE (tick().isEmpty()) << "nothing changed";
    const auto rects = strip.getPatRects();
    const auto bend = [&processor] (int k)
    {
        // Sets every tension of paint pattern k to 0.7, so its thumbnail's curve changes.
        return [&processor, k]
        {
            processor.patterns.paintPatterns[(size_t) k]->edit (
                [] (std::vector<PPoint>& points)
                {
                    for (auto& p : points)
                        p.tension = 0.7;
                },
                Pattern::Order::keep);
        };
    };

    struct Step
    {
        const char* name;
        std::function<void()> change;
        std::vector<int> thumbnails; // the ones that must be repainted
    };

    const Step steps[] {
        { "the selected paint pattern bent", bend (0), { 0 } },
        { "another one bent", bend (5), { 5 } },
        { "another one selected", [&processor] { processor.options.paintTool = 3; }, { 0, 3 } },
        { "PaintEdit entered", [&processor] { processor.windowState.enter (UIMode::PaintEdit, false); }, { 3 } },
        { "nothing", [] {}, {} },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change();
        const auto asked = tick();
        juce::RectangleList<int> expected;

        for (const int i : step.thumbnails)
            expected.add (rects[(size_t) i]);

        // Each thumbnail expected to change was asked for.
        for (const auto& r : expected)
            EXPECT_TRUE (asked.containsRectangle (r)) << r.toString() << " is not repainted";

        // Nothing outside those thumbnails was asked for.
        for (const auto& r : asked)
            EXPECT_TRUE (expected.containsRectangle (r)) << r.toString();

        juce::Image full (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
        RepaintRecorder::paintArea (strip, full, strip.getLocalBounds());
        // The picture built from the asked areas alone must match a full paint pixel for pixel.
        EXPECT_EQ (comparePictures (picture, full).pixels, 0);
    }

    strip.removeFromDesktop();
}
