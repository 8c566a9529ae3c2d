// DosSleep: the calling thread yields for about the given milliseconds.
#pragma once

#include <functional>

#include "platform/os/os_types.h"

void DosSleep(ULONG ms);

// For tests: every DosSleep calls the hook instead of sleeping; an empty
// hook restores real sleeping.
void SetDosSleepHook(std::function<void(ULONG ms)> hook);
