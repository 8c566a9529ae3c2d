// Process start-up data: argument 0 (the invocation path of the program), the
// further arguments and the environment, as the program received them.
// main() stores them once before any other thread starts; tests set them
// directly. Readers see copies owned here.
#pragma once

#include <string>
#include <vector>

// Copies argc/argv and the NULL-terminated environment block envp (NULL gives
// an empty environment).
void SetStartupData(int argc, const char* const* argv, const char* const* envp);
// The same from owned strings: arguments[0] is argument 0; each environment
// entry is "NAME=value" as received.
void SetStartupData(std::vector<std::string> arguments, std::vector<std::string> environment);

// Argument 0, or an empty string when the program received no arguments at all.
const std::string& StartupArgument0();
// The arguments after argument 0.
const std::vector<std::string>& StartupArguments();
// The environment entries in the order received.
const std::vector<std::string>& StartupEnvironment();
