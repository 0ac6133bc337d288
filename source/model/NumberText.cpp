/*
 * Writes and reads the blank-separated numbers of the text formats with to_chars and from_chars,
 * which ignore the locale. Each append writes the value and then one blank. Each read skips
 * leading whitespace, takes an optional sign and checks the result before storing it.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace
{
bool isTextSpace (char c)
{
    // These are the six characters isspace accepts in the C locale, tested without the current
    // locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Accepts a leading '+' as well as from_chars's own '-'.
template <typename T>
bool readValue (const char*& pos, const char* end, T& value)
{
    NumberText::skipSpace (pos, end);

    const char* start = pos;
    // The '+' is stepped over here because from_chars refuses it.
    if (start != end && *start == '+')
        ++start;

    // from_chars takes its own '-' only; a sign that a second one follows does not read
    if (start != pos && start != end && *start == '-')
        return false;

    T parsed {};
    const auto result = std::from_chars (start, end, parsed);

    // This also refuses numbers out of range for T.
    if (result.ec != std::errc())
        return false;

    // from_chars can read "inf" and "nan" for floating types, and those are refused.
    if constexpr (std::is_floating_point_v<T>)
        if (! std::isfinite (parsed))
            return false;

    // value is written only after every check passes.
    value = parsed;
    pos = result.ptr;
    return true;
}
} // namespace

void NumberText::append (std::string& out, double value)
{
    char buffer[32];
    // General format with precision 6 gives six significant digits, for example 0.333333 or 1e-07.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
    out.append (buffer, result.ptr);
    out.push_back (' ');
}

void NumberText::append (std::string& out, int value)
{
    char buffer[16];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    out.append (buffer, result.ptr);
    out.push_back (' ');
}

void NumberText::skipSpace (const char*& pos, const char* end)
{
    while (pos != end && isTextSpace (*pos))
        ++pos;
}

bool NumberText::read (const char*& pos, const char* end, double& value)
{
    return readValue (pos, end, value);
}
bool NumberText::read (const char*& pos, const char* end, int& value)
{
    return readValue (pos, end, value);
}
