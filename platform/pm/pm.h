// The window system's public services: handles, messages, windows, queues,
// timers, dialogs, menus, message boxes, presentation parameters, errors, and
// the dialog and menu templates as constant data.
//
// Conventions the callers rely on:
// - Positions are pixels from the lower-left corner of the parent, y upwards.
// - A stale or unknown handle makes every call fail without effect (FALSE,
//   NULLHANDLE or 0) and sets the last error of the calling thread.
// - Every window belongs to the thread that created it. WinPostMsg appends to
//   that thread's queue; WinSendMsg runs the procedure directly on the owner
//   thread and, from another thread, hands the message over and blocks until
//   it is processed, serving sends made to its own thread meanwhile.
// - Window texts are 8-bit strings in code page 437.
//
// This header gathers the topic headers, so a caller may include it alone.
#pragma once

#include "platform/pm/pm_controls.h"
#include "platform/pm/pm_dialogs.h"
#include "platform/pm/pm_errors.h"
#include "platform/pm/pm_frames.h"
#include "platform/pm/pm_input.h"
#include "platform/pm/pm_menus.h"
#include "platform/pm/pm_message_box.h"
#include "platform/pm/pm_messages.h"
#include "platform/pm/pm_presentation.h"
#include "platform/pm/pm_queues.h"
#include "platform/pm/pm_resources.h"
#include "platform/pm/pm_tips.h"
#include "platform/pm/pm_types.h"
#include "platform/pm/pm_windows.h"
