// The global information segment's millisecond clock: a running 32-bit
// count of milliseconds since the system (here: the process) started; it
// wraps after about 49.7 days.
#pragma once

#include "platform/os/os_types.h"

// Obtains the segment; run once at start-up. Reading the clock before it
// is harmless and gives the same clock.
void InfoSegInit();

// The segment's msecs field, as a plain read would see it now.
ULONG InfoSegMsecs();

// For tests: freeze the clock at a value, move it, or return to real time.
void InfoSegSetFakeClock(ULONG msecs);
void InfoSegAdvanceFakeClock(ULONG ms);
void InfoSegUseRealClock();
