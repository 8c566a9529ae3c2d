// Commands run beside the program: started through the shell without
// waiting, asked about without blocking, and ended by signal. Each command
// runs in a process group of its own, so ending it also ends whatever the
// shell started for it.
#pragma once

#include <string>
#include <vector>

#include "platform/os/os_types.h"

using PID = int32_t;

// Starts shell -c commandLine with exactly the given environment ("NAME=value"
// entries), standard input from /dev/null, standard output and error shared
// with the program, no other open file, every signal at its default and none
// blocked. The command line is passed to the shell as one argument, as it
// stands. Returns the process id (also the id of its process group), or 0
// with *error set to the reason (an errno value) when the process cannot be
// started.
PID StartShellCommand(const char* shell, const std::string& commandLine, const std::vector<std::string>& environment,
                      int* error);

// CHILD_RUNNING while the command runs; otherwise it has been reaped and the
// result is its exit status (0-255), or 128 + the signal that ended it.
inline constexpr int CHILD_RUNNING = -1;
int PollChild(PID pid);

// Sends SIGTERM (kill false) or SIGKILL (kill true) to the command's process
// group. Only for a command that PollChild has not yet reported as ended, so
// the id cannot belong to another process meanwhile.
void SignalChild(PID pid, bool kill);
