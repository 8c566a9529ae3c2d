#include "monitor/monitor_cycle.h"

#include <optional>

#include "appbase/control_helpers.h"
#include "appbase/program_values.h"
#include "monitor/alarm_hooks.h"
#include "monitor/reading_history.h"
#include "monitor/reading_text.h"
#include "monitor/reading_tip.h"
#include "monitor/source_requests.h"
#include "platform/os/dos_beep.h"
#include "platform/os/dos_thread.h"
#include "sensors/chip_select.h"
#include "sensors/sensor_readings.h"

CountingSemaphore refreshSemaphore;
CountingSemaphore beepSemaphore;
std::atomic<HWND> mainDialogWindow{NULLHANDLE};

namespace {
constexpr ULONG BEEPER_STACK = 1024;
constexpr ULONG MONITOR_STACK = 2048;

std::atomic<bool> cycleFailureReported{false};
std::string cycleFailureText;  // written once, by the first failing cycle

// Hands the calling thread's error to the main sensor window, which shows it
// on its own thread: this one has no queue to run a box on.
void ReportCycleFailure() {
    const std::optional<std::string> text = TakePmErrorText();
    if (cycleFailureReported.exchange(true, std::memory_order_relaxed)) return;
    cycleFailureText = text && !text->empty() ? *text : "The monitor thread has no message queue";
    // The post's lock orders the text before the window reads it.
    WinPostMsg(mainDialogWindow.load(std::memory_order_relaxed), WM_CYCLE_FAILED, MPVOID, MPVOID);
}
}  // namespace

bool StartMonitoring(ThreadStarter start, std::FILE* errors) {
    // The semaphores are constant-initialised with counter 0; only the
    // threads need starting.
    bool started = true;
    if (const APIRET rc = start(BeepLoop, nullptr, BEEPER_STACK); rc != 0) {
        std::fprintf(errors, "Cannot start the beeper thread (error %u): alarms will not sound\n", unsigned(rc));
        started = false;
    }
    if (const APIRET rc = start(MonitorLoop, nullptr, MONITOR_STACK); rc != 0) {
        std::fprintf(errors, "Cannot start the monitor thread (error %u): the readings will not be refreshed\n",
                     unsigned(rc));
        started = false;
    }
    return started;
}

const std::string& CycleFailureText() { return cycleFailureText; }

void ReleaseCycle() { refreshSemaphore.Signal(); }
void RequestCycle() { refreshSemaphore.Notify(); }
void RequestAlarmBeep() { beepSemaphore.Notify(); }

void PublishChannel(USHORT controlId, const char* text, bool alarm) {
    const HWND dialog = mainDialogWindow.load(std::memory_order_relaxed);
    // The box is found once for its three calls (a search of the dialog's
    // items each time was most of the cycle's work).
    const HWND box = WinWindowFromID(dialog, controlId);
    // The box is asked on every cycle, whatever the alarm, as the label is set.
    const bool checked = LONGFROMMR(WinSendMsg(box, BM_QUERYCHECK, MPVOID, MPVOID)) == 1;
    readingHistory.Record(HistorySlotOfControl(controlId), text);
    if (checked && alarm) RequestAlarmBeep();
    NoteChannelAlarm(alarmHooks, controlId, checked, alarm, text);
    if (frameMinimized.load(std::memory_order_relaxed)) return;
    const ColourRgb colour = AlarmColour(alarm);
    const BYTE value[3] = {colour.blue, colour.green, colour.red};
    WinSetPresParam(box, PP_FOREGROUNDCOLOR, sizeof value, value);
    // An alarm's label is drawn on its own face; an empty value takes it away.
    const BYTE face[3] = {ALARM_FACE.blue, ALARM_FACE.green, ALARM_FACE.red};
    WinSetPresParam(box, PP_HILITEBACKGROUNDCOLOR, alarm ? sizeof face : 0, alarm ? face : nullptr);
    if (box != NULLHANDLE) WinSetWindowText(box, text);
}

void NoteSlotSources() {
    for (int slot = 0; slot < HISTORY_SLOTS; ++slot) {
        const char* name = KERNEL_SLOT_NAMES[slot];
        const SlotSource* source = chipKind == CHIP_KERNEL ? SelectedSlotSource(name) : nullptr;
        readingHistory.SetSource(slot, SlotSourceText(chipKind, slot, source),
                                 chipKind == CHIP_KERNEL ? SlotOriginText(SelectedSlotOrigin(name)) : "");
    }
}

void RunMonitorCycle() {
    const HMQ queue = WinCreateMsgQueue(anchorBlock, 0);
    if (queue == NULLHANDLE) ReportCycleFailure();
    ServeSourceRequests();
    NoteSlotSources();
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
    RefreshReadingTip();
    if (queue != NULLHANDLE) WinDestroyMsgQueue(queue);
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
