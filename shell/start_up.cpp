#include "shell/start_up.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "monitor/alarm_hooks.h"
#include "monitor/monitor_cycle.h"
#include "platform/hw/hardware.h"
#include "platform/os/dos_exit.h"
#include "platform/os/info_seg.h"
#include "platform/os/startup_data.h"
#include "platform/pm/pm.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/help_version.h"
#include "shell/monitor_app.h"

namespace {

// Module initialisation, each module after those it uses. The frame
// decorations record needs no call: it is constant-initialised.
void InitialiseModules() {
    SetDefaults();
    InfoSegInit();
    RegisterResources();
    ConfigureAlarmHooks(alarmHooks, std::getenv("TORVIS_ALARM_COMMAND"), std::getenv("TORVIS_ALARM_LOG"),
                        StartupEnvironment());
    StartMonitoring();
}

bool TestAsksForQueueFailure() {
    const char* value = std::getenv(TEST_FAIL_QUEUE_VARIABLE);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void MainSequence() {
    if (TestAsksForQueueFailure()) {
        // Takes the thread's one queue, so Application::Initialize gets none.
        WinCreateMsgQueue(WinInitialize(0), 0);
    }
    static MonitorApp app;  // constructed here, as the first step
    app.Initialize();
    app.Run();
    Application& application = app;
    application.Terminate();
}

}  // namespace

void RunProgram(int argc, char** argv, char** envp) {
    if (AnswerHelpOrVersion(argc, argv, stdout)) DosExit(EXIT_PROCESS, 0);
    SetStartupData(argc, argv, envp);
    std::string error;
    if (!SelectHardwareFromEnvironment(&error)) {
        // Printed as it stands: a scenario error is "FILE:LINE: what is wrong",
        // a form that tools reading standard error rely on.
        std::fprintf(stderr, "%s\n", error.c_str());
        DosExit(EXIT_PROCESS, EXIT_BAD_HARDWARE);
    }
    InitialiseModules();
    MainSequence();
    // Ends the beeper and monitor threads wherever they stand.
    DosExit(EXIT_PROCESS, 0);
}
