// The window system's core records: the window table, classes, per-thread
// queues, and the one lock that guards all of them. No window procedure and
// no display call other than Wake ever runs with the lock held.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/pm/display/display.h"
#include "platform/pm/gfx/bitmap.h"
#include "platform/pm/gfx/geometry.h"
#include "platform/pm/gfx/region.h"
#include "platform/pm/pm.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/thread_safety.h"

namespace pm::core {

using Clock = std::chrono::steady_clock;

struct ThreadState;

// The one lock.
class CAPABILITY("mutex") TableLock {
public:
    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }
    std::mutex& Native() { return m_; }

private:
    std::mutex m_;
};
TableLock& Lock();

// A registered class: filled in before PutClass publishes it, read-only
// after (the table and its windows hold it const), so read without the lock.
struct ClassInfo {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWords = 0;
    bool pointerTransparent = false;  // statics let clicks through to the parent
    // Opted in by RegisterControlClass: the procedure only repaints on
    // WM_SETWINDOWPARAMS and WM_PRESPARAMCHANGED.
    bool paramsRepaintOnly = false;
};

// Lock rules of the records below, which the analysis checks: every field
// marked GUARDED_BY is read and written with Lock() held; a const field is
// set before the record is published and read freely after; a field marked
// "owner thread" is touched only by the thread the record belongs to (the
// calling thread's own ThreadState, a window's owner), which needs no lock.
// A pointer read out under the lock is a handle for use under the lock: a
// Window* is never kept past the Guard it was found under.

// What a window is. A record of the table (or the desktop's and the object
// window's, which live as long as the table); every field under the lock.
struct Window {
    HWND hwnd GUARDED_BY(Lock()) = 0;
    // Classes never change once registered (shared with the class table).
    std::shared_ptr<const ClassInfo> cls GUARDED_BY(Lock());
    PFNWP proc GUARDED_BY(Lock()) = nullptr;
    std::shared_ptr<ThreadState> thread GUARDED_BY(Lock());  // owner thread; null for the roots
    HWND parent GUARDED_BY(Lock()) = 0;
    HWND owner GUARDED_BY(Lock()) = 0;
    std::vector<HWND> children GUARDED_BY(Lock());  // bottom of the z-order first
    ULONG style GUARDED_BY(Lock()) = 0;
    USHORT id GUARDED_BY(Lock()) = 0;
    LONG x GUARDED_BY(Lock()) = 0, y GUARDED_BY(Lock()) = 0, cx GUARDED_BY(Lock()) = 0, cy GUARDED_BY(Lock()) = 0;
    std::string text GUARDED_BY(Lock());
    std::vector<uint8_t> words GUARDED_BY(Lock());
    std::map<ULONG, std::string> presParams GUARDED_BY(Lock());
    // The pointer is under the lock (a send from another thread serves its
    // fast path through it, locked); the record it points to is the owner
    // thread's, apart from the atomics ServeFast touches.
    std::unique_ptr<ControlState> state GUARDED_BY(Lock());
    bool minimized GUARDED_BY(Lock()) = false;
    bool destroying GUARDED_BY(Lock()) = false;

    // Top-level windows (children of the desktop) only.
    SurfaceKind kind GUARDED_BY(Lock()) = SurfaceKind::FRAME;
    // The pointer is under the lock; the pixels are the owner thread's (it
    // paints them and hands them to the display with the lock let go, and it
    // alone replaces or frees the bitmap).
    std::unique_ptr<gfx::Bitmap> surface GUARDED_BY(Lock());
    bool surfaceCreated GUARDED_BY(Lock()) = false;
    gfx::Region dirty GUARDED_BY(Lock());  // surface coordinates
};

// A send, or a window operation, handed to the owner thread of a window. The
// request is set when it is made and read by the owner with the lock let go;
// the answer passes back under the lock.
struct SendRecord {
    SendRecord(HWND h, ULONG m, MPARAM p1, MPARAM p2, std::function<MRESULT()> fn)
        : hwnd(h), msg(m), mp1(p1), mp2(p2), call(std::move(fn)) {}

