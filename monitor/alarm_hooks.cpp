/*
 * Turns the alarm flags of each monitor cycle into log lines and shell commands. During the cycle
 * NoteChannelAlarm only marks which channels changed; FinishAlarmCycle, called after the last
 * channel, first looks after the commands of earlier cycles and then acts on the marks. Both work
 * on one AlarmHooks object, which holds a mark and a command slot per channel, and reach the
 * system only through its services table. Until ConfigureAlarmHooks has set a command or a log
 * path, both return at once.
 */
#include "monitor/alarm_hooks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "monitor/reading_value.h"
#include "platform/os/info_seg.h"
#include "platform/pm/gfx/cp437.h"
#include "resources/resource_ids.h"

AlarmHooks alarmHooks;

namespace {

// A channel's table index is its control id minus this, so the ids must stay consecutive and in
// table order: 3004 gives index 3, VCore.
constexpr USHORT FIRST_CONTROL = CHK_FAN1;

struct HookChannel {
    const char* label;
    ReadingKind kind;
    // Counts from 0 within the kind, not within the table: 5V stands at index 5 but is voltage
    // slot 2.
    int slot;
};
// By check box id from CHK_FAN1.
constexpr HookChannel HOOK_CHANNELS[ALARM_HOOK_CHANNELS] = {
    {"Fan1", ReadingKind::FAN, 0},          {"Fan2", ReadingKind::FAN, 1},
    {"Fan3", ReadingKind::FAN, 2},          {"VCore", ReadingKind::VOLTAGE, 0},
    {"3_3V", ReadingKind::VOLTAGE, 1},      {"5V", ReadingKind::VOLTAGE, 2},
    {"M5V", ReadingKind::VOLTAGE, 3},       {"12V", ReadingKind::VOLTAGE, 4},
    {"M12V", ReadingKind::VOLTAGE, 5},      {"Temp1", ReadingKind::TEMPERATURE, 0},
    {"Temp2", ReadingKind::TEMPERATURE, 1}, {"Temp3", ReadingKind::TEMPERATURE, 2},
};

// The equals sign is part of each prefix, so a longer name that merely begins the same way is not
// matched. StartCommand spells the four names again, and the two places must agree.
constexpr const char* COMMAND_VARIABLES[] = {"TORVIS_SLOT=", "TORVIS_TEXT=", "TORVIS_VALUE=", "TORVIS_STATE="};

// Exit statuses of the shell for a command it could not find or run.
constexpr int SHELL_CANNOT_EXECUTE = 126;
constexpr int SHELL_NOT_FOUND = 127;

PID HostStart(const std::string& commandLine, const std::vector<std::string>& environment, int* error) {
    return StartShellCommand("/bin/sh", commandLine, environment, error);
}

bool HostAppendLine(const std::string& path, const std::string& line, int* error) {
    // Opening anew for each line means that a log moved or deleted meanwhile is created again by
    // the next crossing.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        *error = errno;
        return false;
    }
    const std::string whole = line + "\n";
    bool ok = std::fputs(whole.c_str(), file) >= 0 && std::fflush(file) == 0;
    // Saved before fclose, which may change errno. The file is closed after a failed write too,
    // but an error from closing counts only if the write went well.
    if (!ok) *error = errno;
    if (std::fclose(file) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    return ok;
}

std::string HostTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    // %z gives "+0200"; ISO 8601's extended form wants "+02:00".
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    // Too short to end in an offset; strftime also returns 0 when the text does not fit. Otherwise
    // the last two digits are split off: of 24 characters the first 22 end in "+02", and ":00"
    // follows.
    if (n < 5) return std::string(text, n);
    std::string stamp(text, n - 2);
    stamp.append(":").append(text + n - 2, 2);
    return stamp;
}

void HostReport(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }

AlarmHookChannel* ChannelOf(AlarmHooks& hooks, USHORT controlId) {
    const int index = int(controlId) - FIRST_CONTROL;
    return index >= 0 && index < ALARM_HOOK_CHANNELS ? &hooks.channels[index] : nullptr;
}

