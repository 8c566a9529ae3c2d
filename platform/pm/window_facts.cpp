// Facts for the controls: fields of a window read under the lock, the
// frame, children and radio group of a window, and notifications to the owner.

#include <algorithm>

#include "platform/pm/core.h"

namespace pm {

namespace {
// One field of a window read under the lock; fallback for unknown windows.
template <class T, class Get>
T Field(HWND hwnd, T fallback, Get get) {
    core::Guard lk(core::Lock());
    core::Window* w = core::Find(hwnd);
    return w ? get(*w) : fallback;
}
}  // namespace

// The lambda returns a copy made while the lock is held, so the result stays valid when the window
// changes or goes. An unknown handle gives an empty string, just as a window without text does.
std::string WindowText(HWND hwnd) {
    return Field(hwnd, std::string(), [](const core::Window& w) REQUIRES(core::Lock()) { return w.text; });
}
ULONG WindowStyle(HWND hwnd) {
    return Field(hwnd, ULONG(0), [](const core::Window& w) REQUIRES(core::Lock()) { return w.style; });
}
USHORT WindowId(HWND hwnd) {
    return Field(hwnd, USHORT(0), [](const core::Window& w) REQUIRES(core::Lock()) { return w.id; });
}
HWND WindowOwner(HWND hwnd) {
    return Field(hwnd, HWND(0), [](const core::Window& w) REQUIRES(core::Lock()) { return w.owner; });
}
HWND WindowParent(HWND hwnd) {
    return Field(hwnd, HWND(0), [](const core::Window& w) REQUIRES(core::Lock()) { return w.parent; });
}
std::string WindowClassName(HWND hwnd) {
    return Field(hwnd, std::string(),
                 [](const core::Window& w) REQUIRES(core::Lock()) { return w.cls ? w.cls->name : std::string(); });
}

// Starts at the window itself, so a frame yields its own handle. The walk follows parents, not
// owners, and gives 0 when it reaches the desktop or the object window.
HWND FrameOf(HWND hwnd) {
    core::Guard lk(core::Lock());
    for (core::Window* w = core::Find(hwnd); w && w->hwnd > HWND_OBJECT; w = core::Find(w->parent))
        if (w->cls && w->cls->name == WC_FRAME) return w->hwnd;
    return 0;
}

// A snapshot in z-order, bottom first; a handle in it may be gone by the time the caller uses it.
std::vector<HWND> ChildWindows(HWND parent) {
    core::Guard lk(core::Lock());
    core::Window* w = core::Find(parent);
    return w ? w->children : std::vector<HWND>{};
}

// With children A (WS_GROUP), B, C, D (WS_GROUP), E and item C, the walk back stops at A and the
// walk forward at D, giving A, B, C. With no WS_GROUP at or before the item, the group begins at
// the first child.
std::vector<HWND> GroupOf(HWND item) {
    core::Guard lk(core::Lock());
    core::Window* w = core::Find(item);
    core::Window* p = w ? core::Find(w->parent) : nullptr;
    if (!p) return {};
    const auto& v = p->children;
    auto at = std::find(v.begin(), v.end(), item);
    if (at == v.end()) return {};
    size_t i = size_t(at - v.begin());
    size_t first = i;
    while (first > 0) {
        core::Window* c = core::Find(v[first]);
        if (c && (c->style & WS_GROUP)) break;
        --first;
    }
    std::vector<HWND> out;
    for (size_t j = first; j < v.size(); ++j) {
        core::Window* c = core::Find(v[j]);
        if (!c) continue;
        // The first member's own WS_GROUP opens the group and must not end it.
        if (j > first && (c->style & WS_GROUP)) break;
        out.push_back(v[j]);
    }
    return out;
}

}  // namespace pm

namespace pm {

// Sent, so the owner's answer comes back to the control. The low half of mp1 holds the id, the
// high half the code.
MRESULT NotifyOwner(HWND control, USHORT code, MPARAM mp2) {
    HWND owner = WindowOwner(control);
    if (!owner) return 0;
    return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WindowId(control), code), mp2);
}

// Posted, so the owner handles the command later from its queue; the result tells only whether
// posting worked.
BOOL CommandToOwner(HWND control, USHORT source, bool byPointer) {
    HWND owner = WindowOwner(control);
    if (!owner) return FALSE;
    return WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(WindowId(control)),
                      MPFROM2SHORT(source, byPointer ? TRUE : FALSE));
}

}  // namespace pm
