// Shared set-up of the window-system core tests: the window system on the
// headless display with a queue on the test thread, a window class that
// records the messages it receives, and helpers to pump and inject input.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/pm/display/headless_display.h"
#include "platform/pm/pm.h"
#include "tests/support/headless_input.h"
#include "tests/support/headless_pm.h"

namespace pm_test {

struct Seen {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

inline std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}

// Messages of one kind that reached one window, in order.
inline std::vector<Seen> LogOf(HWND hwnd, ULONG msg) {
    std::vector<Seen> out;
    for (const Seen& s : Log())
        if (s.hwnd == hwnd && s.msg == msg) out.push_back(s);
    return out;
}

// What a recording window answers to a message, when set.
inline std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM, bool*)>& Answer() {
    static std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM, bool*)> fn;
    return fn;
}

// Logs the message, lets Answer() take it, else hands it to the default.
template <PFNWP DEFAULT>
MRESULT EXPENTRY Recording(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) Log().push_back({hwnd, msg, mp1, mp2});
    if (Answer()) {
        bool handled = false;
        MRESULT r = Answer()(hwnd, msg, mp1, mp2, &handled);
        if (handled) return r;
    }
    return DEFAULT(hwnd, msg, mp1, mp2);
}
inline constexpr PFNWP RecordingProc = Recording<WinDefWindowProc>;
inline constexpr PFNWP RecordingDlgProc = Recording<WinDefDlgProc>;

inline constexpr PCSZ RECORDER = "PmTestRecorder";

class PmTest : public ::testing::Test, public test_support::HeadlessInput {
protected:
    void SetUp() override {
        test_support::HeadlessConnection c = test_support::ConnectHeadless();
        hab = c.hab;
        hmq = c.hmq;
        ASSERT_NE(hab, 0u);
        ASSERT_NE(hmq, 0u);
        ASSERT_TRUE(WinRegisterClass(hab, RECORDER, RecordingProc, CS_SIZEREDRAW, 8));
        ASSERT_NE(Screen(), nullptr);
        Log().clear();
        Answer() = nullptr;
    }

    void TearDown() override {
        Pump();
        Answer() = nullptr;
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        Log().clear();
    }

    static pm::HeadlessDisplay* Screen() { return pm::HeadlessDisplay::Current(); }

    // Dispatches everything queued for this thread without waiting; returns
    // false when WM_QUIT was read.
    bool Pump() { return test_support::DispatchQueued(hab, test_support::OnQuit::STOP) == 0; }

    HWND Recorder(HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG style = WS_VISIBLE, USHORT id = 1) {
        return WinCreateWindow(parent, RECORDER, "", style, x, y, cx, cy, parent, HWND_TOP, id, nullptr, nullptr);
    }

    void ServeInput() override { Pump(); }

    HAB hab = 0;
    HMQ hmq = 0;
};

}  // namespace pm_test
