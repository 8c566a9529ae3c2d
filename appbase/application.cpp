/*
 * Ties one thread to the window system: Initialize stores the two handles that Run and Terminate
 * then use, so it has to come first.
 */
#include "appbase/application.h"

#include "appbase/program_values.h"
#include "platform/os/dos_exit.h"
#include "platform/pm/pm.h"

void Application::Initialize() {
    anchorBlock = WinInitialize(0);
    messageQueue = WinCreateMsgQueue(anchorBlock, 0);
    if (messageQueue == NULLHANDLE) DosExit(EXIT_PROCESS, EXIT_NO_MESSAGE_QUEUE);
}

void Application::Run() {
    QMSG message;
    while (WinGetMsg(anchorBlock, &message, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(anchorBlock, &message);
    }
}

void Application::Terminate() {
    // The queue goes first, while the anchor block it was created under still exists.
    WinDestroyMsgQueue(messageQueue);
    WinTerminate(anchorBlock);
}
