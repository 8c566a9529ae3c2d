// Presentation parameters with inheritance, window fonts, the dialog font
// and dialog units.

#include <cstring>

#include "platform/pm/core.h"

using namespace pm;
using namespace pm::core;

namespace {

// Tests only this window's own map. value may be null when just the presence matters, and it stays
// untouched when the parameter is absent.
bool Lookup(Window* w, ULONG id, std::string* value) REQUIRES(Lock()) {
    auto it = w->presParams.find(id);
    if (it == w->presParams.end()) return false;
    if (value) *value = it->second;
    return true;
}

// The window, then its owners (a dialog item's owner is the dialog), then
// parents where there is no owner.
bool FindLocked(Window* w, ULONG id, std::string* value, bool inherit) REQUIRES(Lock()) {
    // A null window or a handle up to HWND_OBJECT ends the walk. The limit of 64 steps ends it too
    // if owner and parent links ever form a loop.
    for (int depth = 0; w && w->hwnd > HWND_OBJECT && depth < 64; ++depth) {
        if (Lookup(w, id, value)) return true;
        if (!inherit) return false;
        // Each step takes one branch: with a live owner, this window's parent is not searched. An
        // owner handle that no longer resolves falls back to the parent.
        Window* next = w->owner > HWND_BOTTOM ? Find(w->owner) : nullptr;
        w = next ? next : Find(w->parent);
    }
    return false;
}

}  // namespace

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, const void* pbParam) {
    auto me = CurrentThread();
    {
        Guard lk(Lock());
        Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
        if (!w) {
            SetError(PMERR_INVALID_HWND, "WinSetPresParam: no such window");
            return FALSE;
        }
        if (!pbParam && cbParam) {
            SetError(PMERR_INVALID_PARAMETER, "WinSetPresParam: a value of that length needs its bytes");
            return FALSE;
        }
        // Copied before the lock is released, so the owner thread works on this copy. Null with
        // length 0 stores an empty value, which still counts as present and hides an inherited
        // one.
        std::string value(static_cast<const char*>(pbParam), cbParam);
        if (w->thread != me && !ParamsServedUnderLock(w)) {
            // The window hears of the change on its owner thread.
            lk.unlock();
            // The lock must be free here, because the owner thread runs this same function and
            // takes it. ok stays FALSE unless the call gets through.
            bool ok = false;
            RunOnOwner(
                hwnd, [&] { return MRESULT(WinSetPresParam(hwnd, id, ULONG(value.size()), value.data())); }, &ok);
            return ok ? TRUE : FALSE;
        }
        // Texts may be passed with their NUL.
        if (id == PP_FONTNAMESIZE || id == PP_USER)
            if (auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
        auto it = w->presParams.find(id);
        // Compared after the cut at the NUL, so "8.Helv" passed with 6 or 7 bytes is the same
        // value. Setting an equal value causes neither a repaint nor a message.
        if (it != w->presParams.end() && it->second == value) return TRUE;
        w->presParams[id] = std::move(value);
        InvalidateLocked(w, nullptr);
        // A built-in control set from another thread reads the value when it
        // paints; the repaint is scheduled and the owner is not woken.
        if (w->thread != me) return TRUE;
    }
    // Sent after the guard's scope ends, so the window procedure can call functions that take the
    // lock, such as WinQueryPresParam.
    CallProc(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
    return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* pulId, ULONG cbBuf, void* pbBuf, ULONG fs) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w) {
        SetError(PMERR_INVALID_HWND, "WinQueryPresParam: no such window");
        return 0;
    }
    std::string value;
    ULONG found = 0;
    bool inherit = !(fs & QPF_NOINHERIT);
    // id1 is searched along the whole chain before id2 is tried, so an inherited id1 wins over an
    // id2 set on the window itself.
    if (id1 && FindLocked(w, id1, &value, inherit))
        found = id1;
    else if (id2 && FindLocked(w, id2, &value, inherit))
        found = id2;
    if (pulId) *pulId = found;
    if (!found) return 0;
    // A longer value is cut without an error: 12 bytes into a buffer of 4 return 4. An empty value
    // also returns 0, and only *pulId tells it from one not found.
    ULONG n = ULONG(std::min<size_t>(value.size(), cbBuf));
    if (pbBuf) std::memcpy(pbBuf, value.data(), n);
    return n;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w || !w->presParams.erase(id)) {
        SetError(PMERR_INVALID_PARAMETER, "WinRemovePresParam: the window has no such parameter");
        return FALSE;
    }
    // Unlike setting, removal repaints without sending WM_PRESPARAMCHANGED.
    InvalidateLocked(w, nullptr);
    return TRUE;
}

namespace pm {

bool FindPresParam(HWND hwnd, ULONG id, std::string* value, bool inherit) {
    Guard lk(Lock());
    return FindLocked(Find(hwnd), id, value, inherit);
}

namespace {
gfx::Color ColorParam(HWND hwnd, ULONG id, gfx::Color fallback) {
    std::string v;
    // The nearest value decides: one shorter than three bytes gives the fallback, even if a window
    // further up has a full colour.
    if (!FindPresParam(hwnd, id, &v, true) || v.size() < 3) return fallback;
    const uint8_t bgr[3] = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])};
    return gfx::ColorFromBgr(bgr);
}
}  // namespace

gfx::Color ForegroundColor(HWND hwnd, gfx::Color fallback) { return ColorParam(hwnd, PP_FOREGROUNDCOLOR, fallback); }

gfx::Color BackgroundColor(HWND hwnd, gfx::Color fallback) { return ColorParam(hwnd, PP_BACKGROUNDCOLOR, fallback); }

std::optional<gfx::Color> OwnColor(HWND hwnd, ULONG id) {
    std::string v;
    if (!FindPresParam(hwnd, id, &v, false) || v.size() < 3) return std::nullopt;
    const uint8_t bgr[3] = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])};
    return gfx::ColorFromBgr(bgr);
}

float DisplayScale() {
    Display* d = TheDisplay();
    return d ? d->Scale() : 1.0f;
}

gfx::Font& WindowFont(HWND hwnd) {
    std::string name;
    // An empty font name selects the dialog font and does not resume the search further up.
    if (FindPresParam(hwnd, PP_FONTNAMESIZE, &name, true) && !name.empty()) return gfx::GetFont(name, DisplayScale());
    return DialogFont();
}

gfx::Font& DialogFont() { return gfx::GetFont(gfx::DEFAULT_FONT_NAME, DisplayScale()); }

DialogUnits CurrentDialogUnits() {
    gfx::Font& f = DialogFont();
    DialogUnits du;
    // The minimums keep the units usable with a tiny font: a width of 3 becomes 4, while 6 stays
    // 6.
    du.avgCharWidth = std::max(f.AverageCharWidth(), 4);
    du.charHeight = std::max(f.CharHeight(), 8);
    return du;
}

}  // namespace pm
