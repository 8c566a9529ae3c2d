// DosLoadModule and DosFreeModule: dynamic link libraries by name, searched
// the host's way. Handles are small numbers; 0 (NULLHANDLE) is the program.
#pragma once

#include "platform/os/os_types.h"

// Loads moduleName. On success *module receives its handle and the result is
// 0. On failure the result is ERROR_FILE_NOT_FOUND (or ERROR_INVALID_PARAMETER
// for null arguments), and the name of the module that failed is copied into
// failName (at most failNameLength bytes including the NUL) when given.
APIRET DosLoadModule(char* failName, ULONG failNameLength, const char* moduleName, HMODULE* module);
// Frees a module loaded by DosLoadModule; ERROR_INVALID_HANDLE for any other.
APIRET DosFreeModule(HMODULE module);
