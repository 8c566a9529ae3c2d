/*
 * Hands arguments and environment to RunProgram, which ends the process itself.
 */
#include "shell/start_up.h"

int main(int argc, char** argv, char** envp) { RunProgram(argc, argv, envp); }