void ReportCommandFailure(AlarmHooks& hooks, const std::string& why) {
    // One flag covers failed starts and the shell's statuses 126 and 127, so a bad command is
    // reported once, not at every crossing, until the hooks are configured again.
    if (hooks.commandFailureReported) return;
    hooks.commandFailureReported = true;
    hooks.services->report("TORVIS_ALARM_COMMAND: " + why);
}

void StartCommand(AlarmHooks& hooks, int index, AlarmState state, const std::string& text, const std::string& value,
                  ULONG now) {
    AlarmCommandSlot& slot = hooks.channels[index].command;
    // Cleared before the start, so a failed start is not retried in the next cycle. Only the flag
    // may change here: text and value can be references to this slot's own pending strings.
    slot.pending = false;
    // A copy, so that the four values of one command do not pile up in the shared list.
    std::vector<std::string> environment = hooks.environment;
    environment.push_back(std::string("TORVIS_SLOT=") + HOOK_CHANNELS[index].label);
    environment.push_back("TORVIS_TEXT=" + text);
    environment.push_back("TORVIS_VALUE=" + value);
    environment.push_back(std::string("TORVIS_STATE=") + AlarmStateWord(state));
    int error = 0;
    const PID pid = hooks.services->start(hooks.command, environment, &error);
    if (pid == 0) {
        // ECANCELED: the program is ending, and no command may outlive it.
        if (error != ECANCELED) ReportCommandFailure(hooks, std::string("cannot be started: ") + std::strerror(error));
        return;
    }
    slot.pid = pid;
    slot.runningState = state;
    slot.startedAt = now;
    slot.terminated = slot.killed = false;
}

// Reaps an ended command; ends one that has run too long.
void ServiceCommand(AlarmHooks& hooks, AlarmCommandSlot& slot, ULONG now) {
    if (slot.pid == 0) return;
    const int status = hooks.services->poll(slot.pid);
    if (status != CHILD_RUNNING) {
        // The child is reaped and the system may reuse its id, so it must not be polled or
        // signalled again.
        slot.pid = 0;
        if (status == SHELL_CANNOT_EXECUTE || status == SHELL_NOT_FOUND)
            ReportCommandFailure(hooks, "cannot be run (the shell ended with status " + std::to_string(status) + ")");
        return;
    }
    // A command started at 5000 is due from 15000 on. If that cycle comes at 15400, the kill is
    // due from 17400, because the grace counts from the signal actually sent. The slot stays
    // occupied until poll reports the end.
    if (!slot.terminated && now - slot.startedAt >= ALARM_COMMAND_TIME_LIMIT_MS) {
        hooks.services->signal(slot.pid, false);
        slot.terminated = true;
        slot.terminatedAt = now;
    } else if (slot.terminated && !slot.killed && now - slot.terminatedAt >= ALARM_COMMAND_KILL_GRACE_MS) {
        hooks.services->signal(slot.pid, true);
        slot.killed = true;
    }
}

void WriteLogLine(AlarmHooks& hooks, int index, AlarmState state, const std::string& text) {
    const std::string line =
        hooks.services->timestamp() + " " + HOOK_CHANNELS[index].label + " " + AlarmStateWord(state) + " " + text;
    int error = 0;
    // Every crossing tries the file again; only the message is limited to the first failure.
    if (!hooks.services->appendLine(hooks.logPath, line, &error) && !hooks.logFailureReported) {
        hooks.logFailureReported = true;
        hooks.services->report("TORVIS_ALARM_LOG: cannot write " + hooks.logPath + ": " + std::strerror(error));
    }
}

}  // namespace

const AlarmHookServices HOST_ALARM_HOOK_SERVICES = {
    HostStart, PollChild, SignalChild, HostAppendLine, HostTimestamp, HostReport, InfoSegMsecs,
};

const char* AlarmStateWord(AlarmState state) { return state == AlarmState::ALARM ? "alarm" : "clear"; }

