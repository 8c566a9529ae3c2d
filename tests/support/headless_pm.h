// Test support: the window system on the headless display for the calling
// thread, and serving what its message queue holds.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/pm/pm.h"

namespace test_support {

struct HeadlessConnection {
    HAB hab = 0;
    HMQ hmq = 0;  // 0 when the connection or the queue failed
};

// Connects the calling thread to the window system on the headless display
// and gives it a message queue.
inline HeadlessConnection ConnectHeadless() {
    setenv("TORVIS_DISPLAY", "headless", 1);
    HeadlessConnection c;
    c.hab = WinInitialize(0);
    if (c.hab != 0) c.hmq = WinCreateMsgQueue(c.hab, 0);
    return c;
}

// What DispatchQueued does with a WM_QUIT it reads: dispatch it like any
// other message, skip it, or stop there and leave the rest queued.
enum class OnQuit { DISPATCH, SKIP, STOP };

// Removes and dispatches what the calling thread's queue holds now, without
// waiting. Returns how many WM_QUIT it read.
inline int DispatchQueued(HAB hab, OnQuit onQuit = OnQuit::DISPATCH) {
    int quits = 0;
    QMSG q;
    while (WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE)) {
        if (q.msg == WM_QUIT) {
            ++quits;
            if (onQuit == OnQuit::STOP) break;
            if (onQuit == OnQuit::SKIP) continue;
        }
        WinDispatchMsg(hab, &q);
    }
    return quits;
}

// Serves the calling thread's queue (sends from other threads included)
// until done() holds or the timeout has passed; true when done() held.
inline bool DispatchUntil(HAB hab, const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QMSG q;
        if (WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &q);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace test_support
