// The two words on the command line that are not switches: --help and
// --version print their text and end the program before any window opens.
#pragma once

#include <cstdio>
#include <string>

// The program's version, from the build.
const char* ProgramVersion();

// "torvis VERSION" and the licence line.
std::string VersionText();

// The switches, the environment variables and where the profile is kept;
// argument0 names the profile as the program itself does.
std::string HelpText(const char* argument0);

// When an argument after argument 0 is exactly "--help" or "--version" (the
// first such one counts), writes its text to out and returns true; otherwise
// writes nothing and returns false, and every argument stays a switch.
bool AnswerHelpOrVersion(int argc, const char* const* argv, std::FILE* out);
