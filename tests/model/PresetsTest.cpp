/*
 * Checks the factory tables: the counts of program texts, program names and paint texts, which
 * programs are the empty "Load All" entries, and that every text reads as whole groups of four
 * with x never falling. It also pins the point counts and some values of chosen programs. The
 * texts are read with `Presets::parsePreset`, which follows the same reading rules as the point
 * text reader.
 */
#include <gtest/gtest.h>

#include "Presets.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace
{
// Counts the whitespace-separated tokens, which is four times the number of points when a text
// reads to its end.
size_t tokenCount (const std::string& text)
{
    std::istringstream in (text);
    size_t n = 0;
    for (std::string token; in >> token;)
        ++n;
    return n;
}

// Program number -> text of the factory table.
const std::string& programText (int program)
{
    // Program numbers start at 1 while the text table starts at 0, so program 1 is entry 0. The
    // name table has one more entry, with "Init" at index 0.
    return Presets::getPresets()[(size_t) program - 1];
}
} // namespace

TEST (FactoryTables, SizesNamesAndEmptyLoadAllEntries)
{
    const auto& presets = Presets::getPresets();
    const auto& names = Presets::getProgramNames();
    ASSERT_EQ (presets.size(), 78u);
    ASSERT_EQ (names.size(), 79u);
    EXPECT_EQ (Presets::getPaintPresets().size(), 8u);

    EXPECT_EQ (names[0], "Init");
    EXPECT_EQ (names[78], "Chaos 12");
    EXPECT_EQ (std::count (names.begin(), names.end(), "Empty"), 9);

    for (int n = 1; n < 79; ++n)
    {
        // Every thirteenth program starting at 1 is a "Load All" entry (1, 14, 27, 40, 53, 66) and
        // has an empty text.
        const bool loadAll = n % 13 == 1;
        EXPECT_EQ (names[(size_t) n].find (" Load All") != std::string::npos, loadAll) << n;
        EXPECT_EQ (programText (n).empty(), loadAll) << n;
    }
}

TEST (FactoryTables, EveryTextReadsWholeInAscendingX)
{
    std::vector<std::string> texts = Presets::getPresets();
    const auto& paint = Presets::getPaintPresets();
    // The paint texts follow the program texts, so indexes from 78 up refer to paint entries.
    texts.insert (texts.end(), paint.begin(), paint.end());

    for (size_t k = 0; k < texts.size(); ++k)
    {
        const auto points = Presets::parsePreset (texts[k]);

        // Equal x values in a row are allowed; only a falling x fails.
        for (size_t i = 1; i < points.size(); ++i)
            EXPECT_LE (points[i - 1].x, points[i].x) << "entry " << k << " point " << i;

        // only "Basic 10" (entry 49) stops early and "Complex 3" (entry 55) carries a
        // number in the place of a type; every other text reads to its end
        if (k != 49 && k != 55)
        {
            // Entry k here is program k + 1, so the skipped entries 49 and 55 are programs 50 and
            // 56.
            EXPECT_EQ (points.size() * 4, tokenCount (texts[k])) << "entry " << k;
        }
    }
}

TEST (FactoryTables, StatedPointCounts)
{
    struct Count
    {
        int program;
        size_t points;
    };
    for (const auto& c : { Count { 2, 2 }, Count { 8, 11 }, Count { 50, 4 }, Count { 56, 8 }, Count { 78, 34 }, Count { 34, 1 },
                           Count { 35, 1 }, Count { 39, 1 }, Count { 41, 1 } })
        EXPECT_EQ (Presets::parsePreset (programText (c.program)).size(), c.points) << "program " << c.program;
}

TEST (FactoryTables, SpotChecks)
{
    const auto basic10 = Presets::parsePreset (programText (50));
    const double basic10Expected[][2] = { { 0, 0 }, { 0.5, 0.25 }, { 0.75, 0.375 }, { 0.875, 0.125 } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (basic10[i].x, basic10Expected[i][0]);
        EXPECT_EQ (basic10[i].y, basic10Expected[i][1]);
        EXPECT_EQ (basic10[i].type, Hold);
        EXPECT_EQ (basic10[i].tension, 0.0);
    }

    const auto complex3 = Presets::parsePreset (programText (56));
    EXPECT_EQ (complex3[0].x, 0.0);
    // Point 1 starts with the 0.1875 left over from a number standing where a type should be.
    EXPECT_EQ (complex3[1].x, 0.1875);
    EXPECT_EQ (complex3[1].y, 0.1875);
    EXPECT_EQ (complex3[1].type, Hold);

    const auto stutter6 = Presets::parsePreset (programText (8));
    ASSERT_EQ (stutter6.size(), 11u);
    EXPECT_EQ (stutter6[2].x, 0.25);
    EXPECT_EQ (stutter6[2].y, 0.25);
    EXPECT_EQ (stutter6[2].type, Hold);
    EXPECT_EQ (stutter6[3].x, 0.25);
    EXPECT_EQ (stutter6[3].y, 0.0);
    EXPECT_EQ (stutter6[3].type, Stairs);
    EXPECT_EQ (stutter6[3].tension, -0.238);

    const auto chaos12 = Presets::parsePreset (programText (78));
    int equalPairs = 0;
    for (size_t i = 1; i < chaos12.size(); ++i)
        equalPairs += chaos12[i].x == chaos12[i - 1].x;
    // Chaos 12 has 15 places where two neighbouring points share an x value.
    EXPECT_EQ (equalPairs, 15);

    const auto paint0 = Presets::parsePreset (Presets::getPaintPresets()[0]);
    ASSERT_EQ (paint0.size(), 2u);
    EXPECT_EQ (paint0[1].x, 1.0);
    EXPECT_EQ (paint0[1].y, 1.0);
    EXPECT_EQ (paint0[0].type, Curve);
}
