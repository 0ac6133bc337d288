#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/NumberText.h"
#include "ui/Sequencer.h"

// Checks and readers for the text of a saved state or settings file, which comes
// from outside: whether JUCE's XML parser may read it, its numbers and its cells.
namespace StateText
{
// Every document this plug-in writes nests three levels; one past this is turned away.
constexpr int maxXmlDepth = 64;

// Whether the text holds UTF-8 only, every sequence complete.
bool isValidUtf8 (std::string_view text);

// Whether elements nest more than maxXmlDepth levels deep.
bool nestsTooDeep (const char* text, size_t size);

// Whether JUCE's XML parser can read this text safely.
bool isSafeToParse (const char* text, size_t size);

// The text of a number stored in an attribute or a settings value, read in the
// point-text number forms; false when it holds no such number.
template <typename T>
bool readNumber (const juce::String& text, T& value)
{
    const auto utf8 = text.toStdString();
    const char* pos = utf8.data();
    return NumberText::read (pos, pos + utf8.size(), value);
}

// Cell text: the eleven fields of every cell separated by blanks, one cell a line.
std::string toCellText (const std::vector<Cell>& cells);

// Reads complete cells in order, each held to the ranges the sequencer builds
// from, and stops silently at the first value that does not read.
std::vector<Cell> parseCellText (const std::string& text, int numPaintPatterns);
} // namespace StateText
