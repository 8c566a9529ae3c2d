// Message queues per thread, posting and sending within and across threads,
// reading and dispatching, and timers.

#include <algorithm>
#include <atomic>

#include "platform/pm/core.h"

namespace pm::core {
namespace {

// Moves messages between threads under one lock, with a ThreadState per thread that holds its
// posted messages, incoming sends and timers. NextMessage is the centre: it serves sends, then
// looks for posted messages, input, painting and due timers in that order, and sleeps in
// WaitLocked when there is nothing. A send to another thread puts a record in that thread's list
// and waits for the reply while still serving its own sends, so two threads sending to each other
// do not block. Window procedures are called with the lock released, so state must be looked up
// again afterwards.
constexpr int MAX_NESTING = 250;             // window procedures within each other
constexpr size_t DEFAULT_QUEUE_SIZE = 4096;  // posted messages per queue

// The one thread that sleeps in the display's Wait instead of on its condition variable; null when
// no such thread exists.
ThreadState* displayThread GUARDED_BY(Lock()) = nullptr;

// The range includes both ends, and 0 with 0 means any message. A window filter matches that
// window alone, so messages posted without a window, WM_QUIT among them, stay queued during a
// filtered read.
bool Matches(const QMSG& q, HWND filter, ULONG first, ULONG last) {
    if (filter && q.hwnd != filter) return false;
    if (first == 0 && last == 0) return true;
    return q.msg >= first && q.msg <= last;
}

// Milliseconds since the first call, so only differences between two values mean anything.
ULONG NowMs() {
    static const Clock::time_point start = Clock::now();
    return ULONG(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Null selects the normal clock. Relaxed order is enough because no other data depends on the
// pointer.
std::atomic<ClockSource> timerClock{nullptr};

}  // namespace

void SetTimerClock(ClockSource now) { timerClock.store(now, std::memory_order_relaxed); }

Clock::time_point TimerNow() {
    const ClockSource now = timerClock.load(std::memory_order_relaxed);
    return now ? now() : Clock::now();
}

bool SendWaitingForThisThread() {
    auto me = CurrentThread();
    Guard lk(Lock());
    return !me->sent.empty();
}

ThreadState* DisplayThread() { return displayThread; }
// Call with the lock held. The flag in the old thread is cleared before the new one is set, so at
// most one thread has it, and setting the same thread again works too.
void SetDisplayThread(ThreadState* ts) {
    if (displayThread) displayThread->isDisplayThread = false;
    displayThread = ts;
    if (ts) ts->isDisplayThread = true;
    CatchSessionSignals(ts != nullptr);
}

void WakeLocked(ThreadState& ts) {
    // Remembers a wake that comes while the thread is not yet waiting; WaitLocked then returns at
    // once instead of sleeping through it.
    ts.wakePending = true;
    ts.cv.notify_all();
    // The display thread may be blocked inside the display and would not notice its condition
    // variable.
    if (ts.isDisplayThread)
        if (Display* d = TheDisplay()) d->Wake();
}

// Must run before this thread blocks, or the threads that are owed a wake would sleep for as long
// as it does.
void DeliverOwedWakesLocked(ThreadState& me) {
    for (auto& ts : me.owedWakes) WakeLocked(*ts);
    me.owedWakes.clear();
}

// Returns after a wake, at the deadline or for no reason at all, so callers must check their
// condition again in a loop. A null deadline waits without limit.
void WaitLocked(Guard& lk, ThreadState& ts, const Clock::time_point* deadline) {
    DeliverOwedWakesLocked(ts);
    if (ts.wakePending) {
        ts.wakePending = false;
        return;
    }
    Display* d = ts.isDisplayThread ? TheDisplay() : nullptr;
    if (d) {
        int ms = -1;
        if (deadline) {
            // Rounded up, so 0.4 ms left waits 1 ms; rounding down would give 0 and spin until the
            // deadline. A deadline already past gives 0.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            ms = int(std::max<long long>(0, left));
        }
        // The lock has to be free during the wait, since other threads need it to post or send to
        // this one.
        lk.Release();
        d->Wait(ms);
        lk.Reacquire();
    } else if (deadline) {
        ts.cv.wait_until(lk.Native(), *deadline);
    } else {
        ts.cv.wait(lk.Native());
    }
    ts.wakePending = false;
}

// Looks up the procedure under the lock but calls it without, so it can send, post or destroy its
// own window; the window is not touched afterwards. A failure returns 0, which a procedure may
// also return, so only the error tells them apart.
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto me = CurrentThread();
    PFNWP proc = nullptr;
    {
        Guard lk(Lock());
        Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
        if (!w) {
            SetError(PMERR_INVALID_HWND, "no such window");
            return 0;
        }
        proc = w->proc;
    }
    // Stops a procedure that keeps sending to itself: at depth 250 the call fails with an error
    // instead of exhausting the stack.
    if (me->nesting >= MAX_NESTING) {
        SetError(PMERR_NESTING_TOO_DEEP, "window procedures nested too deeply");
        return 0;
    }
    ++me->nesting;
    MRESULT r = proc(hwnd, msg, mp1, mp2);
    --me->nesting;
    return r;
}

void ServeSentLocked(Guard& lk, ThreadState& ts) {
    while (!ts.sent.empty()) {
        auto rec = ts.sent.front();
        // Removed before the lock is released, so a message loop inside the called procedure does
        // not serve the same record twice.
        ts.sent.pop_front();
        lk.Release();
        MRESULT r = rec->call ? rec->call() : CallProc(rec->hwnd, rec->msg, rec->mp1, rec->mp2);
        lk.Reacquire();
        // Result and done are set in one hold of the lock, so a sender that sees done also sees
        // the result.
        rec->result = r;
        rec->done = true;
        if (rec->sender) WakeLocked(*rec->sender);
    }
}

namespace {

// Hands rec to the owner of w and waits for it, serving sends to this thread
// meanwhile. Lock held.
void SendAcross(Guard& lk, Window* w, const std::shared_ptr<SendRecord>& rec) REQUIRES(Lock()) {
    auto me = CurrentThread();
    rec->sender = me;
    DeliverOwedWakesLocked(*me);
    w->thread->sent.push_back(rec);
    WakeLocked(*w->thread);
    // done is tested again after serving, because the reply can arrive while the lock is released
    // there, and a nested wait may have used up its wake; waiting then could sleep for good.
    while (!rec->done) {
        ServeSentLocked(lk, *me);
        if (rec->done) break;
        WaitLocked(lk, *me, nullptr);
    }
}

}  // namespace

// Runs fn on the thread that owns the window: directly if that is the caller, otherwise through
// the same list as sent messages. ok tells a failure from a function that returns 0.
MRESULT RunOnOwner(HWND hwnd, const std::function<MRESULT()>& fn, bool* ok) {
    auto me = CurrentThread();
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w) {
        SetError(PMERR_INVALID_HWND, "no such window");
        if (ok) *ok = false;
        return 0;
    }
    if (w->thread == me) {
        lk.unlock();
        if (ok) *ok = true;
        return fn();
    }
    if (!w->thread || !w->thread->hasQueue) {
        SetError(PMERR_NO_MSG_QUEUE, "the window's thread has no message queue");
        if (ok) *ok = false;
        return 0;
    }
    auto rec = std::make_shared<SendRecord>(hwnd, 0, 0, 0, fn);
    SendAcross(lk, w, rec);
    if (ok) *ok = !rec->failed;
    if (rec->failed) SetError(PMERR_NO_MSG_QUEUE, "the window's thread ended its message queue");
    return rec->result;
}

// Each pass starts from the top whenever something has run with the lock released, because that
// can have changed the queue. Without wait it returns false when nothing matches; with wait it
// returns false only when the thread has no queue.
bool NextMessage(QMSG* out, HWND filter, ULONG first, ULONG last, bool remove, bool wait) {
    auto me = CurrentThread();
    Guard lk(Lock());
    if (!me->hasQueue) {
        SetError(PMERR_NO_MSG_QUEUE, "the calling thread has no message queue");
        return false;
    }
    DeliverOwedWakesLocked(*me);
    for (;;) {
        // The session ends (a signal, the display lost): the desktop's WM_QUIT.
        if (me->isDisplayThread && TakeEndRequest()) PostTo(me.get(), 0, WM_QUIT, 0, 0);
        ServeSentLocked(lk, *me);
        // Takes the oldest match, which need not be the first in the queue; those skipped keep
        // their order.
        for (auto it = me->posted.begin(); it != me->posted.end(); ++it) {
            if (!Matches(*it, filter, first, last)) continue;
            *out = *it;
            if (remove) me->posted.erase(it);
            return true;
        }
        if (me->isDisplayThread && RouteInputLocked(lk, *me, out)) continue;
        if (me->paintRequested) {
            // Cleared before the lock is released, so a request made during the painting is kept
            // for the next pass.
            me->paintRequested = false;
            lk.unlock();
            PaintDirty(*me);
            lk.lock();
            continue;
        }
        // Timers are not queued but tested here, so they come last. Of several due ones the most
        // overdue goes first, and next collects the earliest time that can end the wait; timers
        // the filter excludes neither fire nor shorten it.
        auto now = TimerNow();
        Timer* due = nullptr;
        Clock::time_point next = Clock::time_point::max();
        for (auto& t : me->timers) {
            if (filter && t.hwnd != filter) continue;
            if (first || last) {
                if (WM_TIMER < first || WM_TIMER > last) continue;
            }
            if (t.due <= now && (!due || t.due < due->due)) due = &t;
            next = std::min(next, t.due);
        }
        if (due) {
            *out = QMSG{};
            out->hwnd = due->hwnd;
            out->msg = WM_TIMER;
            out->mp1 = MPFROMSHORT(USHORT(due->id));
            out->time = NowMs();
            out->ptl = PointerPos();
            // Coalesced: one tick however many periods passed.
            if (remove) due->due = now + due->period;
            return true;
        }
        if (!wait) return false;
        WaitLocked(lk, *me, next == Clock::time_point::max() ? nullptr : &next);
    }
}

ULONG MessageTime() { return NowMs(); }

}  // namespace pm::core

