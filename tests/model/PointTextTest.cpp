/*
 * Tests the conversion between point lists and their plain text form in both directions.
 * `Pattern::toText` writes each point as x, y, tension and type, each followed by a blank, with
 * numbers in six significant digits. `Pattern::parseText` reads groups of four back and stops at
 * the first token it cannot use. `Pattern::loadText` puts the read points into a live pattern. The
 * last tests show that neither direction depends on a decimal-comma locale, whether it is set
 * through C++ streams or through the C library.
 */
#include <gtest/gtest.h>

#include "Pattern.h"
#include "PatternEditing.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Writes a one-point list whose x is the value and keeps the text up to the first blank, which is
// the text of x alone.
std::string textOfValue (double value)
{
    const auto text = Pattern::toText ({ { 0, value, 0.0, 0.0, 0 } });
    return text.substr (0, text.find (' '));
}

struct Written
{
    double value;
    const char* text;
};

// The expected texts follow `%g`-style rules. A decimal exponent from -5 down, or of 6 and up
// after rounding, switches to scientific notation, and trailing zeros are dropped, so 0.5 is "0.5"
// and 1.0 is "1".
const Written writtenValues[] = {
    { 0.0, "0" },
    { 1.0, "1" },
    { 0.5, "0.5" },
    { 0.0001, "0.0001" },
    { 1.0 / 3.0, "0.333333" },
    { 2.0 / 3.0, "0.666667" },
    { 0.0098360656, "0.00983607" },
    { 0.0000125, "1.25e-05" },
    { 0.0000000001, "1e-10" },
    { -0.204, "-0.204" },
    { 1234567.0, "1.23457e+06" },
    { 123456.0, "123456" }, // exponent 5: still plain
    { 999999.5, "1e+06" },  // rounding moves the exponent to 6
    { 0.00001, "1e-05" },   // exponent -5: scientific
    { 0.1234567, "0.123457" },
    { -0.0, "-0" },
};
} // namespace

TEST (PointTextWriter, NumbersInSixSignificantDigits)
{
    for (const auto& w : writtenValues)
        EXPECT_EQ (textOfValue (w.value), w.text) << w.value;
}

TEST (PointTextWriter, WholeTexts)
{
    EXPECT_EQ (Pattern::toText ({}), "");
    // Ids are not written. Each field ends in a blank, so a two-point text ends with a blank and
    // an empty list gives an empty string.
    EXPECT_EQ (Pattern::toText ({ { 7, 0.0, 0.0, 0.0, Hold }, { 8, 1.0, 0.0, 0.0, Hold } }), "0 0 0 0 1 0 0 0 ");
    EXPECT_EQ (Pattern::toText ({ { 0, 0.25, 0.5, -0.3, Curve }, { 0, 1.0, 0.75, 0.206, Stairs } }),
               "0.25 0.5 -0.3 1 1 0.75 0.206 6 ");
    // Types outside the named ones are written as their plain integers, including negative ones.
    EXPECT_EQ (Pattern::toText ({ { 0, 0.5, 0.5, 0.0, 9 }, { 0, 0.5, 0.5, 0.0, -3 } }), "0.5 0.5 0 9 0.5 0.5 0 -3 ");
}

