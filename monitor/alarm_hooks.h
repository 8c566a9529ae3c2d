// The alarm command (TORVIS_ALARM_COMMAND) and the alarm log
// (TORVIS_ALARM_LOG): told when a checked channel goes into alarm and when
// that channel leaves it again.
//
// A channel is announced when its box is checked and it is in alarm while it
// was not announced; an announced channel is cleared when it is no longer in
// alarm, whatever its box says by then (so every entry in the log gets its
// clearance, and unchecking a box silences its sound without pretending the
// reading is fine). A channel that stays in alarm over many cycles is
// announced once.
//
// The command runs through /bin/sh -c with TORVIS_SLOT, TORVIS_TEXT,
// TORVIS_VALUE and TORVIS_STATE in its environment; those values never enter
// the command line. It is started without waiting and reaped at the end of
// each monitor cycle; each channel has at most one command running, and a
// crossing that comes while it runs waits for it (only the latest waits, and
// none when it gives the state the running command already tells). A command
// still running ALARM_COMMAND_TIME_LIMIT_MS after its start gets SIGTERM at
// the next cycle, and SIGKILL at the first cycle ALARM_COMMAND_KILL_GRACE_MS
// after that. A command runs as long as anything in its process group does
// (what the shell started, also after the shell ended), and the signals go to
// the whole group. At the program's end the platform ends what still runs.
//
// Everything here runs on the monitor thread, after ConfigureAlarmHooks has
// run at start-up before that thread starts.
#pragma once

#include <string>
#include <vector>

#include "platform/os/child_process.h"
#include "platform/os/os_types.h"
#include "sensors/sensor_readings.h"

inline constexpr int ALARM_HOOK_CHANNELS = 12;  // check boxes 3001 to 3012
inline constexpr ULONG ALARM_COMMAND_TIME_LIMIT_MS = 10000;
inline constexpr ULONG ALARM_COMMAND_KILL_GRACE_MS = 2000;

enum class AlarmState : uint8_t { ALARM, CLEAR };

// "alarm" or "clear".
const char* AlarmStateWord(AlarmState state);

// The host services the hooks use; tests give their own.
struct AlarmHookServices {
    // The command through the shell; its process id, or 0 with *error set.
    PID (*start)(const std::string& commandLine, const std::vector<std::string>& environment, int* error);
    // CHILD_RUNNING, or the exit status of the reaped command.
    int (*poll)(PID pid);
    void (*signal)(PID pid, bool kill);
    // Appends line and a line feed to the file and flushes it; false with
    // *error set when the file cannot be opened or written.
    bool (*appendLine)(const std::string& path, const std::string& line, int* error);
    // Local time now in ISO 8601 with its offset: "2024-05-01T14:03:07+02:00".
    std::string (*timestamp)();
    // One message for standard error.
    void (*report)(const std::string& message);
    // Milliseconds, a running count.
    ULONG (*clock)();
};
extern const AlarmHookServices HOST_ALARM_HOOK_SERVICES;

// One channel's command: the one running, and the crossing waiting for it.
struct AlarmCommandSlot {
    PID pid = 0;  // 0: none running
    AlarmState runningState = AlarmState::CLEAR;
    ULONG startedAt = 0;
    bool terminated = false;  // SIGTERM sent
    ULONG terminatedAt = 0;
    bool killed = false;  // SIGKILL sent
    bool pending = false;
    AlarmState pendingState = AlarmState::CLEAR;
    std::string pendingText, pendingValue;
};

struct AlarmHookChannel {
    bool announced = false;  // in alarm as far as the command and the log were told
    bool crossed = false;    // announced or cleared in the current cycle
    char text[32] = {};      // the text of that cycle, code page 437
    AlarmCommandSlot command;
};

struct AlarmHooks {
    bool enabled = false;
    std::string command;                   // empty: no command
    std::string logPath;                   // empty: no log
    std::vector<std::string> environment;  // what each command gets besides its four values
    AlarmHookChannel channels[ALARM_HOOK_CHANNELS];
    bool commandFailureReported = false;
    bool logFailureReported = false;
    const AlarmHookServices* services = &HOST_ALARM_HOOK_SERVICES;
};

// The program's hooks, used by the monitor cycle.
extern AlarmHooks alarmHooks;

// Starts afresh from the values of TORVIS_ALARM_COMMAND and TORVIS_ALARM_LOG
// (null or empty: not used) and the program's environment, from which earlier
// TORVIS_SLOT, TORVIS_TEXT, TORVIS_VALUE and TORVIS_STATE entries are dropped.
void ConfigureAlarmHooks(AlarmHooks& hooks, const char* command, const char* logPath,
                         const std::vector<std::string>& environment);

// For every channel the cycle publishes: whether its box is checked and it is
// in alarm, and its text. Does nothing but note the crossing.
void NoteChannelAlarm(AlarmHooks& hooks, USHORT controlId, bool checked, bool alarm, const char* text);

// After the cycle's last channel: reaps and ends earlier commands, then
// writes a log line and starts (or queues) the command for each channel
// that crossed in this cycle, with its value from the snapshot. Never waits.
void FinishAlarmCycle(AlarmHooks& hooks, const SensorReadings& snapshot);

// The slot name of a check box 3001..3012 ("Fan1", "VCore", "Temp3"), or null.
const char* AlarmChannelLabel(USHORT controlId);
