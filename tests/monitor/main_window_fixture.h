// Shared set-up of the main sensor window tests: the headless display, the
// resources, an emulated board, a frame like the program's with a client that
// can run scripted steps from inside modal loops, and the main dialog loaded
// into it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "appbase/program_values.h"
#include "monitor/main_dialog.h"
#include "monitor/monitor_cycle.h"
#include "monitor/reading_text.h"
#include "monitor/view_layout.h"
#include "platform/hw/emulated/board.h"
#include "platform/hw/hardware.h"
#include "platform/pm/pm.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/support/headless_pm.h"

namespace testing_main_window {

inline constexpr ULONG WM_RUN_STEP = WM_USER + 1;  // mp1: index into steps
inline constexpr ULONG TEST_FRAME_FLAGS =
    FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_DLGBORDER | FCF_TASKLIST | FCF_ICON | FCF_HIDEBUTTON;

// Steps posted to the client run when a modal loop dispatches them.
inline std::vector<std::function<void()>>& Steps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}
inline int& ClientCloses() {
    static int closes = 0;
    return closes;
}

inline MRESULT EXPENTRY TestClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_RUN_STEP: Steps().at(mp1)(); return 0;
    case WM_CLOSE: ++ClientCloses(); return 0;
    case WM_ERASEBACKGROUND: return 1;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Messages the frame received, recorded by a subclass; WM_TRACKFRAME is kept
// from the frame so that no drag loop starts without a pointer.
struct FrameMessage {
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};
inline std::vector<FrameMessage>& FrameLog() {
    static std::vector<FrameMessage> log;
    return log;
}
inline PFNWP& FrameBaseProc() {
    static PFNWP proc = nullptr;
    return proc;
}
inline MRESULT EXPENTRY RecordingFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TRACKFRAME || msg == WM_SYSCOMMAND) {
        FrameLog().push_back({msg, mp1, mp2});
        if (msg == WM_TRACKFRAME) return 0;
    }
    return FrameBaseProc()(hwnd, msg, mp1, mp2);
}

// Once per test program: the window system on the headless display.
inline void StartWindowSystemOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    test_support::HeadlessConnection c = test_support::ConnectHeadless();
    anchorBlock = c.hab;
    messageQueue = c.hmq;
    RegisterResources();
    WinRegisterClass(anchorBlock, "TORVIS_TEST", TestClientProc, CS_SIZEREDRAW, 4);
}

// Takes back every banked release so each test starts with idle semaphores.
inline void DrainSemaphores() {
    while (refreshSemaphore.Counter() > 0) refreshSemaphore.Wait();
    while (beepSemaphore.Counter() > 0) beepSemaphore.Wait();
}

inline SWP PositionOf(HWND window) {
    SWP swp;
    WinQueryWindowPos(window, &swp);
    return swp;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartWindowSystemOnce();
        SetDefaults();
        board = std::make_shared<EmulatedBoard>(boardKind);
        InstallBoard(board);
        chipKind = boardKind == BoardKind::WINBOND ? CHIP_WINBOND : CHIP_VIA;
        frameDecorations = FrameDecorations{};
        frameMinimized.store(0);
        popupMenuWindow = NULLHANDLE;
        Steps().clear();
        ClientCloses() = 0;
        FrameLog().clear();
        DrainSemaphores();
        ULONG flags = TEST_FRAME_FLAGS;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "TORVIS_TEST", "Calvane", WS_VISIBLE, 0, ICON_MAIN,
                                   &client);
        FrameBaseProc() = WinSubclassWindow(frame, RecordingFrameProc);
        WinSetWindowPos(frame, HWND_TOP, settings.windowX, settings.windowY, 0, 0, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    }

    void TearDown() override {
        if (dialog != NULLHANDLE) EndMainDialog(dialog);
        dialog = NULLHANDLE;
        WinDestroyWindow(frame);
        InstallHostHardware();
    }

    // Loads the main dialog as the program does, without its modal loop.
    void Load(bool startHidden = false) { dialog = LoadMainDialog(frame, client, startHidden); }

    // Queues a step for the next modal loop of this thread.
    void PostStep(std::function<void()> step) {
        Steps().push_back(std::move(step));
        WinPostMsg(client, WM_RUN_STEP, Steps().size() - 1, 0);
    }

    MRESULT Command(USHORT id) { return WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, 0)); }

    // Dispatches what is queued for this thread without waiting.
    void Pump() { test_support::DispatchQueued(anchorBlock); }

    SWP FramePos() const { return PositionOf(frame); }
    SWP GroupPos(USHORT id) const { return PositionOf(WinWindowFromID(dialog, id)); }
    static LONG Bx() { return WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME); }
    static LONG By() { return WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME); }
    static LONG Tb() { return WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR); }

    // A point inside a control, in dialog coordinates, as a mouse message's mp1.
    MPARAM PointInside(USHORT id) const {
        const SWP c = GroupPos(id);
        return MPFROM2SHORT(USHORT(c.x + c.cx / 2), USHORT(c.y + 2));
    }

    BoardKind boardKind = BoardKind::WINBOND;
    std::shared_ptr<EmulatedBoard> board;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    HWND dialog = NULLHANDLE;
};

}  // namespace testing_main_window
