#pragma once

#include <string>
#include <vector>

#include "Pattern.h"

// The factory tables: 78 program point texts (entry k is program k + 1; the six
// "Load All" entries are empty), 8 paint-pattern texts and the 79 program names.
class Presets
{
public:
    static constexpr int numPrograms = 79;

    static const std::vector<std::string>& getPresets();
    static const std::vector<std::string>& getPaintPresets();
    static const std::vector<std::string>& getProgramNames();
    static std::vector<PPoint> parsePreset (const std::string& text);
};
