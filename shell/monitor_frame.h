// The program's frame object. Its create hook is the program's interactive
// life: select the chip, load the settings, place the frame, run the main
// sensor window, then store the position and save. Its handler shows the
// frame again when it is activated and tracks minimising.
#pragma once

#include "appbase/window.h"

class MonitorFrame : public Window {
public:
    MonitorFrame() = default;

    // WM_ACTIVATE (activation of this frame) shows the frame; WM_MINMAXFRAME
    // flips frameMinimized; WM_CLOSE posts WM_QUIT; WM_CREATE 0,
    // WM_ERASEBACKGROUND 1; everything else goes to WinDefWindowProc.
    MRESULT HandleMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;
    void AfterCreate() override;
};

// The one box shown when no monitoring chip answers.
inline constexpr const char* NO_CHIP_TEXT = "Cannot find a monitoring IC ";
inline constexpr const char* PROGRAM_TITLE = "Calvane";
// Accelerator table asked for at start-up; the resources hold none.
inline constexpr ULONG ACCEL_TABLE_ID = 1000;