    const HWND hwnd;
    const ULONG msg;
    const MPARAM mp1, mp2;
    const std::function<MRESULT()> call;  // a window operation to run on the owner instead
    MRESULT result GUARDED_BY(Lock()) = 0;
    bool done GUARDED_BY(Lock()) = false;
    bool failed GUARDED_BY(Lock()) = false;
    std::shared_ptr<ThreadState> sender GUARDED_BY(Lock());
};

// One of a thread's timers (ThreadState::timers): under the lock with them.
struct Timer {
    HWND hwnd GUARDED_BY(Lock()) = 0;
    ULONG id GUARDED_BY(Lock()) = 0;
    std::chrono::milliseconds period GUARDED_BY(Lock()){0};
    Clock::time_point due GUARDED_BY(Lock());
};

// Raw input waiting for the display thread to route it when it reads its
// queue. A value: the queue of them is under the lock, a copy is anyone's.
struct InputEvent {
    enum Kind { MOVE, BUTTON, KEY, ACTIVATE, MOVED, MINIMIZED, CLOSE, LEAVE, DECORATED } kind = MOVE;
    int x = 0, y = 0;
    int button = 0;
    bool down = false;
    int clicks = 0;
    USHORT vk = 0, ch = 0, kc = 0;
    SurfaceId surface = 0;
    bool flag = false;
    Clock::time_point time{};
};

// A thread's record: its queue under the lock, and what only the thread
// itself touches.
struct ThreadState {
    // Made by the thread itself, on its first call (CurrentThread).
    const std::thread::id tid = std::this_thread::get_id();
    bool hasQueue GUARDED_BY(Lock()) = false;
    HMQ hmq GUARDED_BY(Lock()) = 0;
    std::condition_variable cv;  // waited on with Lock() held
    bool wakePending GUARDED_BY(Lock()) = false;
    std::deque<QMSG> posted GUARDED_BY(Lock());
    std::deque<std::shared_ptr<SendRecord>> sent GUARDED_BY(Lock());
    std::vector<Timer> timers GUARDED_BY(Lock());
    bool paintRequested GUARDED_BY(Lock()) = false;
    bool isDisplayThread GUARDED_BY(Lock()) = false;
    // Owner threads this thread asked to repaint without waking them yet: a
    // thread with a queue wakes them once, when it next blocks, sends across,
    // or ends its queue, so that a burst of control calls costs one repaint.
    std::vector<std::shared_ptr<ThreadState>> owedWakes GUARDED_BY(Lock());

    // Owner thread: no other thread reads or writes these.
    int nesting = 0;
    bool button1Down = false;  // as of the last dispatched pointer message
    ERRORID lastError = 0;
    std::string lastErrorText;
};