namespace pm {
size_t RunningTimers() {
    core::Guard lk(core::Lock());
    return core::CurrentThread()->timers.size();
}
}  // namespace pm

using namespace pm;
using namespace pm::core;

namespace {

// Guards the start and end of the window system. Where both locks are held this one is taken
// first, so taking them the other way round could deadlock.
Mutex initLock;
int initCount GUARDED_BY(initLock) = 0;
std::atomic<pm::Display*> display{nullptr};
std::atomic<HAB> nextHab{1};

// Destroys the thread's windows first, while messages still work, and then shuts the queue. The
// lock is released for each destruction and window code runs, so the search starts afresh every
// time.
void DestroyQueueOf(const std::shared_ptr<ThreadState>& me) {
    // Top-level windows of this thread first: their children go with them.
    for (;;) {
        HWND victim = 0;
        {
            Guard lk(Lock());
            for (Window* w : WindowsOfThread(me.get())) {
                Window* p = Find(w->parent);
                // A window counts as top-level here when its parent is gone, is the desktop or the
                // object window, or belongs to another thread.
                if (!p || p->hwnd <= HWND_OBJECT || p->thread != me) {
                    victim = w->hwnd;
                    break;
                }
            }
        }
        if (!victim) break;
        DestroyNow(victim);
        Guard lk(Lock());
        if (Window* w = Find(victim)) w->destroying = true;  // never loop on a stuck window
    }
    Guard lk(Lock());
    // Threads still waiting for a reply are released with failed set, or they would wait for good.
    // The lock is held from here to the end, so no new send can slip in between.
    for (auto& rec : me->sent) {
        rec->failed = true;
        rec->done = true;
        if (rec->sender) WakeLocked(*rec->sender);
    }
    me->sent.clear();
    me->posted.clear();
    me->timers.clear();
    me->hasQueue = false;
    DeliverOwedWakesLocked(*me);
    UnregisterQueue(me->hmq);
    me->hmq = 0;
    if (DisplayThread() == me.get()) SetDisplayThread(nullptr);
}

}  // namespace

