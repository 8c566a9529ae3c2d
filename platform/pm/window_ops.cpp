// Creating and destroying windows, parents, positions, z-order, visibility,
// enabling, texts and system values.

#include <algorithm>
#include <cmath>

#include "platform/pm/core.h"

namespace pm::core {
namespace {

// Keeps the window tree and carries out changes to it: creation, destruction, parents, owners,
// geometry, z-order, visibility, enabling and text. Functions that must call the window procedure
// go through RunOnOwner to the owning thread, while plain queries read under the lock on the
// caller's thread. The lock is released around window procedures and display calls, so a Window
// pointer does not survive such a gap and the handle is looked up again. Windows whose parent is
// the desktop have a bitmap and a display surface; the others are placed relative to their parent.
thread_local SurfaceKind nextKind = SurfaceKind::kFrame;
// Tells a kind that was asked for from the default; WinCreateWindow clears it on the same thread.
thread_local bool nextKindSet = false;

// A snapshot for the display, taken under the lock so that the display call itself can run without
// it.
SurfaceInfo InfoOf(Window* w) {
  SurfaceInfo info;
  info.kind = w->kind;
  info.rect = {w->x, w->y, w->cx, w->cy};
  info.title = w->text;
  info.visible = (w->style & WS_VISIBLE) && !w->minimized;
  info.owner = w->owner > HWND_BOTTOM ? w->owner : 0;
  // Surfaces belong to top-level windows only, so an owner that is a control is replaced by the
  // top-level window around it. An owner that sits under the object window gives 0.
  if (Window* o = Find(info.owner)) {
    Window* ot = TopLevelOf(o);
    info.owner = ot ? ot->hwnd : 0;
  }
  // Only frames without an owner go to the task list; an owned dialog does not.
  info.taskList = w->kind == SurfaceKind::kFrame && w->owner <= HWND_BOTTOM;
  return info;
}

// Makes a surface for a window that just became a child of the desktop.
// Lock held on entry; released around the display call.
void CreateSurfaceLocked(Guard& lk, Window* w) {
  if (w->surfaceCreated) return;
  w->surface = std::make_unique<gfx::Bitmap>(std::max<LONG>(w->cx, 0), std::max<LONG>(w->cy, 0),
                                             gfx::Opaque(gfx::kDialogBackground));
  // Set before the lock is released below, so a second call in that gap returns early.
  w->surfaceCreated = true;
  w->dirty = {0, 0, w->cx, w->cy};
  SurfaceInfo info = InfoOf(w);
  HWND h = w->hwnd;
  if (w->thread) {
    w->thread->paintRequested = true;
    WakeLocked(*w->thread);
  }
  // From here on w may be gone; only the copied info and handle are used. Callers have to look the
  // window up again as well.
  lk.unlock();
  if (Display* d = TheDisplay()) d->CreateSurface(h, info);
  lk.lock();
}

void DestroySurface(HWND h) {
  if (Display* d = TheDisplay()) d->DestroySurface(h);
}

// The walk begins at w itself, so a window counts as its own descendant; WinSetParent relies on
// this to refuse a window as its own parent.
bool IsDescendant(Window* w, HWND ancestor) {
  for (Window* p = w; p; p = Find(p->parent)) {
    if (p->hwnd == ancestor) return true;
    if (p->hwnd <= HWND_OBJECT) break;
  }
  return false;
}

bool IsFrameClass(Window* w) { return w && w->cls && w->cls->name == WC_FRAME; }

}  // namespace

// Applies to the next WinCreateWindow on this thread only. That call uses the request up even when
// it fails or creates a child, so set it immediately before the call it is meant for.
void SetNextSurfaceKind(SurfaceKind kind) {
  nextKind = kind;
  nextKindSet = true;
}

// Gives the window itself when its parent is the desktop. The desktop, the object window and
// whatever lies under the object window give null.
Window* TopLevelOf(Window* w) {
  while (w && w->hwnd > HWND_OBJECT) {
    if (w->parent == HWND_DESKTOP) return w;
    w = Find(w->parent);
  }
  return nullptr;
}

// Needs WS_VISIBLE on the window and on every ancestor below the desktop, and a top-level window
// that is not minimized. Lock held by the caller, as for the other helpers that take a Window
// pointer.
bool IsOnScreen(Window* w) {
  Window* top = TopLevelOf(w);
  if (!top || top->minimized) return false;
  for (Window* p = w; p && p->hwnd > HWND_OBJECT; p = Find(p->parent))
    if (!(p->style & WS_VISIBLE)) return false;
  return true;
}

// Sums the positions up to, but without, the top-level window, which gives the place inside its
// surface. A child at (10, 20) with a grandchild at (3, 4) gives (13, 24) for the grandchild.
void OffsetInTopLevel(Window* w, LONG* dx, LONG* dy) {
  *dx = 0;
  *dy = 0;
  while (w && w->hwnd > HWND_OBJECT && w->parent != HWND_DESKTOP) {
    *dx += w->x;
    *dy += w->y;
    w = Find(w->parent);
  }
}

// Adds the top-level window's own position to the offset: with that window at (100, 50), an offset
// of (13, 24) becomes (113, 74). The desktop is the origin itself, and a window that does not lead
// up to the desktop fails with both values at 0.
bool ScreenOrigin(Window* w, LONG* sx, LONG* sy) {
  *sx = 0;
  *sy = 0;
  if (w && w->hwnd == HWND_DESKTOP) return true;
  Window* top = TopLevelOf(w);
  if (!top) return false;
  OffsetInTopLevel(w, sx, sy);
  *sx += top->x;
  *sy += top->y;
  return true;
}

// Sizes in pixels grow with the display's scale. Without a display the scale is 1, the screen is 0
// by 0 and the double-click time is 500; an unknown id gives 0.
LONG SysValue(LONG id) {
  Display* d = TheDisplay();
  float s = d ? d->Scale() : 1.0f;
  // Rounds to the nearest pixel: at scale 1.5, px(3) is 4.5 and becomes 5.
  auto px = [s](int v) { return LONG(std::lround(v * s)); };
  switch (id) {
    case SV_CXSCREEN: return d ? d->ScreenWidth() : 0;
    case SV_CYSCREEN: return d ? d->ScreenHeight() : 0;
    case SV_DBLCLKTIME: return d ? d->DoubleClickTime() : 500;
    case SV_CXDBLCLK:
    case SV_CYDBLCLK: return px(4);
    case SV_CXBORDER:
    case SV_CYBORDER: return px(1);
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME: return px(3);
    case SV_CYTITLEBAR:
    case SV_CXMINMAXBUTTON:
    // The larger of a scaled minimum and the text height plus a margin, so a big dialog font still
    // fits. At scale 1.5 the minimum is 27 and the margin 6, so a font 24 high gives 30.
    case SV_CYMINMAXBUTTON: return std::max<LONG>(px(18), DialogFont().CharHeight() + px(4));
    case SV_CYMENU: return DialogFont().CharHeight() + px(4);
    case SV_CYHSCROLL:
    case SV_CXHSCROLLARROW:
    case SV_CXHSLIDER: return px(16);
    case SV_CXICON:
    case SV_CYICON: return px(32);
    case SV_SWAPBUTTON: return 0;
  }
  return 0;
}

// Runs on the owner thread, since it calls the window procedure directly. Children go first, then
// owned windows, then the window itself, so its WM_DESTROY arrives when its children are already
// gone.
void DestroyNow(HWND h) {
  std::vector<HWND> children, owned;
  {
    Guard lk(Lock());
    Window* w = Find(h);
    if (!w || h <= HWND_BOTTOM) return;
    // Copied, because each child's DestroyNow erases its handle from the list being walked.
    children = w->children;
    // Owned windows are looked for only directly under the desktop and the object window; handles
    // are collected first because destroying them changes these lists too.
    for (HWND c : Desktop()->children)
      if (Window* o = Find(c); o && o->owner == h) owned.push_back(c);
    for (HWND c : ObjectWindow()->children)
      if (Window* o = Find(c); o && o->owner == h) owned.push_back(c);
  }
  for (HWND c : children) DestroyNow(c);
  for (HWND o : owned) DestroyNow(o);
  CallProc(h, WM_DESTROY, 0, 0);
  std::unique_ptr<Window> dead;
  HWND releasedCapture = 0;
  {
    Guard lk(Lock());
    Window* w = Find(h);
    // The procedure ran unlocked and may have destroyed the window already; then nothing is left
    // to do.
    if (!w) return;
    if (Window* p = Find(w->parent)) {
      // The uncovered area is in the parent's coordinates. A parent that is the desktop or the
      // object window is not repainted from here.
      if (IsOnScreen(w) && p->hwnd > HWND_OBJECT) {
        gfx::Rect r{w->x, w->y, w->cx, w->cy};
        InvalidateLocked(p, &r);
      }
      auto& v = p->children;
      v.erase(std::remove(v.begin(), v.end(), h), v.end());
    }
    if (w->thread) {
      auto& t = w->thread->timers;
      // Timers sit with the thread, not the window, so they would outlive it and keep naming a
      // dead handle.
      t.erase(std::remove_if(t.begin(), t.end(), [h](const Timer& x) { return x.hwnd == h; }), t.end());
    }
    if (CaptureWindow() == h) {
      SetCaptureLocked(0);
      releasedCapture = h;
    }
    if (PopModal(h)) PostTo(w->thread.get(), 0, WM_NULL, 0, 0);  // the modal loop looks again
    // Remove hands over ownership, so the object outlives the lock and its surfaceCreated can
    // still be read below.
    dead = Remove(h);
  }
  if (releasedCapture)
    if (Display* d = TheDisplay()) d->CapturePointer(0);
  if (dead && dead->surfaceCreated) DestroySurface(h);
  dead.reset();
}

// Works through the flags in a fixed order: minimize or restore, geometry, z-order, visibility,
// activation. The lock is dropped between the steps because messages go out, and a window that
// vanishes in between ends the call with FALSE in the geometry, z-order and visibility steps. Must
// run on the owner thread.
BOOL SetWindowPosNow(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  Display* d = TheDisplay();
  bool top = false;
  {
    Guard lk(Lock());
    Window* w = Find(hwnd);
    if (!w || hwnd <= HWND_BOTTOM) {
      SetError(PMERR_INVALID_HWND, "WinSetWindowPos: no such window");
      return FALSE;
    }
    top = w->parent == HWND_DESKTOP;
  }
  // Minimising and restoring: the frame hears of it first.
  for (ULONG which : {SWP_MINIMIZE, SWP_RESTORE}) {
    if (!(fl & which)) continue;
    bool minimize = which == SWP_MINIMIZE;
    {
      Guard lk(Lock());
      Window* w = Find(hwnd);
      // A window already in the wanted state gets no WM_MINMAXFRAME and no display call.
      if (!w || w->minimized == minimize) continue;
    }
    SWP swp;
    // The message is delivered before CallProc returns, so a pointer to this local is enough.
    swp.fl = which;
    swp.hwnd = hwnd;
    CallProc(hwnd, WM_MINMAXFRAME, MPFROMP(&swp), 0);
    {
      Guard lk(Lock());
      Window* w = Find(hwnd);
      if (!w) return FALSE;
      w->minimized = minimize;
      if (minimize) w->style |= WS_MINIMIZED;
      else w->style &= ~WS_MINIMIZED;
      if (!minimize) InvalidateLocked(w, nullptr);
    }
    if (top && d) d->SetMinimized(hwnd, minimize);
  }
  if (fl & (SWP_MOVE | SWP_SIZE)) {
    LONG oldcx = 0, oldcy = 0, newcx = 0, newcy = 0;
    bool sized = false, changed = false;
    gfx::Rect geometry;
    {
      Guard lk(Lock());
      Window* w = Find(hwnd);
      if (!w) return FALSE;
      // Values whose flag is missing are ignored and the current ones kept: with SWP_MOVE alone,
      // cx and cy have no effect. A negative size becomes 0.
      LONG nx = (fl & SWP_MOVE) ? x : w->x, ny = (fl & SWP_MOVE) ? y : w->y;
      LONG ncx = (fl & SWP_SIZE) ? std::max<LONG>(cx, 0) : w->cx;
      LONG ncy = (fl & SWP_SIZE) ? std::max<LONG>(cy, 0) : w->cy;
      oldcx = w->cx;
      oldcy = w->cy;
      sized = ncx != w->cx || ncy != w->cy;
      changed = sized || nx != w->x || ny != w->y;
      // Nothing is repainted and the display is not told when the values match the present ones.
      if (changed) {
        Window* p = Find(w->parent);
        gfx::Rect old{w->x, w->y, w->cx, w->cy};
        // A child uncovers part of its parent, so the old rectangle is marked before the new
        // position is stored.
        if (!top && p) InvalidateLocked(p, &old);
        w->x = nx;
        w->y = ny;
        w->cx = ncx;
        w->cy = ncy;
        if (top && sized && w->surface) {
          w->surface->Resize(ncx, ncy, gfx::Opaque(gfx::kDialogBackground));
          // The old dirty area refers to the former size; it is dropped and the whole window is
          // marked anew below.
          w->dirty = {};
        }
        InvalidateLocked(w, nullptr);
        geometry = {nx, ny, ncx, ncy};
      }
      newcx = w->cx;
      newcy = w->cy;
    }
    if (changed && top && d) d->SetGeometry(hwnd, geometry);
    // Sent only for a new size, not for a mere move: old size in mp1, new size in mp2, each cut to
    // 16 bits. It comes after the display has the new geometry.
    if (sized)
      CallProc(hwnd, WM_SIZE, MPFROM2SHORT(USHORT(oldcx), USHORT(oldcy)),
               MPFROM2SHORT(USHORT(newcx), USHORT(newcy)));
  }
  if (fl & SWP_ZORDER) {
    bool raised = false;
    {
      Guard lk(Lock());
      Window* w = Find(hwnd);
      Window* p = w ? Find(w->parent) : nullptr;
      if (!w || !p) return FALSE;
      // The children list is the z-order, bottom first and top last. Inserting before a sibling
      // therefore puts the window directly behind it: X behind B in {A, B, C} gives {A, X, B, C}.
      auto& v = p->children;
      // Taken out first, so the list never holds the window twice. Naming the window itself as the
      // sibling then finds nothing and ends on top.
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
  }
  for (ULONG which : {SWP_SHOW, SWP_HIDE}) {
    if (!(fl & which)) continue;
    bool show = which == SWP_SHOW;
    {
      Guard lk(Lock());
      Window* w = Find(hwnd);
      if (!w) return FALSE;
      // No WM_SHOW and no display call when the visibility is already as asked.
      if (bool(w->style & WS_VISIBLE) == show) continue;
      // A hidden child leaves a gap that the parent has to paint; a top-level window is hidden by
      // the display instead.
      if (!show && !top)
        if (Window* p = Find(w->parent)) {
          gfx::Rect r{w->x, w->y, w->cx, w->cy};
          InvalidateLocked(p, &r);
        }
      if (show) w->style |= WS_VISIBLE;
      else w->style &= ~WS_VISIBLE;
      if (show) InvalidateLocked(w, nullptr);
    }
    CallProc(hwnd, WM_SHOW, MPFROMLONG(show), 0);
    if (top && d) d->Show(hwnd, show);
  }
  // Comes last, so a window shown by the same call is visible before it is activated. For a
  // control, the top-level window around it is activated.
  if (fl & SWP_ACTIVATE) {
    HWND t = 0;
    {
      Guard lk(Lock());
      Window* w = Find(hwnd);
      if (Window* tw = TopLevelOf(w)) t = tw->hwnd;
    }
    if (t) SetActiveNow(t, false);
  }
  return TRUE;
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

// Links the window into the tree before its procedure sees WM_CREATE, so the handler can already
// use the handle. After that come WM_SIZE and, for a visible top-level window, the display's show.
// The calling thread becomes the owner and must have a message queue.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     const void* pCtlData, const PRESPARAMS* pPresParams) {
  auto me = CurrentThread();
  HWND h;
  bool top;
  {
    Guard lk(Lock());
    SurfaceKind kind = nextKindSet ? nextKind : SurfaceKind::kFrame;
    // Cleared before the first check, so a failed creation does not pass its kind on to a later
    // window.
    nextKindSet = false;
    if (!me->hasQueue) {
      SetError(PMERR_NO_MSG_QUEUE, "WinCreateWindow: the calling thread has no message queue");
      return NULLHANDLE;
    }
    Window* p = Find(hwndParent);
    // HWND_TOP and HWND_BOTTOM name places in the z-order and cannot be parents; the desktop and
    // the object window can.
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
    // An unknown owner is no error here, unlike in WinSetOwner: the window just gets none.
    w->owner = (hwndOwner > HWND_BOTTOM && Find(hwndOwner)) ? hwndOwner : 0;
    // Only the listed class bits are taken over into the window's style; other class style bits
    // stay out.
    w->style = flStyle | (cls->style & (CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_PARENTCLIP |
                                        CS_SAVEBITS | CS_SYNCPAINT));
    w->id = USHORT(id);
    w->x = x;
    w->y = y;
    w->cx = std::max<LONG>(cx, 0);
    w->cy = std::max<LONG>(cy, 0);
    w->text = CopyText(pszName);
    w->words.assign(cls->cbWords, 0);
    if (pPresParams)
      for (const PRESPARAM& pp : pPresParams->items) w->presParams[pp.id] = std::string(pp.value);
    // The menu class overrides a kind set through SetNextSurfaceKind.
    w->kind = cls->name == WC_MENU ? SurfaceKind::kPopupMenu : kind;
    auto& v = p->children;
    if (hwndInsertBehind == HWND_BOTTOM) {
      v.insert(v.begin(), h);
    } else {
      // Placed directly behind the given sibling. A handle not found among the children, HWND_TOP
      // included, puts the window on top.
      auto at = std::find(v.begin(), v.end(), hwndInsertBehind);
      if (at == v.end()) v.push_back(h);
      else v.insert(at, h);
    }
    top = hwndParent == HWND_DESKTOP;
    Window* raw = w.get();
    Insert(std::move(w));
    if (top) {
      // The surface starts hidden; it is shown after creation.
      ULONG keep = raw->style;
      // InfoOf derives the surface's visibility from this bit, so it is masked for the call and
      // put back afterwards.
      raw->style &= ~WS_VISIBLE;
      CreateSurfaceLocked(lk, raw);
      // The lock was released during the display call, so raw may dangle and the window is looked
      // up again.
      if (Window* again = Find(h)) again->style = keep;
    }
  }
  // A nonzero answer refuses the creation. The window is then taken down through DestroyNow, so
  // its procedure also gets WM_DESTROY after the refused WM_CREATE.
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
    // The procedure may have destroyed the window during WM_CREATE.
    if (!w) return NULLHANDLE;
    visible = w->style & WS_VISIBLE;
    // Read again rather than taken from the arguments, since the WM_CREATE handler can resize the
    // window or change its style.
    wcx = w->cx;
    wcy = w->cy;
    if (visible) InvalidateLocked(w, nullptr);
  }
  // The old size is given as 0 by 0; a window without any extent gets no WM_SIZE.
  if (wcx || wcy) CallProc(h, WM_SIZE, 0, MPFROM2SHORT(USHORT(wcx), USHORT(wcy)));
  if (top && visible)
    if (Display* d = TheDisplay()) d->Show(h, true);
  return h;
}

BOOL WinDestroyWindow(HWND hwnd) {
  if (hwnd <= HWND_BOTTOM) {
    SetError(PMERR_INVALID_HWND, "WinDestroyWindow: not a window that can be destroyed");
    return FALSE;
  }
  bool ok = false;
  RunOnOwner(hwnd, [hwnd] { DestroyNow(hwnd); return MRESULT(1); }, &ok);
  if (!ok) SetError(PMERR_INVALID_HWND, "WinDestroyWindow: no such window");
  return ok ? TRUE : FALSE;
}

// Gives the standard answer to messages a window procedure passes on; whatever has no case here
// returns 0. Messages for the owner are sent after the lock has been released.
MRESULT EXPENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: {
      pm::PaintScope p(hwnd);
      if (!p.Ok()) return 0;
      // A frame's client is asked first; TRUE lets the frame's background
      // colour be painted under it, FALSE leaves what the frame painted.
      bool isClient;
      {
        Guard lk(Lock());
        Window* w = Find(hwnd);
        Window* parent = w ? Find(w->parent) : nullptr;
        isClient = w && w->id == FID_CLIENT && parent && parent->cls && parent->cls->name == WC_FRAME;
      }
      // RECTL takes left, bottom, right, top with y growing upward, hence Top() as the last value.
      RECTL rcl{p.Dirty().x, p.Dirty().y, p.Dirty().Right(), p.Dirty().Top()};
      // A window that is not a frame's client is filled without being asked. The client's default
      // answer is FALSE, so it stays unfilled unless its procedure returns TRUE.
      if (!isClient || WinSendMsg(hwnd, WM_ERASEBACKGROUND, 0, MPFROMP(&rcl)))
        p.Canvas().FillRect(p.Bounds(), pm::BackgroundColor(hwnd));
      return 0;
    }
    case WM_ERASEBACKGROUND:
      return FALSE;
    case WM_CLOSE:
      // Closing ends the message loop by default; the window is not destroyed here.
      WinPostMsg(hwnd, WM_QUIT, 0, 0);
      return 0;
    case WM_SETWINDOWPARAMS:
      pm::Invalidate(hwnd);
      return TRUE;
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
    case WM_BUTTON2DBLCLK: {
      // A control that has no use for button 2 hands it to its owner, in the
      // owner's coordinates (a right click on a check box opens the dialog's
      // menu).
      HWND owner = 0;
      {
        Guard lk(Lock());
        Window* w = Find(hwnd);
        // The owner must also be the parent, so only a control inside its owner passes the click
        // on and a top-level window keeps it.
        if (w && w->parent != HWND_DESKTOP && w->owner > HWND_BOTTOM && w->owner == w->parent)
          owner = w->owner;
      }
      if (!owner) return 0;
      // The SHORT casts keep the sign of coordinates left of or below the window: 0xFFFB is read
      // as -5, and for a control at x = 10 in its owner it maps to 5.
      POINTL p{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
      WinMapWindowPoints(hwnd, owner, &p, 1);
      return WinSendMsg(owner, msg, MPFROM2SHORT(USHORT(SHORT(p.x)), USHORT(SHORT(p.y))), mp2);
    }
    case WM_CHAR:
    case WM_SYSCOMMAND: {
      // Unhandled keys and system commands go up to the owner (a dialog, a frame).
      HWND owner = 0;
      {
        Guard lk(Lock());
        Window* w = Find(hwnd);
        // The owner need not be the parent here. A top-level window does not pass these on, so a
        // key climbs from control to dialog but not to the window that owns the dialog.
        if (w && w->parent != HWND_DESKTOP && w->owner > HWND_BOTTOM) owner = w->owner;
      }
      return owner ? WinSendMsg(owner, msg, mp1, mp2) : 0;
    }
  }
  return 0;
}

