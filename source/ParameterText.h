#pragma once

#include <juce_core/juce_core.h>

// The texts a host shows for the parameters, and the values it reads from what a
// user types there: numbers with a point whatever the locale, a unit after a blank.
namespace ParameterText
{
// v with exactly `decimals` digits after the point, rounded half away from zero;
// a value that rounds to zero carries no sign.
juce::String fixed (double v, int decimals);

// The number a typed text starts with, whatever follows it: "92.5 %", "92.5%" and
// "92.5" all read 92.5. A text that starts with no finite number reads 0, as JUCE
// reads a parameter's text by default, so no typed "nan" reaches the engine.
double leadingNumber (const juce::String& text);

// The index of the entry of `sizes` nearest the number a text starts with (the
// first of two as near), so the name of a size reads as its own index.
int nearestIndex (const juce::String& text, const int* sizes, int numSizes);
} // namespace ParameterText