namespace pm::core {
Display* TheDisplay() { return display.load(); }
// Hands the display over to the caller, and TheDisplay returns null from then on.
Display* DetachDisplay() { return display.exchange(nullptr); }
std::unique_ptr<Display> MakeDisplay();    // display_select.cpp
void ClearInputLocked() REQUIRES(Lock());  // input.cpp
}  // namespace pm::core

namespace pm {
Display* CurrentDisplay() { return core::TheDisplay(); }
}  // namespace pm

HAB WinInitialize(ULONG) {
    MutexLock g(initLock);
    // Only the first call creates the display and registers the classes. If that fails the count
    // stays 0, so a later call tries again.
    if (initCount == 0) {
        auto d = MakeDisplay();
        if (!d) return NULLHANDLE;
        display = d.release();
        RegisterCoreClasses();
        pm::RegisterBuiltinControlClasses();
    }
    ++initCount;
    return nextHab++;
}

BOOL WinTerminate(HAB hab) {
    if (hab == NULLHANDLE) {
        SetError(PMERR_INVALID_HAB, "WinTerminate: no anchor block");
        return FALSE;
    }
    auto me = CurrentThread();
    bool hasQueue;
    {
        Guard lk(Lock());
        hasQueue = me->hasQueue;
    }
    // Done before initLock is taken, because destroying windows runs their procedures, which may
    // call functions that need that lock, and while the display still exists.
    if (hasQueue) DestroyQueueOf(me);
    MutexLock g(initLock);
    if (initCount == 0) {
        SetError(PMERR_NOT_IN_A_PM_SESSION, "WinTerminate: the window system is not initialised");
        return FALSE;
    }
    if (--initCount == 0) {
        pm::Display* d;
        {
            // The display is taken out of use under the lock and deleted after its release.
            Guard lk(Lock());
            SetDisplayThread(nullptr);
            ClearInputLocked();
            d = display.exchange(nullptr);
        }
        delete d;
    }
    EndIfDisplayLost();
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB, LONG) {
    {
        MutexLock g(initLock);
        if (initCount == 0) {
            SetError(PMERR_NOT_IN_A_PM_SESSION, "WinCreateMsgQueue: the window system is not initialised");
            return NULLHANDLE;
        }
    }
    auto me = CurrentThread();
    Guard lk(Lock());
    if (me->hasQueue) {
        SetError(PMERR_MSG_QUEUE_ALREADY_EXISTS, "WinCreateMsgQueue: this thread already has a queue");
        return NULLHANDLE;
    }
    me->hasQueue = true;
    me->hmq = RegisterQueue(me);
    // The first thread to create a queue while a display exists becomes the display thread. When
    // its queue ends, the role is free for the next queue created.
    if (!DisplayThread() && TheDisplay()) SetDisplayThread(me.get());
    return me->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    auto me = CurrentThread();
    {
        Guard lk(Lock());
        if (!me->hasQueue || me->hmq != hmq) {
            SetError(PMERR_INVALID_HMQ, "WinDestroyMsgQueue: not the calling thread's queue");
            return FALSE;
        }
    }
    DestroyQueueOf(me);
    return TRUE;
}