// Moves a window in the tree and gives it a surface or takes it away when it becomes, or stops
// being, a child of the desktop. Position and size stay as they are and from then on count
// relative to the new parent.
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw) {
  bool ok = false;
  MRESULT r = RunOnOwner(hwnd, [=]() -> MRESULT {
    HWND oldParent = 0;
    bool wasTop = false, willTop = false;
    {
      Guard lk(Lock());
      Window* w = Find(hwnd);
      Window* np = Find(hwndNewParent);
      // Moving a window under itself or one of its descendants would cut that branch off from the
      // desktop and make the walks over parents endless.
      if (!w || !np || hwnd <= HWND_BOTTOM || hwndNewParent == HWND_TOP ||
          hwndNewParent == HWND_BOTTOM || IsDescendant(np, hwnd)) {
        SetError(PMERR_INVALID_HWND, "WinSetParent: no such window, or a loop");
        return FALSE;
      }
      oldParent = w->parent;
      if (oldParent == hwndNewParent) return TRUE;
      Window* op = Find(oldParent);
      if (op) {
        if (IsOnScreen(w) && op->hwnd > HWND_OBJECT) {
          gfx::Rect r{w->x, w->y, w->cx, w->cy};
          InvalidateLocked(op, &r);
        }
        auto& v = op->children;
        v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
      }
      // The window arrives on top of its new siblings.
      np->children.push_back(hwnd);
      w->parent = hwndNewParent;
      wasTop = oldParent == HWND_DESKTOP;
      willTop = hwndNewParent == HWND_DESKTOP;
      // This releases the lock for a while, which is why the repaint below looks the window up
      // again.
      if (willTop && !wasTop) CreateSurfaceLocked(lk, w);
      if (wasTop && !willTop) {
        // The bitmap goes now, under the lock; the display's surface follows once the lock is
        // free.
        w->surfaceCreated = false;
        w->surface.reset();
      }
      if (Window* again = Find(hwnd); again && fRedraw) InvalidateLocked(again, nullptr);
    }
    if (wasTop && !willTop) DestroySurface(hwnd);
    if (willTop && !wasTop)
      if (Display* d = TheDisplay()) {
        Guard lk(Lock());
        Window* w = Find(hwnd);
        bool vis = w && (w->style & WS_VISIBLE);
        lk.unlock();
        if (vis) d->Show(hwnd, true);
      }
    Guard lk(Lock());
    Window* op = Find(oldParent);
    Window* np = Find(hwndNewParent);
    // Both handles are resolved again, as either window may have gone while the lock was free. A
    // frame that lost or gained a child arranges its parts anew.
    bool opFrame = IsFrameClass(op), npFrame = IsFrameClass(np);
    lk.unlock();
    if (opFrame) FormatFrame(oldParent);
    if (npFrame) FormatFrame(hwndNewParent);
    return TRUE;
  }, &ok);
  // ok tells whether the call was carried out, r what it answered; both are needed.
  return ok && r ? TRUE : FALSE;
}

