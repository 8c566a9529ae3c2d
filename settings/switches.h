// Switches of the environment variable TORVIS and of the command line, which
// override the stored settings for one run. Unknown switches are skipped
// without a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// At most this many characters of the environment entry (name and "="
// included) and of each argument are looked at.
inline constexpr size_t SWITCH_TEXT_MAX = 128;
// The variable's name, compared exactly (case matters, as in every Linux
// environment name; TORVIS_HARDWARE and the like never match).
inline constexpr std::string_view SWITCH_VARIABLE = "TORVIS";

// The value of TORVIS among environment entries ("NAME=value"): the first
// entry whose name, up to the first "=" or blank, is TORVIS; empty when none.
std::string SwitchVariableValue(const std::vector<std::string>& environment);
// The environment value's tokens: split at spaces only, runs of spaces count
// as one, leading and trailing spaces are ignored.
std::vector<std::string> SplitSwitchTokens(std::string_view value);
// Applies one switch token to the settings.
void ApplySwitch(std::string_view token);

// Sets saveOnExit from the argument count, then applies the tokens of TORVIS
// and then the command-line arguments, left to right, from the process
// start-up data.
void ApplySwitches();
