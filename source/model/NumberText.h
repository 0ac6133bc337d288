#pragma once

#include <string>

// The number forms shared by every text format of patterns and sequencer cells:
// decimals in six significant digits (the shortest of plain and scientific
// notation), integers in decimal, each written followed by one blank. Reading
// skips leading whitespace and is independent of the process's locale.
struct NumberText
{
    static void append (std::string& out, double value);
    static void append (std::string& out, int value);

    // Read one value from the front of [pos, end) and advance pos past it.
    // Returns false, leaving pos and value alone, when no value reads there;
    // non-finite and out-of-range numbers do not read.
    static bool read (const char*& pos, const char* end, double& value);
    static bool read (const char*& pos, const char* end, int& value);
    // Advance pos past the whitespace at the front of [pos, end).
    static void skipSpace (const char*& pos, const char* end);
};