// Holds the lock from its construction to its end, with unlock and lock in
// between. A function handed its caller's guard (and annotated as needing the
// lock) lets it go and takes it again with Release and Reacquire.
class SCOPED_CAPABILITY Guard {
public:
    explicit Guard(TableLock& lock) ACQUIRE(lock) : lk_(lock.Native()) {}
    ~Guard() RELEASE() {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    void lock() ACQUIRE() { lk_.lock(); }
    void unlock() RELEASE() { lk_.unlock(); }
    void Release() RELEASE(Lock()) NO_THREAD_SAFETY_ANALYSIS { lk_.unlock(); }
    void Reacquire() ACQUIRE(Lock()) NO_THREAD_SAFETY_ANALYSIS { lk_.lock(); }
    // For a condition variable's wait, which releases and retakes it inside.
    std::unique_lock<std::mutex>& Native() { return lk_; }

private:
    std::unique_lock<std::mutex> lk_;
};

// Asserts, in debug and test builds, that the calling thread owns the window
// (the rules marked "owner thread"; lock held); nothing in release builds.
void AssertOwnerThread(const Window* w) REQUIRES(Lock());

// Everything below that takes no Guard expects the lock to be held.
Window* Find(HWND hwnd) REQUIRES(Lock());  // nullptr for unknown or destroyed windows
// True while the window runs its class's own procedure (not subclassed), so
// what the class promises about its messages holds for it.
bool RunsClassProc(const Window* w) REQUIRES(Lock());
// True when another thread may change the window's text or presentation
// parameters under the lock, without a message: a built-in control class
// that opted in and is not subclassed.
bool ParamsServedUnderLock(const Window* w) REQUIRES(Lock());
Window* Desktop() REQUIRES(Lock());
Window* ObjectWindow() REQUIRES(Lock());
// The calling thread's record (its own; lock not needed); created on first use.
std::shared_ptr<ThreadState> CurrentThread();
ThreadState* ThreadOfQueue(HMQ hmq) REQUIRES(Lock());
std::shared_ptr<const ClassInfo> FindClass(std::string_view name) REQUIRES(Lock());
void PutClass(std::shared_ptr<const ClassInfo> cls) REQUIRES(Lock());
HMQ RegisterQueue(const std::shared_ptr<ThreadState>& ts) REQUIRES(Lock());
void UnregisterQueue(HMQ hmq) REQUIRES(Lock());
HWND NewHandle() REQUIRES(Lock());
void Insert(std::unique_ptr<Window> w) REQUIRES(Lock());
std::unique_ptr<Window> Remove(HWND hwnd) REQUIRES(Lock());
std::vector<Window*> WindowsOfThread(const ThreadState* ts) REQUIRES(Lock());

// Sets the calling thread's last error (lock not needed).
void SetError(ERRORID id, const char* text);

// Wakes the thread (lock held).
void WakeLocked(ThreadState& ts) REQUIRES(Lock());
// Delivers the wakes this thread owes (lock held).
void DeliverOwedWakesLocked(ThreadState& me) REQUIRES(Lock());
// Blocks the calling thread until woken or until deadline (lock held on
// entry and exit; released while waiting).
void WaitLocked(Guard& lk, ThreadState& ts, const Clock::time_point* deadline) REQUIRES(Lock());

// The timers' clock: the steady clock unless a test sets its own (null puts
// the steady clock back). Lock not needed.
using ClockSource = Clock::time_point (*)();
void SetTimerClock(ClockSource now);
Clock::time_point TimerNow();

// True while a send from another thread waits for the calling thread to
// serve it (takes the lock).
bool SendWaitingForThisThread();

// Geometry (lock held).
Window* TopLevelOf(Window* w) REQUIRES(Lock());  // nullptr under HWND_OBJECT
bool IsOnScreen(Window* w) REQUIRES(Lock());     // visible up to a shown, unminimised top-level
// Offset of w's lower-left corner inside its top-level window (0, 0 for the
// top-level itself).
void OffsetInTopLevel(Window* w, LONG* dx, LONG* dy) REQUIRES(Lock());
// Position of w's lower-left corner on the screen (false under HWND_OBJECT).
bool ScreenOrigin(Window* w, LONG* sx, LONG* sy) REQUIRES(Lock());
// Marks r (w's coordinates) for repainting; the whole window when r is null.
void InvalidateLocked(Window* w, const gfx::Rect* r) REQUIRES(Lock());

// Posts to the window's thread (lock held).
BOOL PostLocked(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) REQUIRES(Lock());
BOOL PostTo(ThreadState* ts, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) REQUIRES(Lock());
ULONG MessageTime();

// Calling window procedures (lock NOT held).
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) EXCLUDES(Lock());
// Runs fn on the thread that owns hwnd (directly when that is the caller);
// ok is false when the window is gone or its thread has no queue.
MRESULT RunOnOwner(HWND hwnd, const std::function<MRESULT()>& fn, bool* ok) EXCLUDES(Lock());
// Serves every send waiting for the calling thread (lock held; released
// while each runs).
void ServeSentLocked(Guard& lk, ThreadState& ts) REQUIRES(Lock());

// Reads the next message for the calling thread: sends are served, then
// posted messages, routed input, paints and due timers are looked at. With
// wait false returns false when nothing is there.
bool NextMessage(QMSG* out, HWND filter, ULONG first, ULONG last, bool remove, bool wait);
// Routes raw input into window messages for the calling (display) thread
// (lock held); true when a message was produced into *out.
bool RouteInputLocked(Guard& lk, ThreadState& ts, QMSG* out) REQUIRES(Lock());
// Paints every dirty top-level window of the calling thread (lock NOT held).
void PaintDirty(ThreadState& ts) EXCLUDES(Lock());

