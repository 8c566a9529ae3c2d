// The window table, classes, per-thread records and last errors.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pm/core.h"

namespace pm::core {
namespace {

// The state shared by all threads, guarded by one lock. The desktop and the object window are
// members and not map entries, so Remove cannot take them out and Find handles them apart.
struct Table {
    TableLock lock;
    // The map owns the windows through pointers, so a Window keeps its address when the map grows.
    std::unordered_map<HWND, std::unique_ptr<Window>> windows GUARDED_BY(Lock());
    // Shared and const: replacing a class leaves the old record intact for whoever still holds it.
    // The transparent comparison lets FindClass search by string_view without building a string.
    std::map<std::string, std::shared_ptr<const ClassInfo>, std::less<>> classes GUARDED_BY(Lock());
    // Weak, so that a registered queue does not keep a thread's record alive.
    std::map<HMQ, std::weak_ptr<ThreadState>> queues GUARDED_BY(Lock());
    // Counts upwards from far above HWND_BOTTOM. The exported functions rely on this gap: a test
    // for hwnd > HWND_BOTTOM tells real windows from the special handles.
    HWND nextHandle GUARDED_BY(Lock()) = 0x80000010;
    HMQ nextQueue GUARDED_BY(Lock()) = 1;
    Window desktop;
    Window object;
    // Before any other thread can see the table.
    Table() NO_THREAD_SAFETY_ANALYSIS {
        desktop.hwnd = HWND_DESKTOP;
        desktop.style = WS_VISIBLE;
        object.hwnd = HWND_OBJECT;
    }
};

// The static is initialised once even if several threads arrive together. As the table is never
// destroyed, threads still running at exit can go on using it.
Table& T() {
    static Table* table = new Table();  // lives to the end of the process
    return *table;
}

// Created on first use by CurrentThread. Windows share ownership of the record, so it can outlive
// its thread for as long as a window refers to it.
thread_local std::shared_ptr<ThreadState> tlsThread;

}  // namespace

TableLock& Lock() { return T().lock; }

// Does nothing unless TORVIS_THREAD_CHECKS is defined, so callers cannot count on it to stop a
// wrong thread. A null window, or one without a thread, passes.
void AssertOwnerThread([[maybe_unused]] const Window* w) REQUIRES(Lock()) {
#ifdef TORVIS_THREAD_CHECKS
    if (w && w->thread && w->thread->tid != std::this_thread::get_id()) {
        std::fprintf(stderr, "window %#lx used off its owner thread\n", static_cast<unsigned long>(w->hwnd));
        std::abort();
    }
#endif
}

// Needs the lock, and the pointer should not be kept once the lock is let go, since the owner may
// then destroy the window. A window marked destroying counts as gone even while it is still in the
// map. Zero and unknown handles give null, which also ends walks along the parent links.
Window* Find(HWND hwnd) {
    if (hwnd == HWND_DESKTOP) return &T().desktop;
    if (hwnd == HWND_OBJECT) return &T().object;
    auto it = T().windows.find(hwnd);
    if (it == T().windows.end() || it->second->destroying) return nullptr;
    return it->second.get();
}

// False once WinSubclassWindow has put another procedure in place, and true again when the class's
// own procedure is restored.
bool RunsClassProc(const Window* w) { return w && w->cls && w->proc == w->cls->proc; }

// A class's opt-in holds only while its own procedure runs. A subclass procedure may want to see
// WM_SETWINDOWPARAMS, so for such a window WinSetWindowText goes to the owner thread.
bool ParamsServedUnderLock(const Window* w) { return RunsClassProc(w) && w->cls->paramsRepaintOnly; }

Window* Desktop() { return &T().desktop; }
Window* ObjectWindow() { return &T().object; }

// Needs no lock, because the variable belongs to the calling thread. The result is never null.
std::shared_ptr<ThreadState> CurrentThread() {
    if (!tlsThread) tlsThread = std::make_shared<ThreadState>();
    return tlsThread;
}

// Gives null for an unknown queue, for a thread record that no longer exists and for one whose
// hasQueue is not set.
ThreadState* ThreadOfQueue(HMQ hmq) {
    auto it = T().queues.find(hmq);
    if (it == T().queues.end()) return nullptr;
    auto ts = it->second.lock();
    return ts && ts->hasQueue ? ts.get() : nullptr;
}

HMQ RegisterQueue(const std::shared_ptr<ThreadState>& ts) {
    HMQ hmq = T().nextQueue++;
    T().queues[hmq] = ts;
    return hmq;
}

void UnregisterQueue(HMQ hmq) { T().queues.erase(hmq); }

// Hands out shared ownership, so the class record stays usable after the lock is let go or the
// name is registered again.
std::shared_ptr<const ClassInfo> FindClass(std::string_view name) {
    auto it = T().classes.find(name);
    return it == T().classes.end() ? nullptr : it->second;
}

// The name is a reference into the class record, not into the pointer, so it stays good while the
// pointer is moved. An existing entry with the same name is replaced.
void PutClass(std::shared_ptr<const ClassInfo> cls) {
    const std::string& name = cls->name;
    T().classes[name] = std::move(cls);
}

HWND NewHandle() { return T().nextHandle++; }

// The handle is read before the pointer is moved away. It must be new, as from NewHandle:
// inserting under a used handle would destroy the window stored there.
void Insert(std::unique_ptr<Window> w) {
    HWND h = w->hwnd;
    T().windows[h] = std::move(w);
}

// Searches the map directly, because Find hides windows marked destroying and those must be
// removable too. Ownership passes to the caller, who decides when the Window is destroyed.
std::unique_ptr<Window> Remove(HWND hwnd) {
    auto it = T().windows.find(hwnd);
    if (it == T().windows.end()) return nullptr;
    auto w = std::move(it->second);
    T().windows.erase(it);
    return w;
}

// Skips windows already being destroyed. The order is that of the hash map, so it says nothing
// about z-order or age.
std::vector<Window*> WindowsOfThread(const ThreadState* ts) {
    std::vector<Window*> out;
    for (auto& [h, w] : T().windows)
        if (w->thread.get() == ts && !w->destroying) out.push_back(w.get());
    return out;
}

// Writes only to the calling thread's record, so it works with or without the lock. A later error
// replaces an earlier one; success elsewhere does not clear it.
void SetError(ERRORID id, const char* text) {
    auto ts = CurrentThread();
    ts->lastError = id;
    ts->lastErrorText = text;
}

std::string CopyText(PCSZ text) { return text ? std::string(text) : std::string(); }

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

namespace {

// Arguments are checked before the lock is taken. Registering a name again is no error: PutClass
// replaces the record.
BOOL RegisterClass(PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData, bool paramsRepaintOnly) {
    if (!pszClassName || !*pszClassName || !pfnWndProc) {
        SetError(PMERR_INVALID_PARAMETER, "WinRegisterClass: a class needs a name and a procedure");
        return FALSE;
    }
    Guard lk(Lock());
    auto cls = std::make_shared<ClassInfo>();
    cls->name = pszClassName;
    cls->proc = pfnWndProc;
    cls->style = flStyle;
    cls->cbWords = cbWindowData;
    // Decided by the class name alone, so it holds for anyone who registers under WC_STATIC.
    cls->pointerTransparent = cls->name == WC_STATIC;
    cls->paramsRepaintOnly = paramsRepaintOnly;
    PutClass(std::move(cls));
    return TRUE;
}

}  // namespace

// Classes registered here never opt in to parameters served under the lock; only
// RegisterControlClass can ask for that.
BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
    return RegisterClass(pszClassName, pfnWndProc, flStyle, cbWindowData, false);
}

