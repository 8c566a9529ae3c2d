/*
 * Turns switch text from the environment variable and the command line into changes of the
 * settings record. ApplySwitches takes both from the process start-up data, which must be stored
 * before it runs, and hands token after token to ApplySwitch. That picks a case by the first
 * letter and lets ReadFlip or ReadNumber interpret the rest. Tokens act on what earlier ones left,
 * so an argument can override, or toggle back, what the variable set.
 */
#include "settings/switches.h"

#include <cstdint>

#include "platform/os/startup_data.h"
#include "settings/settings.h"

namespace {

// The largest divisor switch D gives: a larger number cannot be held by the
// 16-bit divisor and stands for "as large as possible".
constexpr uint32_t DIVISOR_MAX = 0xFFFF;

enum class Flip { SET, CLEAR, TOGGLE };

// The on/off/toggle form of what follows the letter.
Flip ReadFlip(std::string_view rest) {
    if (rest.empty()) return Flip::TOGGLE;
    if (rest.front() == ':') rest.remove_prefix(1);
    // Only the first character after the optional colon counts: "+", ":+" and "+5" set, while "-",
    // "X" and a lone ":" clear. The toggle form needs nothing at all after the letter.
    return !rest.empty() && rest.front() == '+' ? Flip::SET : Flip::CLEAR;
}

void FlipOptionBits(uint16_t bit, uint16_t alsoClear, Flip how) {
    uint16_t flags = ReadSetting(settings.optionFlags);
    switch (how) {
    case Flip::SET: flags |= bit; break;
    case Flip::CLEAR: flags &= uint16_t(~bit); break;
    case Flip::TOGGLE: flags ^= bit; break;
    }
    // alsoClear goes last and whatever the flip was, so even "V-" ends the combined Fans & Temp
    // view.
    WriteSetting(settings.optionFlags, uint16_t(flags & ~alsoClear));
}

// A decimal after an optional ":" and one optional sign, read up to the first
// character that is not a digit; no digits give 0.
uint32_t ReadNumber(std::string_view rest) {
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
    uint32_t number = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') break;
        // number is at most 65535 here, so the result is at most 655359 and fits in 32 bits.
        number = number * 10 + uint32_t(c - '0');
        if (number > DIVISOR_MAX) return DIVISOR_MAX + 1;  // stays above the limit however many digits follow
    }
    return number;
}

}  // namespace

std::string SwitchVariableValue(const std::vector<std::string>& environment) {
    for (const std::string& entry : environment) {
        // The cut includes the name: "TORVIS=" takes 7 of the 128 characters, which leaves 121 for
        // the value. A token across the cut is shortened, not dropped.
        std::string_view e = std::string_view(entry).substr(0, SWITCH_TEXT_MAX);
        size_t nameEnd = e.find_first_of("= ");
        if (e.substr(0, nameEnd) != SWITCH_VARIABLE) continue;
        size_t equals = e.find('=');
        // The first entry with the name ends the search, even when it has no "=" and so gives an
        // empty value.
        return equals == std::string_view::npos ? std::string() : std::string(e.substr(equals + 1));
    }
    return {};
}

std::vector<std::string> SplitSwitchTokens(std::string_view value) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (true) {
        i = value.find_first_not_of(' ', i);
        if (i == std::string_view::npos) break;
        size_t end = value.find(' ', i);
        tokens.emplace_back(value.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
        if (end == std::string_view::npos) break;
        i = end;
    }
    return tokens;
}

void ApplySwitch(std::string_view token) {
    std::string text(token.substr(0, SWITCH_TEXT_MAX));
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    std::string_view s = text;
    // One prefix character at most is removed, so "--X" keeps a "-" as its letter and matches no
    // case.
    if (!s.empty() && (s.front() == '-' || s.front() == '/')) s.remove_prefix(1);
    if (s.empty()) return;
    char letter = s.front();
    std::string_view rest = s.substr(1);
    switch (letter) {
    case 'I': FlipOptionBits(OPT_TITLEBAR, 0, ReadFlip(rest)); break;
    case 'V': FlipOptionBits(OPT_VIEW_VOLTAGES, OPT_VIEW_FANS_TEMP, ReadFlip(rest)); break;
    case 'F': FlipOptionBits(OPT_VIEW_FANS, OPT_VIEW_FANS_TEMP, ReadFlip(rest)); break;
    case 'T': FlipOptionBits(OPT_VIEW_TEMPERATURES, OPT_VIEW_FANS_TEMP, ReadFlip(rest)); break;
    case 'B': FlipOptionBits(OPT_VIEW_FANS_TEMP, 0, ReadFlip(rest)); break;
    case 'H':
        switch (ReadFlip(rest)) {
        case Flip::SET: settings.startHidden = 1; break;
        case Flip::CLEAR: settings.startHidden = 0; break;
        case Flip::TOGGLE: settings.startHidden = settings.startHidden == 0 ? 1 : 0; break;
        }
        break;
    case 'D': {
        uint32_t number = ReadNumber(rest);
        // Keeps the stored divisor within 1 to 65535: "D", "D0" and "D:X" give 1, "D-5" gives 5
        // because the sign is skipped, and "D70000" gives 65535.
        if (number > DIVISOR_MAX) number = DIVISOR_MAX;
        WriteSetting(settings.fanDivisor, uint16_t(number == 0 ? 1 : number));
        break;
    }
    default: break;  // not a switch
    }
}

void ApplySwitches() {
    const std::vector<std::string>& arguments = StartupArguments();
    settings.saveOnExit = arguments.empty() ? 1 : 0;
    // The tokens are strings of their own, so they outlive the temporary value they were cut from.
    for (const std::string& token : SplitSwitchTokens(SwitchVariableValue(StartupEnvironment()))) ApplySwitch(token);
    for (const std::string& argument : arguments) ApplySwitch(argument);
}