const char* AlarmChannelLabel(USHORT controlId) {
    const int index = int(controlId) - FIRST_CONTROL;
    return index >= 0 && index < ALARM_HOOK_CHANNELS ? HOOK_CHANNELS[index].label : nullptr;
}

void ConfigureAlarmHooks(AlarmHooks& hooks, const char* command, const char* logPath,
                         const std::vector<std::string>& environment) {
    // Kept across the reset, which would otherwise put the host's table back in place of one a
    // caller had set.
    const AlarmHookServices* services = hooks.services;
    hooks = AlarmHooks{};
    hooks.services = services;
    hooks.command = command ? command : "";
    hooks.logPath = logPath ? logPath : "";
    hooks.enabled = !hooks.command.empty() || !hooks.logPath.empty();
    for (const std::string& entry : environment) {
        bool ours = false;
        // Searching from position 0 only makes this a test for the beginning of the entry.
        // Dropping old entries keeps each name from appearing twice in a command's environment.
        for (const char* prefix : COMMAND_VARIABLES) ours = ours || entry.rfind(prefix, 0) == 0;
        if (!ours) hooks.environment.push_back(entry);
    }
}

void NoteChannelAlarm(AlarmHooks& hooks, USHORT controlId, bool checked, bool alarm, const char* text) {
    if (!hooks.enabled) return;
    AlarmHookChannel* channel = ChannelOf(hooks, controlId);
    if (!channel) return;
    const bool inAlarm = channel->announced ? alarm : checked && alarm;
    if (inAlarm == channel->announced) return;
    channel->announced = inAlarm;
    channel->crossed = true;
    // Copied because the caller's string need not outlive the call; text beyond 31 bytes is cut,
    // and null becomes empty.
    std::snprintf(channel->text, sizeof channel->text, "%s", text ? text : "");
}

void FinishAlarmCycle(AlarmHooks& hooks, const SensorReadings& snapshot) {
    if (!hooks.enabled) return;
    const ULONG now = hooks.services->clock();
    const bool commands = !hooks.command.empty();
    // Earlier commands first: one that has ended frees its channel for the
    // crossing that waited for it, and then for this cycle's.
    if (commands) {
        for (int i = 0; i < ALARM_HOOK_CHANNELS; ++i) {
            AlarmCommandSlot& slot = hooks.channels[i].command;
            ServiceCommand(hooks, slot, now);
            if (slot.pid == 0 && slot.pending)
                StartCommand(hooks, i, slot.pendingState, slot.pendingText, slot.pendingValue, now);
        }
    }

    for (int i = 0; i < ALARM_HOOK_CHANNELS; ++i) {
        AlarmHookChannel& channel = hooks.channels[i];
        if (!channel.crossed) continue;
        // Taken back before the log and command branches, so the crossing is handled once even
        // when only a log is in use.
        channel.crossed = false;
        const AlarmState state = channel.announced ? AlarmState::ALARM : AlarmState::CLEAR;
        const std::string text = gfx::Cp437ToUtf8(channel.text);
        if (!hooks.logPath.empty()) WriteLogLine(hooks, i, state, text);
        if (!commands) continue;
        const ReadingValue value = ChannelValue(HOOK_CHANNELS[i].kind, snapshot, HOOK_CHANNELS[i].slot);
        // An unavailable reading still sets TORVIS_VALUE, but to nothing.
        const std::string valueText = value.available ? FormatReadingNumber(value.value) : "";
        AlarmCommandSlot& slot = channel.command;
        // If the first loop has just started a waiting command, this cycle's crossing finds the
        // channel busy and queues behind it, which keeps the order.
        if (slot.pid == 0) {
            StartCommand(hooks, i, state, text, valueText, now);
        } else if (state == slot.runningState) {
            // While an alarm command runs, a clear waits; if the alarm returns first, the clear is
            // dropped and no second alarm command starts. The log still has all three lines.
            slot.pending = false;  // back to what the running command tells
        } else {
            slot.pending = true;
            slot.pendingState = state;
            slot.pendingText = text;
            slot.pendingValue = valueText;
        }
    }
}