BOOL pm::RegisterControlClass(PCSZ name, PFNWP proc, ULONG style, ULONG cbWindowData, bool paramsRepaintOnly) {
    return RegisterClass(name, proc, style, cbWindowData, paramsRepaintOnly);
}

// The desktop and the object window give FALSE, although Find knows them.
BOOL WinIsWindow(HAB, HWND hwnd) {
    Guard lk(Lock());
    return hwnd > HWND_BOTTOM && Find(hwnd) ? TRUE : FALSE;
}

namespace {

// Window words: QWL_USER and further user offsets, QWS_ID, QWL_STYLE.
bool WordAccess(Window* w, LONG index, size_t size) REQUIRES(Lock()) {
    // The sign is tested before the cast, as a negative index would turn into a huge size_t. With
    // 8 bytes of words, a 4-byte access at index 4 fits (4 + 4 = 8) and one at index 6 does not
    // (10).
    return index >= 0 && size_t(index) + size <= w->words.size();
}

}  // namespace

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w) {
        SetError(PMERR_INVALID_HWND, "WinQueryWindowULong: no such window");
        return 0;
    }
    // The style lives in its own field, so this index is handled before the range check on the
    // words.
    if (index == QWL_STYLE) return w->style;
    if (!WordAccess(w, index, 4)) {
        SetError(PMERR_INVALID_PARAMETER, "WinQueryWindowULong: index outside the window words");
        return 0;
    }
    ULONG v;
    // Copied bytewise because the index need not be a multiple of 4.
    std::memcpy(&v, w->words.data() + index, 4);
    return v;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w) {
        SetError(PMERR_INVALID_HWND, "WinSetWindowULong: no such window");
        return FALSE;
    }
    if (index == QWL_STYLE) {
        // Stores the bits and asks for a repaint, nothing more: unlike ShowHideStep and
        // WinEnableWindow, this sends no WM_SHOW or WM_ENABLE and does not call the display.
        w->style = ul;
        InvalidateLocked(w, nullptr);
        return TRUE;
    }
    if (!WordAccess(w, index, 4)) {
        SetError(PMERR_INVALID_PARAMETER, "WinSetWindowULong: index outside the window words");
        return FALSE;
    }
    std::memcpy(w->words.data() + index, &ul, 4);
    return TRUE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w) {
        SetError(PMERR_INVALID_HWND, "WinQueryWindowUShort: no such window");
        return 0;
    }
    // The id is a field of its own and takes no room in the window words.
    if (index == QWS_ID) return w->id;
    if (!WordAccess(w, index, 2)) {
        SetError(PMERR_INVALID_PARAMETER, "WinQueryWindowUShort: index outside the window words");
        return 0;
    }
    USHORT v;
    std::memcpy(&v, w->words.data() + index, 2);
    return v;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w) {
        SetError(PMERR_INVALID_HWND, "WinSetWindowUShort: no such window");
        return FALSE;
    }
    if (index == QWS_ID) {
        w->id = us;
        return TRUE;
    }
    if (!WordAccess(w, index, 2)) {
        SetError(PMERR_INVALID_PARAMETER, "WinSetWindowUShort: index outside the window words");
        return FALSE;
    }
    std::memcpy(w->words.data() + index, &us, 2);
    return TRUE;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    Guard lk(Lock());
    Window* p = Find(hwndParent);
    if (!p) {
        SetError(PMERR_INVALID_HWND, "WinWindowFromID: no such parent window");
        return NULLHANDLE;
    }
    // Looks at direct children only, from the bottom of the z-order up, so among equal ids the
    // lowest window wins. Children that Find no longer returns are skipped.
    for (HWND c : p->children) {
        Window* w = Find(c);
        if (w && w->id == id) return c;
    }
    SetError(PMERR_INVALID_ID, "WinWindowFromID: no child window has this id");
    return NULLHANDLE;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    Guard lk(Lock());
    Window* w = Find(hwnd);
    if (!w) {
        SetError(PMERR_INVALID_HWND, "WinQueryWindow: no such window");
        return NULLHANDLE;
    }
    // Finds the window's index in its parent's child list, which runs from bottom to top, and
    // steps by delta. With children A, B, C, QW_NEXT of B is A and QW_PREV of B is C.
    auto sibling = [&](int delta) REQUIRES(Lock()) -> HWND {
        Window* p = Find(w->parent);
        if (!p) return NULLHANDLE;
        auto& v = p->children;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == hwnd) {
                // QW_NEXT is the sibling below (earlier in child order).
                long j = long(i) + delta;
                // The index is signed because delta -1 at index 0 gives -1. Running off either end
                // means no sibling, and no error is set.
                return j >= 0 && j < long(v.size()) ? v[size_t(j)] : NULLHANDLE;
            }
        return NULLHANDLE;
    };
    switch (cmd) {
    case QW_PARENT: return w->parent;
    case QW_OWNER: return w->owner;
    case QW_TOP: return w->children.empty() ? NULLHANDLE : w->children.back();
    case QW_BOTTOM: return w->children.empty() ? NULLHANDLE : w->children.front();
    case QW_NEXT: return sibling(-1);
    case QW_PREV: return sibling(+1);
    }
    SetError(PMERR_INVALID_PARAMETER, "WinQueryWindow: unknown relation");
    return NULLHANDLE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w || !pfnwp) {
        SetError(PMERR_INVALID_HWND, "WinSubclassWindow: no such window");
        return nullptr;
    }
    // The caller gets the previous procedure so that it can pass messages on to it or put it back
    // later.
    PFNWP old = w->proc;
    w->proc = pfnwp;
    return old;
}

