/*
 * Tests the StateText checks that saved text passes before it reaches JUCE's XML parser, and the
 * readers that turn text back into cells and numbers. Each test feeds hand-built inputs to a
 * StateText function and compares the result with an expected value, so the tests share no state
 * and can run in any order. Boundary cases sit at a limit and just past it, such as nesting
 * exactly maxXmlDepth deep against one level deeper.
 */
#include <gtest/gtest.h>

#include "StateText.h"

#include <algorithm>
#include <string>

// The checks a saved state or settings file passes before JUCE's XML parser
// reads it, and the readers of its numbers and cells.
TEST (StateText, Utf8IsValidOnlyWithEverySequenceComplete)
{
    // One row of the table: the text, whether it should pass, and a name printed with any failure
    // so the failing row can be identified.
    struct Case
    {
        const char* name;
        std::string text;
        bool valid;
    };
    // The valid rows are empty text, ASCII and complete multi-byte sequences. Each invalid row
    // breaks one rule, as its name says.
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII", "<PluginState a=\"1\"/>", true },
        { "two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true },
        { "lead byte cut short by the end", "ab\xc3", false },
        { "three-byte sequence cut short", "\xe2\x82", false },
        { "continuation byte without lead",
          "a\x80"
          "b",
          false },
        { "lead byte followed by ASCII", "\xc3(", false },
        { "byte no sequence starts with", "\xf8\x88\x80\x80\x80", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StateText::isValidUtf8 (c.text), c.valid) << c.name;
}

TEST (StateText, NestingCountsOnlyTheStartTagsTheParserReads)
{
    // Builds depth nested a elements around inner. For example, depth 2 with inner "x" gives
    // "<a><a>x</a></a>".
    const auto nested = [] (int depth, const std::string& inner = {})
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        text += inner;
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };
    const auto tooDeep = [] (const std::string& text) { return StateText::nestsTooDeep (text.data(), text.size()); };
    // Every case below sits at this limit or one past it, so an off-by-one in the depth count
    // would flip one of them.
    const int limit = StateText::maxXmlDepth;

    // Exactly limit open levels passes and one more fails, so the deepest allowed level is counted
    // inclusively.
    EXPECT_FALSE (tooDeep (nested (limit)));
    EXPECT_TRUE (tooDeep (nested (limit + 1)));
    EXPECT_FALSE (tooDeep (nested (limit, "<b/>"))) << "an empty element opens no level";
    // The parser treats these bodies as text. A counter that took their "<b>" as start tags would
    // push the depth past the limit.
    EXPECT_FALSE (tooDeep (nested (limit, "<!-- <b> --><![CDATA[<b>]]><?p <b> ?>"))) << "tags in comments, CDATA, instructions";
    EXPECT_FALSE (tooDeep (nested (limit - 1, "<b x=\"<c>\" y='<d>'></b>"))) << "tags in attribute values";
    EXPECT_FALSE (tooDeep (nested (limit) + nested (limit))) << "closed elements free their levels";
    // The first 3 * (limit + 1) characters are just the limit + 1 three-character start tags, with
    // no end tags. The check still fails, so it does not need a complete document.
    EXPECT_TRUE (tooDeep (nested (limit + 1).substr (0, 3 * (limit + 1)))) << "a document cut short";

    const std::string deep = nested (limit + 1);
    // isSafeToParse combines the checks: it fails on nesting that is too deep and on a cut-short
    // UTF-8 sequence, and passes a small element with a complete sequence in its attribute.
    EXPECT_FALSE (StateText::isSafeToParse (deep.data(), deep.size()));
    EXPECT_FALSE (StateText::isSafeToParse ("<a>\xc3", 4));
    EXPECT_TRUE (StateText::isSafeToParse ("<a x=\"\xc3\xa9\"/>", 12));
}

TEST (StateText, CellTextRoundTripsAndReadsHeldToRanges)
{
    // Each field is set away from its default but inside its range, so a round trip that dropped
    // or clamped a field would change the text.
    Cell a;
    a.shape = (int) CellShape::Triangle;
    a.shape2 = (int) CellShape::RampDown;
    a.paintTool = 3;
    a.invertX = true;
    a.minX = -0.25;
    a.maxX = 1.5;
    a.minY = 0.125;
    a.maxY = 0.875;
    a.tensionAtk = -0.5;
    a.tensionRel = 0.75;
    a.skew = 0.0625;
    Cell b;

    // The default cell b is written too. The text holds one line per cell, so two cells give two
    // newlines.
    const auto text = StateText::toCellText ({ a, b });
    EXPECT_EQ (std::count (text.begin(), text.end(), '\n'), 2);
    const auto cells = StateText::parseCellText (text, 8);
    ASSERT_EQ (cells.size(), 2u);
    // Writing the parsed cells again must give identical text, so the number forms written must
    // read back exactly.
    EXPECT_EQ (StateText::toCellText (cells), text);
    EXPECT_TRUE (cells[0].invertX);
    EXPECT_EQ (cells[0].paintTool, 3);

    // Every value here is out of range. The expectations show the shape falling back to Flat, minX
    // held at -1, maxX at 2, Y to 0..1, tensions to -1..1 and skew at most 1.
    const auto held = StateText::parseCellText ("99 7 40 0 -5 5 -1 2 -3 3 9\n", 8);
    ASSERT_EQ (held.size(), 1u);
    EXPECT_EQ (held[0].shape, (int) CellShape::Flat) << "an unknown shape builds like Flat";
    EXPECT_EQ (held[0].paintTool, 7);
    EXPECT_EQ (held[0].minX, -1.0);
    EXPECT_EQ (held[0].maxX, 2.0);
    EXPECT_EQ (held[0].minY, 0.0);
    EXPECT_EQ (held[0].maxY, 1.0);
    EXPECT_EQ (held[0].tensionAtk, -1.0);
    EXPECT_EQ (held[0].tensionRel, 1.0);
    EXPECT_EQ (held[0].skew, 1.0);

    // The trailing line has too few fields, and one of them is not a number. The two complete
    // cells are kept and only that line is dropped.
    EXPECT_EQ (StateText::parseCellText (text + "7 7 0 0 0.5 x", 8).size(), 2u) << "an incomplete last cell is dropped";
    EXPECT_TRUE (StateText::parseCellText ("", 8).empty());
}

TEST (StateText, NumbersReadInThePointTextForms)
{
    double d = -1.0;
    // Leading whitespace is accepted.
    EXPECT_TRUE (StateText::readNumber (juce::String (" 0.25"), d));
    EXPECT_EQ (d, 0.25);
    // After the successful read, failures on "nan" and "x" must leave d at 0.25. A reader that
    // wrote NaN or zero on failure would fail the check below.
    EXPECT_FALSE (StateText::readNumber (juce::String ("nan"), d));
    EXPECT_FALSE (StateText::readNumber (juce::String ("x"), d));
    EXPECT_EQ (d, 0.25) << "a value that does not read leaves the number alone";

    int i = 0;
    EXPECT_TRUE (StateText::readNumber (juce::String ("12"), i));
    EXPECT_EQ (i, 12);
    // Empty text is a failed read for the int overload too.
    EXPECT_FALSE (StateText::readNumber (juce::String (""), i));
}
