// Program-wide values of the window-object layer. All but frameMinimized are
// used on the main thread only.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/os/os_types.h"
#include "platform/pm/pm.h"

class Window;

// Result of WinInitialize; lives from start-up to shutdown.
extern HAB anchorBlock;
// The main thread's queue (WinCreateMsgQueue); lives from start-up to shutdown.
extern HMQ messageQueue;
// Module holding the resources; NULLHANDLE means the program file itself.
extern HMODULE resourceModule;
// The object whose standard window is being created: set by Window::Create,
// read by WindowProc at WM_CREATE, never cleared.
extern Window* creatingWindow;
// 1 while the frame is minimised. Written by the main thread, read by the
// monitor thread without a lock, hence atomic with relaxed order.
extern std::atomic<uint8_t> frameMinimized;
