// The connection, message queues, posting and sending, and timers.
#pragma once

#include "platform/pm/pm_types.h"

struct QMSG {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = 0;
    MPARAM mp2 = 0;
    ULONG time = 0;  // milliseconds since start-up
    POINTL ptl;      // pointer position (screen) when the message was queued
    ULONG reserved = 0;
};

// Connects the calling thread to the window system (the first call also
// starts the display chosen by TORVIS_DISPLAY). Returns an anchor block.
HAB WinInitialize(ULONG flOptions);
// The last WinTerminate closes the display. After the display's connection
// was lost, it ends the process with status EXIT_DISPLAY_LOST (3) instead of
// returning.
//
// The session's end: SIGTERM, SIGHUP or SIGINT, while a thread has the
// display, post WM_QUIT to that thread's queue, as the desktop's shutdown
// does; so does the loss of the display. A second such signal ends the
// process at once.
BOOL WinTerminate(HAB hab);
// One queue per thread; a second call on the same thread fails. cmsg 0 means
// the default size.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
// Destroys the calling thread's queue; windows of the thread are destroyed
// with it, and sends still waiting for the thread fail.
BOOL WinDestroyMsgQueue(HMQ hmq);

// Waits for the next message of the calling thread (posted, timer, paint,
// input) and returns FALSE once WM_QUIT is read. Sends made to the thread are
// served while it waits. hwndFilter and the range 0..0 mean everything.
BOOL WinGetMsg(HAB hab, QMSG* pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
inline constexpr ULONG PM_REMOVE = 0x0001;
inline constexpr ULONG PM_NOREMOVE = 0x0000;
BOOL WinPeekMsg(HAB hab, QMSG* pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg);

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
// The procedure's result; 0 when the send fails (stale window, or the
// window's thread has no queue).
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The queue of the calling thread, or NULLHANDLE.
HMQ WinQueryQueue(HAB hab);

// Timers: WM_TIMER with the id every timeout milliseconds, coalesced (at most
// one pending per timer). Starting a running timer restarts it with the new
// period. Returns the id, 0 on failure.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);
