/*
 * Brings the window system up before the frame and takes the frame down first; the assertion ties
 * the numeric creation flags to their names.
 */
#include "shell/monitor_app.h"

static_assert(FRAME_CREATION_FLAGS == (FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_DLGBORDER | FCF_TASKLIST |
                                       FCF_ICON | FCF_HIDEBUTTON | FCF_DBE_APPSTAT));

void MonitorApp::Terminate() {
    Window& frame = mainFrame;
    frame.Destroy();
    Application::Terminate();
}

void MonitorApp::Initialize() {
    Application::Initialize();
    mainFrame.Create(CLIENT_CLASS_NAME, PROGRAM_TITLE, FRAME_CREATION_FLAGS, true);
}
