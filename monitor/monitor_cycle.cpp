#include "monitor/monitor_cycle.h"

#include "monitor/alarm_hooks.h"
#include "monitor/reading_text.h"
#include "platform/os/dos_beep.h"
#include "platform/os/dos_thread.h"
#include "sensors/chip_select.h"
#include "sensors/sensor_readings.h"
#include "shell/control_helpers.h"
#include "shell/program_values.h"

CountingSemaphore refreshSemaphore;
CountingSemaphore beepSemaphore;
std::atomic<HWND> mainDialogWindow{NULLHANDLE};

namespace {
constexpr ULONG BEEPER_STACK = 1024;
constexpr ULONG MONITOR_STACK = 2048;
}  // namespace

void StartMonitoring() {
    // The semaphores are constant-initialised with counter 0; only the
    // threads need starting.
    DosCreateThread(BeepLoop, nullptr, BEEPER_STACK);
    DosCreateThread(MonitorLoop, nullptr, MONITOR_STACK);
}

void ReleaseCycle() { refreshSemaphore.Signal(); }
void RequestCycle() { refreshSemaphore.Notify(); }
void RequestAlarmBeep() { beepSemaphore.Notify(); }

void PublishChannel(USHORT controlId, const char* text, bool alarm) {
    const HWND dialog = mainDialogWindow.load(std::memory_order_relaxed);
    // The box is asked on every cycle, whatever the alarm, as the label is set.
    const bool checked = IsChecked(dialog, controlId);
    if (checked && alarm) RequestAlarmBeep();
    NoteChannelAlarm(alarmHooks, controlId, checked, alarm, text);
    if (frameMinimized.load(std::memory_order_relaxed)) return;
    const ColourRgb colour = AlarmColour(alarm);
    const BYTE value[3] = {colour.blue, colour.green, colour.red};
    WinSetPresParam(WinWindowFromID(dialog, controlId), PP_FOREGROUNDCOLOR, sizeof value, value);
    WinSetDlgItemText(dialog, controlId, text);
}

void RunMonitorCycle() {
    const HMQ queue = WinCreateMsgQueue(anchorBlock, 0);
    SensorReadings snapshot;
    ReadSelectedSensors(snapshot);
    FollowSnapshot(snapshot);
    // Within a channel the text comes first: for a fan it runs the settle test.
    for (int i = 1; i <= 3; ++i) {
        const std::string text = FormatFan(i, snapshot.fans[i - 1]);
        PublishChannel(FanControl(i), text.c_str(), FanAlarm(i, snapshot.fans[i - 1]));
    }
    for (int i = 1; i <= 3; ++i) {
        const std::string text = FormatTemperature(snapshot.temps[i - 1]);
        PublishChannel(TemperatureControl(i), text.c_str(), TemperatureAlarm(snapshot.temps[i - 1]));
    }
    for (int i = 1; i <= 6; ++i) {
        const std::string text = FormatVoltage(snapshot.volts[i - 1]);
        PublishChannel(VoltageControl(i), text.c_str(), VoltageAlarm(i, snapshot.volts[i - 1]));
    }
    FinishAlarmCycle(alarmHooks, snapshot);
    WinDestroyMsgQueue(queue);
}

void MonitorLoop() {
    for (;;) {
        refreshSemaphore.Wait();
        RunMonitorCycle();
    }
}

void BeepLoop() {
    for (;;) {
        beepSemaphore.Wait();
        DosBeep(1000, 100);
        DosBeep(2000, 100);
    }
}
