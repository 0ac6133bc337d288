/*
 * Formats values with a fixed count of decimals and reads typed numbers back, turning non-finite
 * reads into zero and picking the nearest listed size.
 */
#include "ParameterText.h"

#include <cmath>

namespace ParameterText
{
juce::String fixed (double v, int decimals)
{
    juce::int64 scale = 1;

    for (int i = 0; i < decimals; ++i)
        scale *= 10;

    // Working in units of the last decimal keeps the digits integral: 1.25 at one decimal is 12.5,
    // rounded to 13, shown as 1 and 3.
    const auto units = std::llround (v * (double) scale);
    const auto magnitude = std::abs (units);
    const auto whole = juce::String (units < 0 ? "-" : "") + juce::String (magnitude / scale);

    if (decimals <= 0)
        return whole;

    return whole + "." + juce::String (magnitude % scale).paddedLeft ('0', decimals);
}

double leadingNumber (const juce::String& text)
{
    const double v = text.getDoubleValue();
    return std::isfinite (v) ? v : 0.0;
}

int nearestIndex (const juce::String& text, const int* sizes, int numSizes)
{
    const double v = leadingNumber (text);
    int nearest = 0;

    for (int i = 1; i < numSizes; ++i)
        if (std::abs (sizes[i] - v) < std::abs (sizes[nearest] - v))
            nearest = i;

    return nearest;
}
} // namespace ParameterText