HMQ WinQueryQueue(HAB) {
    auto me = CurrentThread();
    Guard lk(Lock());
    return me->hasQueue ? me->hmq : NULLHANDLE;
}

namespace pm::core {
// Call with the lock held. A full queue refuses the new message and keeps the old ones. Time and
// pointer position are those of the posting, not of the reading.
BOOL PostTo(ThreadState* ts, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!ts || !ts->hasQueue) {
        SetError(PMERR_NO_MSG_QUEUE, "WinPostMsg: the window's thread has no message queue");
        return FALSE;
    }
    if (ts->posted.size() >= DEFAULT_QUEUE_SIZE) {
        SetError(PMERR_QUEUE_FULL, "WinPostMsg: the message queue is full");
        return FALSE;
    }
    QMSG q;
    q.hwnd = hwnd;
    q.msg = msg;
    q.mp1 = mp1;
    q.mp2 = mp2;
    q.time = MessageTime();
    q.ptl = PointerPos();
    ts->posted.push_back(q);
    WakeLocked(*ts);
    return TRUE;
}

BOOL PostLocked(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w) {
        SetError(PMERR_INVALID_HWND, "WinPostMsg: no such window");
        return FALSE;
    }
    return PostTo(w->thread.get(), hwnd, msg, mp1, mp2);
}
}  // namespace pm::core

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Guard lk(Lock());
    // Without a window the message goes to the caller's own queue. WinDispatchMsg ignores such
    // messages, so the loop that reads them has to handle them.
    if (hwnd == NULLHANDLE) return PostTo(CurrentThread().get(), 0, msg, mp1, mp2);
    return PostLocked(hwnd, msg, mp1, mp2);
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Guard lk(Lock());
    ThreadState* ts = ThreadOfQueue(hmq);
    if (!ts) {
        SetError(PMERR_INVALID_HMQ, "WinPostQueueMsg: no such queue");
        return FALSE;
    }
    return PostTo(ts, 0, msg, mp1, mp2);
}