// Only the link changes, under the lock, so this works from any thread and sends no message. A new
// owner of HWND_BOTTOM or below means no owner.
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
  Guard lk(Lock());
  Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
  if (!w || (hwndNewOwner > HWND_BOTTOM && !Find(hwndNewOwner))) {
    SetError(PMERR_INVALID_HWND, "WinSetOwner: no such window");
    return FALSE;
  }
  w->owner = hwndNewOwner > HWND_BOTTOM ? hwndNewOwner : 0;
  return TRUE;
}

// Goes to the owner thread because SetWindowPosNow calls the window procedure directly.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  bool ok = false;
  MRESULT r = RunOnOwner(
      hwnd, [=] { return MRESULT(SetWindowPosNow(hwnd, hwndInsertBehind, x, y, cx, cy, fl)); }, &ok);
  return ok && r ? TRUE : FALSE;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* pswp) {
  Guard lk(Lock());
  Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
  if (!w || !pswp) {
    SetError(PMERR_INVALID_HWND, "WinQueryWindowPos: no such window");
    return FALSE;
  }
  *pswp = SWP{};
  pswp->x = w->x;
  pswp->y = w->y;
  pswp->cx = w->cx;
  pswp->cy = w->cy;
  pswp->hwnd = hwnd;
  // Describes the state in the flags WinSetWindowPos takes; SWP_SHOW reflects only the window's
  // own bit, not its ancestors.
  pswp->fl = ((w->style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE) | (w->minimized ? SWP_MINIMIZE : 0);
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* prcl) {
  Guard lk(Lock());
  Window* w = Find(hwnd);
  if (!w || !prcl || hwnd == HWND_OBJECT) {
    SetError(PMERR_INVALID_HWND, "WinQueryWindowRect: no such window");
    return FALSE;
  }
  // The desktop's size comes from the display, which is asked after the lock is released.
  if (hwnd == HWND_DESKTOP) {
    lk.unlock();
    *prcl = RECTL{0, 0, SysValue(SV_CXSCREEN), SysValue(SV_CYSCREEN)};
    return TRUE;
  }
  *prcl = RECTL{0, 0, w->cx, w->cy};
  return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
  // The zeros are placeholders: without the move, size and z-order flags they are ignored.
  return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

// Like IsOnScreen it needs the bit on every ancestor, but a minimized window still counts as
// visible.
BOOL WinIsWindowVisible(HWND hwnd) {
  Guard lk(Lock());
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (hwnd == HWND_DESKTOP) return TRUE;
  for (Window* p = w; p && p->hwnd > HWND_OBJECT; p = Find(p->parent)) {
    if (!(p->style & WS_VISIBLE)) return FALSE;
    if (p->parent == HWND_OBJECT) return FALSE;
  }
  return TRUE;
}

// Shifts points by the difference of the two screen origins. From a window at (113, 74) to one at
// (100, 50), the point (1, 1) becomes (14, 25). The points stay untouched when either window does
// not lead up to the desktop.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, POINTL* prgptl, LONG cwpt) {
  Guard lk(Lock());
  LONG fx, fy, tx, ty;
  if (!prgptl || !ScreenOrigin(Find(hwndFrom), &fx, &fy) || !ScreenOrigin(Find(hwndTo), &tx, &ty)) {
    SetError(PMERR_INVALID_HWND, "WinMapWindowPoints: a window is not on the screen");
    return FALSE;
  }
  for (LONG i = 0; i < cwpt; ++i) {
    prgptl[i].x += fx - tx;
    prgptl[i].y += fy - ty;
  }
  return TRUE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
  bool ok = false;
  RunOnOwner(hwnd, [=]() -> MRESULT {
    bool changed;
    {
      Guard lk(Lock());
      Window* w = Find(hwnd);
      if (!w) return FALSE;
      bool enabled = !(w->style & WS_DISABLED);
      // Only a real change causes a repaint and WM_ENABLE; repeating the present state is silent.
      changed = enabled != bool(fEnable);
      if (fEnable) w->style &= ~WS_DISABLED;
      else w->style |= WS_DISABLED;
      if (changed) InvalidateLocked(w, nullptr);
    }
    if (changed) CallProc(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? 1 : 0), 0);
    return TRUE;
  }, &ok);
  return ok ? TRUE : FALSE;
}

