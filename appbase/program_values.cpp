/*
 * Defines the window layer's shared values, which start out null or zero.
 */
#include "appbase/program_values.h"

HAB anchorBlock = NULLHANDLE;
HMQ messageQueue = NULLHANDLE;
HMODULE resourceModule = NULLHANDLE;
Window* creatingWindow = nullptr;
std::atomic<uint8_t> frameMinimized{0};