// ---------------------------------------------------------------------------
// Errors

ERRORID WinGetLastError(HAB) {
    // Reading clears the error: a second call in a row returns 0.
    auto ts = CurrentThread();
    ERRORID id = ts->lastError;
    ts->lastError = 0;
    ts->lastErrorText.clear();
    return id;
}

namespace {
// The blocks WinGetErrorInfo handed out and WinFreeErrorInfo takes back.
struct ErrorBlocks {
    // A separate mutex, so handing out and freeing blocks does not hold up work on the window
    // table.
    Mutex lock;
    std::vector<void*> blocks GUARDED_BY(lock);
};
ErrorBlocks& Blocks() {
    static auto* b = new ErrorBlocks();  // lives to the end of the process
    return *b;
}
}  // namespace

// Packs the thread's error into a single block which the caller gives back through
// WinFreeErrorInfo. Without a pending error it returns null.
ERRINFO* WinGetErrorInfo(HAB) {
    auto ts = CurrentThread();
    if (ts->lastError == 0) return nullptr;
    const std::string text = ts->lastErrorText.empty() ? "Window system error" : ts->lastErrorText;
    // Record, one 16-bit offset, then the text with its NUL.
    const size_t offArray = sizeof(ERRINFO);
    // The second USHORT is padding. If ERRINFO takes 20 bytes, the offset sits at 20 and the text
    // at 24; a text of 5 characters then makes 24 + 5 + 1 = 30 bytes in all.
    const size_t offText = offArray + sizeof(USHORT) * 2;  // keep the text 4-aligned
    const size_t total = offText + text.size() + 1;
    auto* block = static_cast<uint8_t*>(std::calloc(1, total));
    // The error has not been cleared yet, so it can still be read after a failed allocation.
    if (!block) return nullptr;
    ERRINFO info;
    info.cbFixedErrInfo = sizeof(ERRINFO);
    info.idError = ts->lastError;
    info.cDetailLevel = 1;
    info.offaoffszMsg = ULONG(offArray);
    info.offBinaryData = 0;
    std::memcpy(block, &info, sizeof info);
    USHORT off = USHORT(offText);
    std::memcpy(block + offArray, &off, sizeof off);
    std::memcpy(block + offText, text.c_str(), text.size() + 1);
    ts->lastError = 0;
    ts->lastErrorText.clear();
    ErrorBlocks& eb = Blocks();
    MutexLock g(eb.lock);
    eb.blocks.push_back(block);
    return reinterpret_cast<ERRINFO*>(block);
}