// Looks at the window's own bit only; a disabled parent does not show here.
BOOL WinIsWindowEnabled(HWND hwnd) {
  Guard lk(Lock());
  Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
  if (!w) {
    SetError(PMERR_INVALID_HWND, "WinIsWindowEnabled: no such window");
    return FALSE;
  }
  return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

// Stores the text, marks the window for painting and, on the owner thread, tells its procedure
// with WM_SETWINDOWPARAMS. Setting the same text again does nothing.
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
        // Runs this function again on the owner thread, where the thread test fails and the path
        // further down is taken. The local copy of the text lives until the call has returned.
        RunOnOwner(hwnd, [&] { return MRESULT(WinSetWindowText(hwnd, text.c_str())); }, &ok);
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
  // Sent after the lock is released, so the handler can query the window.
  CallProc(hwnd, WM_SETWINDOWPARAMS, 0, 0);
  return TRUE;
}

// Copies at most cchBufferMax - 1 bytes and always ends them with a zero: "Cancel" in a buffer of
// 5 gives "Canc" and returns 4. Longer text is cut without an error.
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

// Counts bytes without the closing zero, so a buffer for WinQueryWindowText needs one more.
LONG WinQueryWindowTextLength(HWND hwnd) {
  Guard lk(Lock());
  Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
  if (!w) {
    SetError(PMERR_INVALID_HWND, "WinQueryWindowTextLength: no such window");
    return 0;
  }
  return LONG(w->text.size());
}

