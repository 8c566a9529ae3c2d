// Z-order: a window's place among its siblings (the last child is on top);
// raising a top-level window raises its surface.

#include <algorithm>

#include "platform/pm/core.h"
#include "platform/pm/window_pos_steps.h"

namespace pm::core {

bool ZOrderStep(HWND hwnd, HWND behind, bool top, Display* d) {
    bool raised = false;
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
    }
    if (top && raised && d) d->Raise(hwnd);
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
