#include "StateText.h"

#include <algorithm>

namespace
{
// A restored cell kept within what the sequencer builds from: an unknown shape
// builds like Flat anyway, and the numbers are held to their ranges (x may sit
// up to one cycle outside 0..1 after a rotation).
Cell withinRanges (Cell c, int numPaintPatterns)
{
    if (c.shape < (int) CellShape::Empty || c.shape > (int) CellShape::PaintPattern)
        c.shape = (int) CellShape::Flat;

    c.paintTool = juce::jlimit (0, numPaintPatterns - 1, c.paintTool);
    c.minX = juce::jlimit (-1.0, 2.0, c.minX);
    c.maxX = juce::jlimit (-1.0, 2.0, c.maxX);
    c.minY = juce::jlimit (0.0, 1.0, c.minY);
    c.maxY = juce::jlimit (0.0, 1.0, c.maxY);
    c.tensionAtk = juce::jlimit (-1.0, 1.0, c.tensionAtk);
    c.tensionRel = juce::jlimit (-1.0, 1.0, c.tensionRel);
    c.skew = juce::jlimit (-1.0, 1.0, c.skew);
    return c;
}
} // namespace

namespace StateText
{
// JUCE's XML parser recurses once per nested element, so a document from outside
// nested some ten thousand levels deep would overflow the stack. Every document
// this plug-in writes nests three levels; one past maxXmlDepth is turned away
// before parsing. Counts start tags outside comments, CDATA, processing
// instructions and quoted attribute values, as the parser reads them.
bool nestsTooDeep (const char* text, size_t size)
{
    const std::string_view xml (text, size);
    const auto skipPast = [&xml] (size_t from, std::string_view end)
    {
        const auto found = xml.find (end, from);
        return found == std::string_view::npos ? xml.size() : found + end.size();
    };

    int depth = 0;

    for (size_t i = xml.find ('<'); i < xml.size(); i = xml.find ('<', i))
    {
        const auto rest = xml.substr (i);

        if (rest.rfind ("<!--", 0) == 0)
            i = skipPast (i + 4, "-->");
        else if (rest.rfind ("<![CDATA[", 0) == 0)
            i = skipPast (i + 9, "]]>");
        else if (rest.rfind ("<?", 0) == 0)
            i = skipPast (i + 2, "?>");
        else if (rest.rfind ("<!", 0) == 0)
            i = skipPast (i + 2, ">");
        else if (rest.rfind ("</", 0) == 0)
        {
            depth = std::max (0, depth - 1);
            i = skipPast (i + 2, ">");
        }
        else
        {
            char quote = 0;
            size_t end = i + 1;

            for (; end < xml.size() && (quote != 0 || xml[end] != '>'); ++end)
                if (quote != 0 ? xml[end] == quote : (xml[end] == '"' || xml[end] == '\''))
                    quote = quote != 0 ? 0 : xml[end];

            if (xml[end - 1] != '/' && ++depth > maxXmlDepth)
                return true;

            i = end + 1;
        }
    }

    return false;
}

// JUCE's UTF-8 reader trusts a lead byte and steps over the bytes it announces,
// so a malformed sequence, above all one cut short by the end of the text, sends
// the XML parser past the end of its buffer. Every document written here is ASCII.
bool isValidUtf8 (std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i];
        const size_t length = lead < 0x80             ? 1
                              : (lead & 0xe0) == 0xc0 ? 2
                              : (lead & 0xf0) == 0xe0 ? 3
                              : (lead & 0xf8) == 0xf0 ? 4
                                                      : 0;

        if (length == 0 || length > text.size() - i)
            return false;

        for (size_t k = 1; k < length; ++k)
            if (((unsigned char) text[i + k] & 0xc0) != 0x80)
                return false;

        i += length;
    }

    return true;
}

bool isSafeToParse (const char* text, size_t size)
{
    return isValidUtf8 ({ text, size }) && ! nestsTooDeep (text, size);
}

std::string toCellText (const std::vector<Cell>& cells)
{
    std::string text;

    for (const auto& c : cells)
    {
        for (int field : { c.shape, c.shape2, c.paintTool, (int) c.invertX })
            NumberText::append (text, field);

        for (double field : { c.minX, c.maxX, c.minY, c.maxY, c.tensionAtk, c.tensionRel, c.skew })
            NumberText::append (text, field);

        text.back() = '\n';
    }

    return text;
}

std::vector<Cell> parseCellText (const std::string& text, int numPaintPatterns)
{
    std::vector<Cell> cells;
    const char* pos = text.data();
    const char* end = pos + text.size();

    for (;;)
    {
        Cell c;
        int invertX = 0;

        const bool complete = NumberText::read (pos, end, c.shape) && NumberText::read (pos, end, c.shape2)
                              && NumberText::read (pos, end, c.paintTool) && NumberText::read (pos, end, invertX)
                              && NumberText::read (pos, end, c.minX) && NumberText::read (pos, end, c.maxX)
                              && NumberText::read (pos, end, c.minY) && NumberText::read (pos, end, c.maxY)
                              && NumberText::read (pos, end, c.tensionAtk) && NumberText::read (pos, end, c.tensionRel)
                              && NumberText::read (pos, end, c.skew);
        if (! complete)
            return cells;

        c.invertX = invertX != 0;
        cells.push_back (withinRanges (c, numPaintPatterns));
    }
}
} // namespace StateText
