// Scenario files: a text description of an emulated board, its values and
// faults over time. One statement a line, '#' starts a comment:
//   board winbond|via596|via686|winbond+via686|none   (first statement)
//   jitter on|off
//   LABEL VALUE        physical value of a channel (Fan1..Fan3 also "stalled")
//   winbond [BANK:]REG VALUE     via OFFSET VALUE     pci REG WORD
//   fault busy-stuck|pci-missing|pci-find-fails|pci-read-fails|pci-write-fails|none
//   at SECONDS         the statements after it take effect that long after start
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hw/emulated/board.h"

struct Scenario {
    std::string file;
    BoardKind board = BoardKind::NONE;
    std::vector<BoardStep> steps;  // the first at 0 ms, then in order of time
};

// The longest line and the largest file a scenario may have; a scenario is a
// short hand-written text, and a device such as /dev/zero never ends.
inline constexpr size_t SCENARIO_MAX_LINE = 1024;
inline constexpr size_t SCENARIO_MAX_SIZE = 1024 * 1024;

// Parses the text of a scenario named file. On failure fills error with
// "FILE:LINE: what is wrong" and returns false.
bool ParseScenario(std::string_view text, const std::string& file, Scenario& scenario, std::string* error);

// Builds the board a scenario describes: tries every step in order on a
// scratch board (so a value the chip cannot show is an error at its line),
// then returns a board with the first step applied and the rest on its timeline.
std::shared_ptr<EmulatedBoard> BuildScenarioBoard(const Scenario& scenario, EmulatedBoard::Clock clock,
                                                  std::string* error);

// Reads, parses and builds in one go.
std::shared_ptr<EmulatedBoard> LoadScenarioBoard(const std::string& path, EmulatedBoard::Clock clock,
                                                 std::string* error);
