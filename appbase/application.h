// The program's connection to the window system: anchor block, message queue
// and message loop. Virtual slot 0 is Terminate.
#pragma once

#include "platform/os/os_types.h"

class Application {
public:
    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Slot 0: WinDestroyMsgQueue(messageQueue), then WinTerminate(anchorBlock).
    virtual void Terminate();

    // WinInitialize and WinCreateMsgQueue; a queue that cannot be created
    // ends the process with exit code 254.
    void Initialize();
    // WinGetMsg / WinDispatchMsg until WM_QUIT.
    void Run();

protected:
    ~Application() = default;
};

// Exit code of the process when the message queue cannot be created.
inline constexpr ULONG EXIT_NO_MESSAGE_QUEUE = 254;