namespace
{
struct Read
{
    const char* name;
    std::string text;
    std::vector<PPoint> points; // ids are not compared
};

// A read keeps only complete groups of four. A type read as an integer stops at a decimal point,
// and the rest starts the next x. Infinity, NaN or a value that overflows double or int ends the
// list before the group that holds it.
const std::vector<Read> readCases = {
    { "empty text", "", {} },
    { "no final blank", "0 0 0 0", { { 0, 0, 0, 0, 0 } } },
    { "group without its type is dropped", "0 0 0 0 0.5 1 0", { { 0, 0, 0, 0, 0 } } },
    { "everything after a bad value is ignored", "0 0 0 0 x 1 0 0 0.5 1 0 0", { { 0, 0, 0, 0, 0 } } },
    { "a number in the place of a type ends it at the point",
      "0 0 0 0.1875 0.1875 0 0 0.25 0 0 0 ",
      { { 0, 0, 0, 0, 0 }, { 0, 0.1875, 0.1875, 0, 0 }, { 0, 0.25, 0, 0, 0 } } },
    { "trailing carriage return", "0 0 0 0 1 0 0 0\r", { { 0, 0, 0, 0, 0 }, { 0, 1, 0, 0, 0 } } },
    { "trailing blanks and line ends", "0 0 0 0 1 0 0 0 \r\n \t\n", { { 0, 0, 0, 0, 0 }, { 0, 1, 0, 0, 0 } } },
    { "any whitespace separates", "0\t0\n0\v0\f1\r0  0 0", { { 0, 0, 0, 0, 0 }, { 0, 1, 0, 0, 0 } } },
    { "exponent and negative zero", "1e-05 0.5 -0 2 ", { { 0, 0.00001, 0.5, -0.0, SCurve } } },
    { "digits missing on one side of the point, capital exponent, plus signs",
      ".1875 5. 1E2 +3 +0.5 -.25 -1e+1 -2 ",
      { { 0, 0.1875, 5, 100, 3 }, { 0, 0.5, -0.25, -10, -2 } } },
    { "unknown type kept", "0.5 0.5 0 9 ", { { 0, 0.5, 0.5, 0, 9 } } },
    { "values are not clamped", "1.5 -2 7 0 ", { { 0, 1.5, -2, 7, 0 } } },
    { "a lone point does not read", "0 0 0 0 . 0 0 0 ", { { 0, 0, 0, 0, 0 } } },
    { "two signs do not read", "0 0 0 0 +-1 0 0 0 ", { { 0, 0, 0, 0, 0 } } },
    { "infinity ends the list", "0 0 0 0 inf 0 0 0 ", { { 0, 0, 0, 0, 0 } } },
    { "infinity as y", "0 0 0 0 0 -infinity 0 0 ", { { 0, 0, 0, 0, 0 } } },
    { "nan as tension", "0 0 0 0 0 0 nan 0 ", { { 0, 0, 0, 0, 0 } } },
    { "a double beyond range", "1e400 0 0 0 ", {} },
    { "a type beyond int", "0 0 0 99999999999 ", {} },
};

// Compares field by field so that a failure names the case and the point, and never compares the
// values' texts.
void expectPoints (const std::vector<PPoint>& actual, const std::vector<PPoint>& expected, const std::string& what)
{
    // Asserting the size first keeps the loop from indexing past the shorter list.
    ASSERT_EQ (actual.size(), expected.size()) << what;

    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ (actual[i].x, expected[i].x) << what << " point " << i;
        EXPECT_EQ (actual[i].y, expected[i].y) << what << " point " << i;
        EXPECT_EQ (actual[i].tension, expected[i].tension) << what << " point " << i;
        // `EXPECT_EQ` holds -0.0 equal to 0.0, so the sign bit of tension is checked on its own.
        EXPECT_EQ (std::signbit (actual[i].tension), std::signbit (expected[i].tension)) << what << " point " << i;
        EXPECT_EQ (actual[i].type, expected[i].type) << what << " point " << i;
        // Points from `parseText` carry no ids; only a pattern hands them out.
        EXPECT_EQ (actual[i].id, 0u) << what;
    }
}
} // namespace

TEST (PointTextReader, Rules)
{
    for (const auto& c : readCases)
        expectPoints (Pattern::parseText (c.text), c.points, c.name);
}

TEST (PointTextReader, RoundTripKeepsSixDigitsAndTheStoredOrder)
{
    const std::vector<PPoint> stored = { { 1, 0.0, 0.0, -0.0, Hold },
                                         { 2, 0.1234567, 0.25, 0.3, Curve },
                                         { 3, 0.50000001, 0.1, 0.0, Hold },
                                         { 4, 0.50000002, 0.9, 0.0, Stairs },
                                         { 5, 1.0, 1.0 / 3.0, 0.0, 9 } };
    // The stored order is written as is. The two x values near 0.5 both become "0.5", so their
    // order can no longer be told apart in the text.
    const auto text = Pattern::toText (stored);
    EXPECT_EQ (text, "0 0 -0 0 0.123457 0.25 0.3 1 0.5 0.1 0 0 0.5 0.9 0 6 1 0.333333 0 9 ");

    const auto back = Pattern::parseText (text);
    expectPoints (back,
                  { { 0, 0.0, 0.0, -0.0, Hold },
                    { 0, 0.123457, 0.25, 0.3, Curve },
                    { 0, 0.5, 0.1, 0.0, Hold },
                    { 0, 0.5, 0.9, 0.0, Stairs },
                    { 0, 1.0, 0.333333, 0.0, 9 } },
                  "round trip");
    // After one pass through six digits, writing again reproduces the text exactly.
    EXPECT_EQ (Pattern::toText (back), text);
}

