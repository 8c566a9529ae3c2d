// Splitting a line of a text file the user writes (a scenario, the profile's
// kernel sources) into its words.
#pragma once

#include <string_view>
#include <vector>

// The words of line: runs of characters other than space, tab and carriage
// return, in order. The views point into line.
std::vector<std::string_view> SplitWords(std::string_view line);