// Within one thread this is a plain procedure call. Across threads it first tries a direct answer
// from the control's state and otherwise waits for the owner, so it returns only once the message
// has been handled or has failed.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto me = CurrentThread();
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w) {
        SetError(PMERR_INVALID_HWND, "WinSendMsg: no such window");
        return 0;
    }
    if (w->thread == me) {
        lk.unlock();
        return CallProc(hwnd, msg, mp1, mp2);
    }
    // Lets a control answer from its state under the lock without waking its thread. This holds
    // only while the class procedure is in place, since another procedure might treat the message
    // differently.
    if (w->state && RunsClassProc(w)) {
        MRESULT r = 0;
        bool repaint = false;
        if (w->state->ServeFast(msg, mp1, mp2, &r, &repaint)) {
            if (repaint) InvalidateLocked(w, nullptr);
            return r;
        }
    }
    // Without a queue nobody would serve the record, and the sender would wait for good.
    if (!w->thread || !w->thread->hasQueue) {
        SetError(PMERR_NO_MSG_QUEUE, "WinSendMsg: the window's thread has no message queue");
        return 0;
    }
    auto rec = std::make_shared<SendRecord>(hwnd, msg, mp1, mp2, nullptr);
    SendAcross(lk, w, rec);
    if (rec->failed) {
        SetError(PMERR_NO_MSG_QUEUE, "WinSendMsg: the window's thread ended its message queue");
        return 0;
    }
    return rec->result;
}

BOOL WinGetMsg(HAB, QMSG* pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast) {
    if (!pqmsg) {
        SetError(PMERR_INVALID_PARAMETER, "WinGetMsg: no message record");
        return FALSE;
    }
    // A failure clears the record, so a loop that ends on FALSE can tell it from WM_QUIT by the
    // message.
    if (!NextMessage(pqmsg, hwndFilter, msgFirst, msgLast, true, true)) {
        *pqmsg = QMSG{};
        return FALSE;
    }
    return pqmsg->msg != WM_QUIT;
}

// Never waits, and unlike WinGetMsg returns TRUE for WM_QUIT, so callers must test for it. Without
// PM_REMOVE the same message is found again.
BOOL WinPeekMsg(HAB, QMSG* pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl) {
    if (!pqmsg) {
        SetError(PMERR_INVALID_PARAMETER, "WinPeekMsg: no message record");
        return FALSE;
    }
    return NextMessage(pqmsg, hwndFilter, msgFirst, msgLast, (fl & PM_REMOVE) != 0, false);
}

MRESULT WinDispatchMsg(HAB, const QMSG* pqmsg) {
    if (!pqmsg || pqmsg->hwnd == NULLHANDLE) return 0;
    auto me = CurrentThread();
    // Follows the messages dispatched and not the mouse itself, so it agrees with what the window
    // procedures have been told.
    if (pqmsg->msg == WM_BUTTON1DOWN || pqmsg->msg == WM_BUTTON1DBLCLK) me->button1Down = true;
    if (pqmsg->msg == WM_BUTTON1UP) me->button1Down = false;
    return CallProc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

// The timer belongs to the window's thread, whichever thread starts it. Starting an id that
// already runs for the window sets a new period and counts from now, without adding a second
// timer. A timeout of 0 becomes 1 ms.
ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w || !w->thread) {
        SetError(PMERR_INVALID_HWND, "WinStartTimer: no such window");
        return 0;
    }
    // WM_TIMER carries the id in 16 bits, so a larger one would arrive cut off.
    if (idTimer == 0 || idTimer > 0xFFFF) {
        SetError(PMERR_INVALID_PARAMETER, "WinStartTimer: timer ids run from 1 to 65535");
        return 0;
    }
    auto period = std::chrono::milliseconds(std::max<ULONG>(dtTimeout, 1));
    auto& timers = w->thread->timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) REQUIRES(Lock()) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it == timers.end()) {
        Timer t;
        t.hwnd = hwnd;
        t.id = idTimer;
        it = timers.insert(timers.end(), t);
    }
    it->period = period;
    it->due = TimerNow() + period;
    // The thread may be asleep until a later deadline and has to work out its wait again with this
    // timer.
    WakeLocked(*w->thread);
    return idTimer;
}

// Ticks are made only when NextMessage finds a due timer, so none is left in the queue to arrive
// after the stop.
BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w || !w->thread) {
        SetError(PMERR_INVALID_HWND, "WinStopTimer: no such window");
        return FALSE;
    }
    auto& timers = w->thread->timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) REQUIRES(Lock()) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it == timers.end()) {
        SetError(PMERR_TIMER_NOT_FOUND, "WinStopTimer: no such timer");
        return FALSE;
    }
    timers.erase(it);
    return TRUE;
}
