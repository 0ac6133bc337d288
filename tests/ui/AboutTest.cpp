/*
 * Checks the About overlay's layout by drawing it at a given size and counting pixels that pass
 * colour tests inside horizontal bands. It also checks that a mouse press hides the overlay.
 * countPixels counts matches in a rectangle clipped to the image, leftmostWhite finds a band's
 * first column holding white, and drawnAt also writes each picture to /tmp.
 */
#include <gtest/gtest.h>

#include "About.h"
#include "MouseEvents.h"
#include "globals.h"

namespace
{
bool isWhite (juce::Colour c)
{
    // White means all three channels are above 160.
    return c.getRed() > 160 && c.getGreen() > 160 && c.getBlue() > 160;
}
bool isGreen (juce::Colour c)
{
    // Green means strong green, little red and moderate blue.
    return c.getGreen() > 120 && c.getRed() < 80 && c.getBlue() > 40 && c.getBlue() < 160;
}

// Pixels of `image` inside `area` that `test` accepts.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, bool (*test) (juce::Colour))
{
    int count = 0;
    // Clipping means parts of a rectangle outside the image count nothing.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

int leftmostWhite (const juce::Image& image, juce::Rectangle<int> band)
{
    for (int x = band.getX(); x < band.getRight(); ++x)
        if (countPixels (image, { x, band.getY(), 1, band.getHeight() }, isWhite) > 0)
            return x;
    // -1 when the band holds no white at all.
    return -1;
}

juce::Image drawnAt (About& about, int width, int height, const char* png)
{
    about.setBounds (0, 0, width, height);
    const auto image = snapshotOf (about);
    writePng (image, juce::File (png));
    return image;
}
} // namespace

// At 640 by 640 the rows stand in the bands of their heights from y 50 down:
// title 50-85, version 85-110, credits 110-135 and 135-160 (the second in
// green), nothing in the gap 160-200, and eight hints 200-400 from x 50.
TEST (About, RowsFillTheirBandsAt640By640)
{
    About about;
    const auto image = drawnAt (about, 640, 640, "/tmp/kolvex-about-640.png");

    // The corner at 10, 10 lies outside every row and must show the background, alpha 0xdd and red
    // 0.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0xdd);
    EXPECT_EQ (image.getPixelAt (10, 10).getRed(), 0);

    struct Band
    {
        int top, bottom;
        bool white, green;
    };
    const Band bands[] = { { 50, 85, true, false },
                           { 85, 110, true, false },
                           { 110, 135, true, false },
                           { 135, 160, false, true },
                           { 160, 200, false, false } };
    for (const auto& b : bands)
    {
        // Inset by one row at the top and one at the bottom, so band 50-85 checks rows 51-83 and
        // edge pixels of a neighbour do not count.
        const juce::Rectangle<int> area (0, b.top + 1, 640, b.bottom - b.top - 2);
        EXPECT_EQ (countPixels (image, area, isWhite) > 0, b.white) << "band from " << b.top;
        EXPECT_EQ (countPixels (image, area, isGreen) > 0, b.green) << "band from " << b.top;
    }

    for (int hint = 0; hint < 8; ++hint)
    {
        // Hint n takes 25 rows from 200 + 25n; hint 7, for example, is checked over rows 376-398.
        const juce::Rectangle<int> band (0, 200 + 25 * hint + 1, 640, 23);
        EXPECT_GT (countPixels (image, band, isWhite), 0) << "hint " << hint;
        const int left = leftmostWhite (image, band);
        // Allows up to four pixels between the 50 margin and the first white pixel.
        EXPECT_TRUE (left >= 50 && left <= 54) << "hint " << hint << " starts at " << left;
        EXPECT_EQ (countPixels (image, band.withLeft (590), isWhite), 0) << "hint " << hint;
    }

    // Nothing white below the last hint or above the title.
    EXPECT_EQ (countPixels (image, { 0, 401, 640, 239 }, isWhite), 0);
    EXPECT_EQ (countPixels (image, { 0, 0, 640, 49 }, isWhite), 0);
}

// 200 high leaves 100 rows: title, version and first credit in full, the second
// credit in the 15 left, and neither gap nor hints.
TEST (About, ALowWindowShowsTheFirstRowsOnly)
{
    About about;
    const auto image = drawnAt (about, 640, 200, "/tmp/kolvex-about-200.png");

    EXPECT_GT (countPixels (image, { 0, 51, 640, 33 }, isWhite), 0);
    EXPECT_GT (countPixels (image, { 0, 86, 640, 23 }, isWhite), 0);
    EXPECT_GT (countPixels (image, { 0, 111, 640, 23 }, isWhite), 0);
    // The second credit only has rows 135-149 before the 150 limit.
    EXPECT_GT (countPixels (image, { 0, 135, 640, 15 }, isGreen), 0);
    // Rows 156-199 hold neither white nor green.
    EXPECT_EQ (countPixels (image, { 0, 156, 640, 44 }, isWhite), 0);
    EXPECT_EQ (countPixels (image, { 0, 156, 640, 44 }, isGreen), 0);
}

TEST (About, AnyButtonHidesIt)
{
    About about;
    about.setBounds (0, 0, 640, 640);

    for (auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                         juce::ModifierKeys::middleButtonModifier })
    {
        // Made visible again each round, so each button's press is tested on its own.
        about.setVisible (true);
        Mouse (about).down (320, 500, juce::ModifierKeys (button));
        EXPECT_FALSE (about.isVisible());
    }
}