LONG WinQuerySysValue(HWND, LONG iSysValue) { return SysValue(iSysValue); }

// ---------------------------------------------------------------------------
// Facts for the controls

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

// Returns a copy made under the lock, so later changes to the window do not reach it.
std::string WindowText(HWND hwnd) {
  return Field(hwnd, std::string(), [](const core::Window& w) { return w.text; });
}
ULONG WindowStyle(HWND hwnd) {
  return Field(hwnd, ULONG(0), [](const core::Window& w) { return w.style; });
}
USHORT WindowId(HWND hwnd) {
  return Field(hwnd, USHORT(0), [](const core::Window& w) { return w.id; });
}
HWND WindowOwner(HWND hwnd) {
  return Field(hwnd, HWND(0), [](const core::Window& w) { return w.owner; });
}
HWND WindowParent(HWND hwnd) {
  return Field(hwnd, HWND(0), [](const core::Window& w) { return w.parent; });
}
std::string WindowClassName(HWND hwnd) {
  return Field(hwnd, std::string(),
               [](const core::Window& w) { return w.cls ? w.cls->name : std::string(); });
}

// Follows parents from the window itself upward, so a frame yields its own handle; 0 if no frame
// is on the way.
HWND FrameOf(HWND hwnd) {
  core::Guard lk(core::Lock());
  for (core::Window* w = core::Find(hwnd); w && w->hwnd > HWND_OBJECT; w = core::Find(w->parent))
    if (w->cls && w->cls->name == WC_FRAME) return w->hwnd;
  return 0;
}