TEST (PointTextReader, LoadTextAppendsUnsortedWithNewIdsAndNoHistory)
{
    Pattern pattern (0);
    pattern.insertPoint (0.3, 0.3, 0.0, Hold, true);
    PatternEditing::addPointWithUndo (pattern);
    const auto stamp = pattern.versionID;

    // The trailing "bad" token is ignored, so exactly two points are read.
    pattern.loadText ("0.9 0.1 0 0 0.1 0.2 0 1 bad");

    ASSERT_EQ (pattern.getPoints().size(), 2u);
    // The points from before the load are gone, and the new ones keep the text's order (0.9 before
    // 0.1) rather than being sorted by x.
    EXPECT_EQ (pattern.getPoints()[0].x, 0.9);
    EXPECT_EQ (pattern.getPoints()[1].x, 0.1);
    EXPECT_NE (pattern.getPoints()[0].id, 0u);
    EXPECT_NE (pattern.getPoints()[0].id, pattern.getPoints()[1].id);
    // The load counts as a change of the pattern, yet it leaves nothing to undo.
    EXPECT_NE (pattern.versionID, stamp);
    EXPECT_FALSE (pattern.history().canUndo());
}

namespace
{
// A numeric punctuation that writes "0,5" and groups thousands with ".".
struct DecimalComma : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

const std::vector<PPoint> localeSample = { { 0, 0.0, 0.5, -0.204, Hold },
                                           { 0, 0.0000125, 1234567.0, 0.1234567, Curve },
                                           { 0, 1.0, 0.75, -0.0, Stairs } };
// 1234567 is written as "1.23457e+06", so it reads back as 1234570, and 0.1234567 reads back as
// 0.123457.
const char* const localeSampleText = "0 0.5 -0.204 0 1.25e-05 1.23457e+06 0.123457 1 1 0.75 -0 6 ";

void expectLocaleFreeRoundTrip()
{
    EXPECT_EQ (Pattern::toText (localeSample), localeSampleText);
    expectPoints (Pattern::parseText (localeSampleText),
                  { { 0, 0.0, 0.5, -0.204, Hold }, { 0, 0.0000125, 1234570.0, 0.123457, Curve }, { 0, 1.0, 0.75, -0.0, Stairs } },
                  "under a decimal-comma locale");
}

class PointTextLocale : public testing::Test
{
protected:
    // Both the C++ global locale and the C locale are put back, so a failing test cannot leave a
    // comma locale in force for later tests.
    void TearDown() override
    {
        std::locale::global (std::locale::classic());
        std::setlocale (LC_ALL, "C");
    }
};
} // namespace

TEST_F (PointTextLocale, CppGlobalLocaleWithDecimalCommaChangesNothing)
{
    std::locale::global (std::locale (std::locale::classic(), new DecimalComma));

    std::ostringstream probe;
    probe << 0.5;
    // Confirms the comma locale really reaches streams; otherwise the round trip would prove
    // nothing.
    ASSERT_EQ (probe.str(), "0,5"); // the locale is in force for streams

    expectLocaleFreeRoundTrip();
}

TEST_F (PointTextLocale, CLocaleWithDecimalCommaChangesNothing)
{
    const char* found = nullptr;

    // Tries common decimal-comma locale names in turn and keeps the first one the system accepts.
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8" })
        if (std::setlocale (LC_ALL, name) != nullptr)
        {
            found = name;
            break;
        }

    if (found == nullptr)
        GTEST_SKIP() << "no decimal-comma C locale installed";

    char probe[16];
    std::snprintf (probe, sizeof (probe), "%g", 0.5);
    // Confirms that the C library formats with a comma under the chosen locale.
    ASSERT_STREQ (probe, "0,5") << found;

    // Also sets the C++ global locale, so both layers use the comma during the round trip.
    std::locale::global (std::locale (found));
    expectLocaleFreeRoundTrip();
}
