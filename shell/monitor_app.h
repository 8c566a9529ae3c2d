// The application object: the connection to the window system and the
// program's one frame.
#pragma once

#include "appbase/application.h"
#include "shell/monitor_frame.h"

class MonitorApp : public Application {
public:
    MonitorApp() = default;

    // The frame's Destroy, then Application::Terminate.
    void Terminate() override;
    // Application::Initialize, then creates the frame, whose create hook runs
    // the whole interactive life of the program.
    void Initialize();

    MonitorFrame mainFrame;
};

// Client class name and frame creation flags of the program's frame.
inline constexpr const char* CLIENT_CLASS_NAME = "TORVIS";
inline constexpr ULONG FRAME_CREATION_FLAGS = 0x81004913;
