#include "shell/monitor_frame.h"

#include "appbase/program_values.h"
#include "monitor/main_dialog.h"
#include "platform/os/startup_data.h"
#include "sensors/chip_select.h"
#include "settings/profile.h"
#include "settings/settings.h"

MRESULT MonitorFrame::HandleMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE: return 0;
    case WM_ACTIVATE:
        // Activated from the window list while hidden: show it again, with
        // no move, no size and no change of z-order.
        if (HWNDFROMMP(mp2) == frame && SHORT1FROMMP(mp1) == 1) {
            WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW);
        }
        return 0;
    case WM_CLOSE: PostQuitOrReport(hwnd); return 0;
    case WM_MINMAXFRAME:
        frameMinimized.store(frameMinimized.load(std::memory_order_relaxed) == 0 ? 1 : 0, std::memory_order_relaxed);
        return 0;
    case WM_ERASEBACKGROUND: return 1;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void MonitorFrame::AfterCreate() {
    // The user's sources for the kernel's slots count from the first selection.
    LoadKernelSources(ProfileFileName(StartupArgument0()));
    // Winbond-class first; VIA detection runs only when that finds nothing.
    if (SelectChip() == CHIP_NONE) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, NO_CHIP_TEXT, PROGRAM_TITLE, 0, MB_OK | MB_ICONHAND | MB_MOVEABLE);
        WinPostMsg(frame, WM_CLOSE, MPVOID, MPVOID);
        return;
    }

    LoadSettings();
    WinSetAccelTable(anchorBlock, WinLoadAccelTable(anchorBlock, NULLHANDLE, ACCEL_TABLE_ID), frame);
    WinSetWindowPos(frame, HWND_TOP, settings.windowX, settings.windowY, 0, 0, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    frameMinimized.store(0, std::memory_order_relaxed);

    RunMainDialog(frame, client, settings.startHidden != 0);

    SWP swp;
    WinQueryWindowPos(frame, &swp);
    settings.windowX = int16_t(swp.x);
    settings.windowY = int16_t(swp.y);
    SaveSettings();
}
