// Commands run beside the program: started through the shell without
// waiting, asked about without blocking, and ended by signal. Each command
// runs in a process group of its own, and counts as running until that group
// is empty, so a limit on it also covers whatever the shell started for it,
// after the shell has ended too. The program is made a child subreaper with
// its first command, so what a command leaves behind is reaped here.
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

// CHILD_RUNNING while any process of the command's group exists; otherwise
// the group's processes have all been reaped and the result is the shell's
// exit status (0-255), or 128 + the signal that ended it. 255 for an id that
// is no command of this process, or one already reported as ended.
inline constexpr int CHILD_RUNNING = -1;
int PollChild(PID pid);

// Sends SIGTERM (kill false) or SIGKILL (kill true) to the command's process
// group. Does nothing once PollChild has reported it as ended, so the id
// cannot reach another process meanwhile.
void SignalChild(PID pid, bool kill);

// At the program's end: no command starts from now on; every group still
// running gets SIGTERM, and what is left of them after graceMs SIGKILL.
// Returns as soon as all of them are empty, at the latest after graceMs.
void EndChildProcesses(ULONG graceMs);
