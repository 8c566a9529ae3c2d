// The program from its entry to its exit.
#pragma once

// Answers --help and --version (exit code 0, before anything else). Stores
// the start-up data, selects the hardware (an unusable TORVIS_HARDWARE
// or scenario: the reason on stderr and exit code 2), initialises the modules
// in dependency order and runs the main sequence. Ends the process: 0 for
// every orderly end, 254 when the message queue cannot be created.
[[noreturn]] void RunProgram(int argc, char** argv, char** envp);

// Exit code for an unusable hardware selection.
inline constexpr int EXIT_BAD_HARDWARE = 2;

// Test hook: with TORVIS_TEST_FAIL_QUEUE=1 in the environment, the main
// thread's message queue already exists when the main sequence asks for it, so
// that creation fails as it would on a system that cannot give one.
inline constexpr const char* TEST_FAIL_QUEUE_VARIABLE = "TORVIS_TEST_FAIL_QUEUE";