// A snapshot, bottom window first, that callers can walk while windows are being destroyed; each
// handle may be stale by then.
std::vector<HWND> ChildWindows(HWND parent) {
  core::Guard lk(core::Lock());
  core::Window* w = core::Find(parent);
  return w ? w->children : std::vector<HWND>{};
}

// A group runs from a child with WS_GROUP up to the next one. In A (WS_GROUP), B, C (WS_GROUP),
// the item B goes back to A and stops before C, giving A and B. Without such a start the group
// begins at the first child.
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
    // The group's first member carries WS_GROUP itself, so the test begins with the one after it.
    if (j > first && (c->style & WS_GROUP)) break;
    out.push_back(v[j]);
  }
  return out;
}

}  // namespace pm

namespace pm {

// Waits for the owner's answer and returns it; without an owner the answer is 0.
MRESULT NotifyOwner(HWND control, USHORT code, MPARAM mp2) {
  HWND owner = WindowOwner(control);
  if (!owner) return 0;
  return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WindowId(control), code), mp2);
}

// Only queues the command, so the control carries on before the owner acts on it. FALSE means
// there is no owner or posting failed.
BOOL CommandToOwner(HWND control, USHORT source, bool byPointer) {
  HWND owner = WindowOwner(control);
  if (!owner) return FALSE;
  return WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(WindowId(control)),
                    MPFROM2SHORT(source, byPointer ? TRUE : FALSE));
}

}  // namespace pm
