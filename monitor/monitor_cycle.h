// The monitor thread and the refresh cycle, and the beeper thread. Each
// refresh tick of the main sensor window releases one cycle; a tick that comes
// while a cycle runs is dropped. A cycle reads one snapshot and publishes the
// twelve channels to the main sensor window's check boxes: the reading as the
// label, its colour, and an alarm sound for a checked channel in alarm.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "monitor/counting_semaphore.h"
#include "platform/os/dos_thread.h"
#include "platform/pm/pm.h"
#include "resources/resource_ids.h"

// Released once at main-window start and on every refresh tick; the monitor
// thread waits on it.
extern CountingSemaphore refreshSemaphore;
// Released for a checked channel in alarm; the beeper thread waits on it.
extern CountingSemaphore beepSemaphore;

// The main sensor window, read by the monitor thread on every channel. Set by
// the window before the first cycle is released and cleared before the
// window is destroyed, so a cycle never reaches a destroyed window through it.
extern std::atomic<HWND> mainDialogWindow;

// Starts the beeper thread (BeepLoop) and the monitor thread (MonitorLoop)
// with start; both block at once. Called once at program start-up, before
// any window exists: a thread that cannot be started is said in one line on
// errors, and the result is false. The program goes on without it.
using ThreadStarter = APIRET (*)(PFNTHREAD procedure, TID* tid, ULONG stackSize);
bool StartMonitoring(ThreadStarter start = DosCreateThread, std::FILE* errors = stderr);

// Posted to the main sensor window when a cycle could not make its message
// queue; the window shows CycleFailureText() in the error box. Posted once a
// run, since the cause does not go away between ticks.
inline constexpr ULONG WM_CYCLE_FAILED = WM_USER + 0x100;
// The window system's text for the first failure; written before the post.
const std::string& CycleFailureText();

// Signal: the first cycle runs even if the monitor thread is not yet waiting.
void ReleaseCycle();
// Notify: one cycle if the monitor thread is idle, nothing while one runs.
void RequestCycle();
// Notify the beeper: one two-tone sound if it is idle, nothing while one plays.
void RequestAlarmBeep();

// Tells the reading history where each slot's reading comes from now.
void NoteSlotSources();

// One refresh: a message queue for the calling thread, one snapshot, the
// baseline follows it while learning, the twelve channels in the order fans,
// temperatures, voltages, and the queue destroyed again. A queue that cannot
// be made is reported (WM_CYCLE_FAILED) and the cycle goes on without it.
void RunMonitorCycle();
// The monitor thread: waits for a release, then runs one cycle, for ever.
void MonitorLoop();
// The beeper thread: waits for a request, then 1000 Hz and 2000 Hz for 100 ms
// each, for ever.
void BeepLoop();

// Requests the alarm sound when the channel's box is checked and alarm is on;
// unless the frame is minimised, sets the box's label colour and text.
void PublishChannel(USHORT controlId, const char* text, bool alarm);
