// Window texts: setting one (served under the lock for the built-in
// controls that opt in, sent to the owner thread otherwise) and reading it.

#include <algorithm>

#include "platform/pm/core.h"

using namespace pm;
using namespace pm::core;

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    auto me = CurrentThread();
    {
        Guard lk(Lock());
        Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
        if (!w) {
            SetError(PMERR_INVALID_HWND, "WinSetWindowText: no such window");
            return FALSE;
        }
        std::string text = CopyText(pszText);
        if (w->thread != me) {
            // A built-in control reads its text when it paints: the text is stored
            // and one repaint scheduled without waking the owner. Every other
            // window hears of it on its owner thread (and titles reach the display
            // there).
            if (!ParamsServedUnderLock(w) || w->parent == HWND_DESKTOP) {
                lk.unlock();
                bool ok = false;
                RunOnOwner(
                    hwnd, [&] { return MRESULT(WinSetWindowText(hwnd, text.c_str())); }, &ok);
                return ok ? TRUE : FALSE;
            }
            if (w->text != text) {
                w->text = std::move(text);
                InvalidateLocked(w, nullptr);
            }
            return TRUE;
        }
        if (w->text == text) return TRUE;
        w->text = std::move(text);
        InvalidateLocked(w, nullptr);
    }
    CallProc(hwnd, WM_SETWINDOWPARAMS, 0, 0);
    return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ pchBuffer) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w || !pchBuffer || cchBufferMax <= 0) {
        SetError(PMERR_INVALID_HWND, "WinQueryWindowText: no such window or no buffer");
        return 0;
    }
    size_t n = std::min(w->text.size(), size_t(cchBufferMax - 1));
    std::copy_n(w->text.data(), n, pchBuffer);
    pchBuffer[n] = 0;
    return LONG(n);
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w) {
        SetError(PMERR_INVALID_HWND, "WinQueryWindowTextLength: no such window");
        return 0;
    }
    return LONG(w->text.size());
}