// Display (lock held or not; the pointer is stable between WinInitialize and
// the last WinTerminate).
Display* TheDisplay();
ThreadState* DisplayThread() REQUIRES(Lock());
void SetDisplayThread(ThreadState* ts) REQUIRES(Lock());
// After the display was lost: the core no longer uses it (TheDisplay() is
// null from then on); returns it, left unclosed.
Display* DetachDisplay();

// The end of the session (session_end.cpp). The session signals are caught
// while a display thread exists. TakeEndRequest: a signal or a lost display
// asked for the end since the last call. EndIfDisplayLost ends the process
// with EXIT_DISPLAY_LOST once the display was lost (at WinTerminate).
void CatchSessionSignals(bool on) REQUIRES(Lock());
bool TakeEndRequest();
void EndIfDisplayLost();

// Window operations used across the core (owner thread, lock NOT held).
BOOL SetWindowPosNow(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) EXCLUDES(Lock());
// Activates the top-level window (0: none). fromPlatform: the desktop did it,
// so the display is not told; keepFocus: leave the focus alone.
void SetActiveNow(HWND top, bool fromPlatform, bool keepFocus = false) EXCLUDES(Lock());
void SetFocusNow(HWND hwnd) EXCLUDES(Lock());
void DestroyNow(HWND hwnd) EXCLUDES(Lock());

// The surface kind the next top-level window created on this thread gets.
void SetNextSurfaceKind(SurfaceKind kind);
// Makes a surface for a window that just became a child of the desktop
// (lock held on entry; released around the display call), and takes one
// away (lock NOT held).
void CreateSurfaceLocked(Guard& lk, Window* w) REQUIRES(Lock());
void DestroySurface(HWND h) EXCLUDES(Lock());

// Pointer and modality (lock held).
HWND CaptureWindow() REQUIRES(Lock());
void SetCaptureLocked(HWND hwnd) REQUIRES(Lock());
POINTL PointerPos() REQUIRES(Lock());
HWND FocusWindow() REQUIRES(Lock());
HWND ActiveWindow() REQUIRES(Lock());
void PushModal(HWND dlg) REQUIRES(Lock());
bool PopModal(HWND dlg) REQUIRES(Lock());  // true when dlg was on the modal stack
bool InputAllowedLocked(Window* target) REQUIRES(Lock());

// Tips (lock held): the pointer is over target (0: over none of the
// program's windows), so a tip starts its hover time, or goes; a key, a
// button or a menu dismisses the tip of the tool under the pointer.
void TipPointerLocked(HWND target) REQUIRES(Lock());
void TipDismissLocked() REQUIRES(Lock());

// Menus: the open popup menu chain (lock held).
HWND MenuModeWindow() REQUIRES(Lock());
void SetMenuModeLocked(HWND menu) REQUIRES(Lock());

// System values (lock not needed).
LONG SysValue(LONG id);

// Frame helpers (frame.cpp).
void FormatFrame(HWND frame);
// What a frame's own decoration takes: its edge on every side and the title
// bar's row at the top (0 when it has no title bar controls or the desktop
// decorates it).
struct FrameChrome {
    LONG border = 0;
    LONG titleRow = 0;
    bool desktopDecorated = false;
};
FrameChrome FrameChromeOf(HWND frame) EXCLUDES(Lock());
// The desktop starts or stops decorating a top-level frame: the frame drops
// or brings back its own title bar, buttons and edge, its inside keeping its
// size and its lower-left corner its place.
void SetFrameDesktopDecorated(HWND frame, bool decorated) EXCLUDES(Lock());
MRESULT EXPENTRY FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
struct FrameState;
FrameState* FrameStateOf(HWND hwnd);
// Dialog state on a frame window: true when hwnd is a dialog.
bool IsDialog(HWND hwnd);
void RegisterCoreClasses();
// Where the focus goes when a top-level window is activated, and the record
// of the last focus inside each top-level window (dialog.cpp).
HWND DefaultFocusFor(HWND top);
void NoteFocus(HWND hwnd);

// Text helpers.
std::string CopyText(PCSZ text);

}  // namespace pm::core
