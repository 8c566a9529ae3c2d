// Creating windows: the record, its place among its siblings, the surface
// of a top-level window, and WM_CREATE and the first WM_SIZE.

#include <algorithm>

#include "platform/pm/core.h"

namespace pm::core {

namespace {

// Creates a window in two stages: under the table lock its record is filled, placed among its
// siblings and entered in the table; then, without the lock, its procedure receives WM_CREATE and,
// if it has a size, WM_SIZE. A child of the desktop also gets a surface, kept hidden until the
// end. The kind of that surface can be set beforehand and is used up by the same thread's next
// creation. Wherever the lock was released, the window is looked up again by its handle.
thread_local SurfaceKind nextKind = SurfaceKind::FRAME;
thread_local bool nextKindSet = false;

SurfaceInfo InfoOf(Window* w) REQUIRES(Lock()) {
    SurfaceInfo info;
    info.kind = w->kind;
    info.rect = {w->x, w->y, w->cx, w->cy};
    info.title = w->text;
    info.visible = (w->style & WS_VISIBLE) && !w->minimized;
    info.owner = w->owner > HWND_BOTTOM ? w->owner : 0;
    // The owner may be a child window, but the display knows only top-level ones, so the owner's
    // top-level window is reported.
    if (Window* o = Find(info.owner)) {
        Window* ot = TopLevelOf(o);
        info.owner = ot ? ot->hwnd : 0;
    }
    // Only frames without an owner are listed; owned dialogs, menus and tips are not.
    info.taskList = w->kind == SurfaceKind::FRAME && w->owner <= HWND_BOTTOM;
    return info;
}

}  // namespace

// Makes a surface for a window that just became a child of the desktop.
// Lock held on entry; released around the display call.
void CreateSurfaceLocked(Guard& lk, Window* w) {
    if (w->surfaceCreated) return;
    w->surface = std::make_unique<gfx::Bitmap>(std::max<LONG>(w->cx, 0), std::max<LONG>(w->cy, 0),
                                               gfx::Opaque(gfx::DIALOG_BACKGROUND));
    // Set before the lock is released below, so a second call in the meantime returns at once.
    w->surfaceCreated = true;
    w->dirty.Clear();
    w->dirty.Add({0, 0, w->cx, w->cy});
    // Copied while the lock is held, because the display call runs without it and w may be
    // destroyed by then; callers must find the window again afterwards.
    SurfaceInfo info = InfoOf(w);
    HWND h = w->hwnd;
    if (w->thread) {
        w->thread->paintRequested = true;
        WakeLocked(*w->thread);
    }
    lk.Release();
    if (Display* d = TheDisplay()) d->CreateSurface(h, info);
    lk.Reacquire();
}

void SetNextSurfaceKind(SurfaceKind kind) {
    nextKind = kind;
    nextKindSet = true;
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, const void* pCtlData,
                     const PRESPARAMS* pPresParams) {
    auto me = CurrentThread();
    HWND h;
    bool top;
    {
        Guard lk(Lock());
        SurfaceKind kind = nextKindSet ? nextKind : SurfaceKind::FRAME;
        // Cleared before the checks that can fail, so a refused creation does not pass its kind on
        // to a later window.
        nextKindSet = false;
        if (!me->hasQueue) {
            SetError(PMERR_NO_MSG_QUEUE, "WinCreateWindow: the calling thread has no message queue");
            return NULLHANDLE;
        }
        Window* p = Find(hwndParent);
        if (!p || hwndParent == HWND_TOP || hwndParent == HWND_BOTTOM) {
            SetError(PMERR_INVALID_HWND, "WinCreateWindow: no such parent window");
            return NULLHANDLE;
        }
        auto cls = FindClass(pszClass ? pszClass : "");
        if (!cls) {
            SetError(PMERR_CLASS_NOT_FOUND, "WinCreateWindow: no such window class");
            return NULLHANDLE;
        }
        auto w = std::make_unique<Window>();
        h = NewHandle();
        w->hwnd = h;
        w->cls = cls;
        w->proc = cls->proc;
        w->thread = me;
        w->parent = hwndParent;
        // An owner that does not exist is dropped without an error, and the window is created
        // unowned.
        w->owner = (hwndOwner > HWND_BOTTOM && Find(hwndOwner)) ? hwndOwner : 0;
        w->style =
            flStyle | (cls->style & (CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_PARENTCLIP | CS_SAVEBITS | CS_SYNCPAINT));
        w->id = USHORT(id);
        w->x = x;
        w->y = y;
        w->cx = std::max<LONG>(cx, 0);
        w->cy = std::max<LONG>(cy, 0);
        w->text = CopyText(pszName);
        w->words.assign(cls->cbWords, 0);
        if (pPresParams)
            for (const PRESPARAM& pp : pPresParams->items) w->presParams[pp.id] = std::string(pp.value);
        w->kind = cls->name == WC_MENU ? SurfaceKind::POPUP_MENU : cls->name == WC_TIP ? SurfaceKind::TIP : kind;
        // Siblings are ordered from the bottom to the top. Inserting at a sibling's position puts
        // the new window just beneath it: behind B in A, B, C gives A, new, B, C. HWND_TOP or a
        // handle that is no sibling is not found and lands at the end, on top.
        auto& v = p->children;
        if (hwndInsertBehind == HWND_BOTTOM) {
            v.insert(v.begin(), h);
        } else {
            auto at = std::find(v.begin(), v.end(), hwndInsertBehind);
            if (at == v.end())
                v.push_back(h);
            else
                v.insert(at, h);
        }
        top = hwndParent == HWND_DESKTOP;
        Window* raw = w.get();
        Insert(std::move(w));
        if (top) {
            // The surface starts hidden; it is shown after creation.
            ULONG keep = raw->style;
            // InfoOf reads this bit, so the display is told to create the surface hidden. The
            // caller's style is put back once the lock is held again.
            raw->style &= ~WS_VISIBLE;
            CreateSurfaceLocked(lk, raw);
            if (Window* again = Find(h)) again->style = keep;
        }
    }
    // Called without the lock, so the procedure can create children and call other window
    // functions. Any result but 0 refuses the window, which is then destroyed.
    if (CallProc(h, WM_CREATE, MPFROMP(pCtlData), MPFROMP(pPresParams)) != 0) {
        DestroyNow(h);
        SetError(PMERR_INVALID_PARAMETER, "WinCreateWindow: the window procedure refused creation");
        return NULLHANDLE;
    }
    bool visible = false;
    LONG wcx = 0, wcy = 0;
    {
        Guard lk(Lock());
        Window* w = Find(h);
        // The procedure may have destroyed its own window during WM_CREATE.
        if (!w) return NULLHANDLE;
        visible = w->style & WS_VISIBLE;
        wcx = w->cx;
        wcy = w->cy;
        if (visible) InvalidateLocked(w, nullptr);
    }
    // Uses the size read after WM_CREATE, as the procedure may have changed it. A window of 0 by 0
    // gets no WM_SIZE here.
    if (wcx || wcy) CallProc(h, WM_SIZE, 0, MPFROM2SHORT(USHORT(wcx), USHORT(wcy)));
    // Comes last, so that the window appears only after its procedure has set it up and laid it
    // out.
    if (top && visible)
        if (Display* d = TheDisplay()) d->Show(h, true);
    return h;
}