BOOL WinFreeErrorInfo(ERRINFO* perrinfo) {
    ErrorBlocks& eb = Blocks();
    MutexLock g(eb.lock);
    auto& v = eb.blocks;
    // Only addresses found in the list are freed. Null, a foreign pointer or a block already given
    // back gives FALSE and is not touched.
    for (auto it = v.begin(); it != v.end(); ++it)
        if (*it == perrinfo) {
            std::free(*it);
            // Erasing invalidates the iterator, so the function returns without continuing the
            // loop.
            v.erase(it);
            return TRUE;
        }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Accelerators: the program has no tables.

HACCEL WinLoadAccelTable(HAB, HMODULE, ULONG) {
    SetError(PMERR_RESOURCE_NOT_FOUND, "WinLoadAccelTable: no accelerator table exists");
    return NULLHANDLE;
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
    Guard lk(Lock());
    // NULLHANDLE is accepted without a lookup; another handle must name a known window.
    if (hwndFrame != NULLHANDLE && !Find(hwndFrame)) {
        SetError(PMERR_INVALID_HWND, "WinSetAccelTable: no such window");
        return FALSE;
    }
    // Only "no table" exists, which is what every window has already.
    if (haccel != NULLHANDLE) {
        SetError(PMERR_INVALID_PARAMETER, "WinSetAccelTable: no such accelerator table");
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Typed control state

namespace pm {

namespace {

// The window whose state the calling thread may use: its own windows only,
// since the state is destroyed with the window on its owner thread. Sets the
// error and returns null otherwise (lock held).
Window* OwnWindowLocked(HWND hwnd, const char* what) REQUIRES(Lock()) {
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    // A missing window gives null without an error being recorded; only the wrong thread sets one
    // here.
    if (!w) return nullptr;
    if (w->thread && w->thread->tid != std::this_thread::get_id()) {
        SetError(PMERR_WRONG_THREAD, what);
        return nullptr;
    }
    return w;
}

}  // namespace

void SetControlState(HWND hwnd, std::unique_ptr<ControlState> state) {
    // Declared outside the locked block so that the old state is destroyed after the lock is let
    // go. Its destructor may run control code, which must not happen under the lock.
    std::unique_ptr<ControlState> old;
    {
        Guard lk(Lock());
        Window* w = OwnWindowLocked(hwnd, "SetControlState: not the window's owner thread");
        // The state passed in is owned by this call, so it is destroyed on return when the window
        // is refused.
        if (!w) return;
        old = std::move(w->state);
        w->state = std::move(state);
    }
}

// The record lives until the window is destroyed, which happens on the owner
// thread, so the pointer stays valid for the owner after the lock is let go;
// any other thread gets null.
ControlState* GetControlState(HWND hwnd) {
    Guard lk(Lock());
    Window* w = OwnWindowLocked(hwnd, "GetControlState: not the window's owner thread");
    // The window keeps ownership. A later SetControlState on the same window destroys this record,
    // so the pointer must not be kept across that call.
    return w ? w->state.get() : nullptr;
}

}  // namespace pm
