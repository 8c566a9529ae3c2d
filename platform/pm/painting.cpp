// Invalid regions, the paint walk over a top-level window's tree, and the
// canvas a window paints through.

#include "platform/pm/core.h"
#include "platform/pm/gfx/canvas.h"

namespace pm::core {
namespace {

struct PaintContext {
    HWND hwnd = 0;
    gfx::Bitmap* bitmap = nullptr;
    LONG ox = 0, oy = 0;  // the window's corner in the bitmap
    gfx::Rect clip;       // bitmap coordinates
    LONG cx = 0, cy = 0;
};

thread_local PaintContext* currentPaint = nullptr;

struct PaintItem {
    HWND hwnd;
    LONG ox, oy, cx, cy;
    gfx::Rect clip;
};

// Paint order: a window, then its children from the bottom of the z-order up.
void Collect(Window* w, LONG ox, LONG oy, const gfx::Rect& parentClip, bool isTop, std::vector<PaintItem>& out)
    REQUIRES(Lock()) {
    if (!isTop && !(w->style & WS_VISIBLE)) return;
    gfx::Rect clip = gfx::Intersect(parentClip, gfx::Rect{ox, oy, w->cx, w->cy});
    if (clip.Empty()) return;
    out.push_back({w->hwnd, ox, oy, w->cx, w->cy, clip});
    for (HWND c : w->children)
        if (Window* cw = Find(c)) Collect(cw, ox + cw->x, oy + cw->y, clip, false, out);
}

// Paints each rectangle of the changed part in turn (they do not overlap),
// so only the windows under a changed rectangle draw, clipped to it.
void PaintTopLevel(HWND top, const std::vector<gfx::Rect>& dirty) {
    std::vector<PaintItem> items;
    {
        Guard lk(Lock());
        Window* w = Find(top);
        if (!w || !w->surface) return;
        for (const gfx::Rect& r : dirty) Collect(w, 0, 0, r, true, items);
    }
    for (const PaintItem& it : items) {
        PaintContext ctx;
        {
            Guard lk(Lock());
            Window* w = Find(top);
            if (!w || !w->surface) return;
            if (!Find(it.hwnd)) continue;
            // The pixels are drawn with the lock let go: the owner thread
            // alone replaces or frees the bitmap.
            AssertOwnerThread(w);
            ctx.bitmap = w->surface.get();
        }
        ctx.hwnd = it.hwnd;
        ctx.ox = it.ox;
        ctx.oy = it.oy;
        ctx.cx = it.cx;
        ctx.cy = it.cy;
        ctx.clip = it.clip;
        PaintContext* saved = currentPaint;
        currentPaint = &ctx;
        CallProc(it.hwnd, WM_PAINT, 0, 0);
        currentPaint = saved;
    }
}

}  // namespace

void InvalidateLocked(Window* w, const gfx::Rect* r) {
    if (!w || w->hwnd <= HWND_OBJECT) return;
    Window* top = TopLevelOf(w);
    if (!top || !top->surfaceCreated) return;
    LONG dx, dy;
    OffsetInTopLevel(w, &dx, &dy);
    gfx::Rect rr = r ? r->Offset(dx, dy) : gfx::Rect{dx, dy, w->cx, w->cy};
    rr = gfx::Intersect(rr, gfx::Rect{0, 0, top->cx, top->cy});
    if (rr.Empty()) return;
    top->dirty.Add(rr);
    ThreadState* ts = top->thread.get();
    if (!ts || ts->paintRequested) return;
    ts->paintRequested = true;
    auto me = CurrentThread();
    if (me.get() != ts && me->hasQueue) {
        me->owedWakes.push_back(top->thread);
        return;
    }
    WakeLocked(*ts);
}

void PaintDirty(ThreadState& ts) {
    // A paint may invalidate again (a control that resizes itself); a few
    // rounds settle it, the rest waits for the next read.
    for (int round = 0; round < 4; ++round) {
        std::vector<std::pair<HWND, std::vector<gfx::Rect>>> work;
        {
            Guard lk(Lock());
            for (HWND h : Desktop()->children) {
                Window* w = Find(h);
                if (!w || w->thread.get() != &ts || !w->surface || w->dirty.Empty()) continue;
                // Hidden and minimised windows keep their dirty part for when they
                // are shown again (showing and restoring repaint them whole).
                if (!(w->style & WS_VISIBLE) || w->minimized) continue;
                work.emplace_back(h, w->dirty.Rects());
                w->dirty.Clear();
            }
        }
        if (work.empty()) return;
        for (auto& [h, dirty] : work) {
            PaintTopLevel(h, dirty);
            Display* d = TheDisplay();
            Guard lk(Lock());
            Window* w = Find(h);
            if (!w || !w->surface || !d) continue;
            AssertOwnerThread(w);  // as above: handed to the display unlocked
            const gfx::Bitmap* bitmap = w->surface.get();
            lk.unlock();
            if (dirty.size() == 1)
                d->Present(h, *bitmap, dirty.front());
            else
                d->PresentAreas(h, *bitmap, dirty);
        }
    }
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

namespace pm {

PaintScope::PaintScope(HWND hwnd) {
    PaintContext* ctx = currentPaint;
    if (ctx && ctx->hwnd == hwnd && ctx->bitmap) {
        canvas_ = std::make_unique<gfx::Canvas>(*ctx->bitmap, ctx->ox, ctx->oy, ctx->clip);
        bounds_ = {0, 0, ctx->cx, ctx->cy};
        dirty_ = ctx->clip.Offset(-ctx->ox, -ctx->oy);
    } else {
        // Outside the paint walk nothing is drawn directly: the window is
        // repainted, in z-order, on the next read of the queue.
        Invalidate(hwnd);
    }
}

PaintScope::~PaintScope() = default;

void Invalidate(HWND hwnd) {
    Guard lk(Lock());
    InvalidateLocked(Find(hwnd), nullptr);
}

}  // namespace pm

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w) {
        SetError(PMERR_INVALID_HWND, "WinInvalidateRect: no such window");
        return FALSE;
    }
    if (prcl) {
        gfx::Rect r{prcl->xLeft, prcl->yBottom, prcl->xRight - prcl->xLeft, prcl->yTop - prcl->yBottom};
        InvalidateLocked(w, &r);
    } else {
        InvalidateLocked(w, nullptr);
    }
    return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
    auto me = CurrentThread();
    {
        Guard lk(Lock());
        Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
        if (!w) {
            SetError(PMERR_INVALID_HWND, "WinUpdateWindow: no such window");
            return FALSE;
        }
        if (w->thread != me) {
            SetError(PMERR_WRONG_THREAD, "WinUpdateWindow: the window belongs to another thread");
            return FALSE;
        }
        me->paintRequested = false;
    }
    PaintDirty(*me);
    return TRUE;
}
