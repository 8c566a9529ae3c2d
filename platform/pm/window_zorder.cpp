// Z-order: a window's place among its siblings (the last child is on top);
// raising a top-level window raises its surface.

#include <algorithm>
#include <vector>

#include "platform/pm/core.h"
#include "platform/pm/window_pos_steps.h"

namespace pm::core {

bool ZOrderStep(HWND hwnd, HWND behind, bool top, Display* d) {
    bool raised = false;
    std::vector<HWND> owned;  // top-level windows that belong to hwnd, raised after it
    {
        Guard lk(Lock());
        Window* w = Find(hwnd);
        Window* p = w ? Find(w->parent) : nullptr;
        if (!w || !p) return false;
        auto& v = p->children;
        v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
        if (behind == HWND_BOTTOM) {
            v.insert(v.begin(), hwnd);
        } else {
            auto at = std::find(v.begin(), v.end(), behind);
            if (behind == HWND_TOP || at == v.end()) {
                v.push_back(hwnd);
                raised = true;
            } else {
                v.insert(at, hwnd);
            }
        }
        InvalidateLocked(w, nullptr);
        // A window raised to the top stays below the dialogs and menus it
        // owns, as they sit above their owner.
        if (top && raised) {
            for (HWND c : std::vector<HWND>(v)) {
                Window* cw = Find(c);
                Window* o = cw && c != hwnd && cw->owner > HWND_BOTTOM ? Find(cw->owner) : nullptr;
                Window* ot = o ? TopLevelOf(o) : nullptr;
                if (!ot || ot->hwnd != hwnd) continue;
                v.erase(std::remove(v.begin(), v.end(), c), v.end());
                v.push_back(c);
                owned.push_back(c);
            }
        }
    }
    if (top && raised && d) {
        d->Raise(hwnd);
        for (HWND c : owned) d->Raise(c);
    }
    return true;
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

BOOL WinSetStayOnTop(HWND hwnd, BOOL fOnTop) {
    {
        Guard lk(Lock());
        Window* w = Find(hwnd);
        if (!w || !w->surfaceCreated) {
            SetError(PMERR_INVALID_HWND, "WinSetStayOnTop: not a window on the desktop");
            return FALSE;
        }
    }
    Display* d = TheDisplay();
    return d && d->SetStayOnTop(hwnd, fOnTop != FALSE) ? TRUE : FALSE;
}
