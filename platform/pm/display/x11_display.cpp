#include "platform/pm/display/x11_display.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/pm/display/x11_input.h"
#include "platform/pm/gfx/cp437.h"

// Xlib last: its macros (None, Bool, Status, True...) must not meet the
// headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pm {

namespace {

using XDisplay = ::Display;
using XWindow = ::Window;

constexpr int DOUBLE_CLICK_MS = 500;
constexpr int DOUBLE_CLICK_RADIUS = 32;  // pixels a second press may be off the first
constexpr size_t ECHO_LIMIT = 16;        // positions remembered as ours per window
constexpr long EVENT_MASK = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | FocusChangeMask | PropertyChangeMask |
                            LeaveWindowMask;
constexpr int SET_INPUT_FOCUS_REQUEST = 42;  // X_SetInputFocus of Xproto.h, whose types clash with ours
constexpr unsigned GRAB_MASK = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// The atoms the display names, interned in one request.
enum AtomIndex {
    ATOM_WM_PROTOCOLS,
    ATOM_WM_DELETE_WINDOW,
    ATOM_WM_STATE,
    ATOM_WM_CHANGE_STATE,
    ATOM_UTF8_STRING,
    ATOM_NET_WM_NAME,
    ATOM_NET_WM_ICON_NAME,
    ATOM_NET_WM_ICON,
    ATOM_NET_WM_PID,
    ATOM_NET_WM_STATE,
    ATOM_NET_WM_STATE_SKIP_TASKBAR,
    ATOM_NET_WM_STATE_SKIP_PAGER,
    ATOM_NET_WM_WINDOW_TYPE,
    ATOM_NET_WM_WINDOW_TYPE_NORMAL,
    ATOM_NET_WM_WINDOW_TYPE_POPUP_MENU,
    ATOM_NET_WM_WINDOW_TYPE_TOOLTIP,
    ATOM_NET_ACTIVE_WINDOW,
    ATOM_NET_SUPPORTING_WM_CHECK,
    ATOM_MOTIF_WM_HINTS,
    ATOM_COUNT
};
constexpr const char* ATOM_NAMES[ATOM_COUNT] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_STATE",
    "WM_CHANGE_STATE",
    "UTF8_STRING",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_WM_ICON",
    "_NET_WM_PID",
    "_NET_WM_STATE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_ACTIVE_WINDOW",
    "_NET_SUPPORTING_WM_CHECK",
    "_MOTIF_WM_HINTS",
};

bool IsPopup(const SurfaceInfo& info) { return info.kind == SurfaceKind::POPUP_MENU; }
// A tip: placed by the program, never managed or focused.
bool IsTip(const SurfaceInfo& info) { return info.kind == SurfaceKind::TIP; }
bool HasSize(const SurfaceInfo& info) { return info.rect.cx > 0 && info.rect.cy > 0; }

// Rows between the window system's lower-left origin and the screen's
// top-left one (the formulas are their own inverses).
int FlipPointY(int y, int screenHeight) { return screenHeight - 1 - y; }
int FlipRectY(int y, int cy, int screenHeight) { return screenHeight - y - cy; }

float ScaleForDpi(float dpi) {
    if (!(dpi >= 48.0f && dpi <= 480.0f)) return 1.0f;
    float scale = float(int(dpi / 96.0f * 4.0f + 0.5f)) / 4.0f;
    return scale < 1.0f ? 1.0f : scale;
}

// ---- process-wide error state: Xlib's handlers are process-wide too ----

// Windows let go of, newest last; read by the error handler.
constexpr size_t LET_GO_SIZE = 256;
std::atomic<unsigned long> letGo[LET_GO_SIZE];
std::atomic<size_t> letGoNext{0};
std::atomic<int> ignoredErrors{0};
std::atomic<int> loggedErrors{0};
// Set by the I/O error handlers: the connection is gone.
std::atomic<bool> connectionBroken{false};

void RememberLetGo(XWindow w) {
    if (w) letGo[letGoNext.fetch_add(1) % LET_GO_SIZE].store(w);
}

bool WasLetGo(unsigned long id) {
    for (const auto& w : letGo) {
        if (id && w.load() == id) return true;
    }
    return false;
}

int HandleXError(XDisplay* d, XErrorEvent* e) {
    if (e->error_code == BadWindow && WasLetGo(e->resourceid)) {
        if (ignoredErrors.fetch_add(1) == 0) {
            std::fprintf(stderr,
                         "torvis: ignoring an X request (major opcode %d) for window 0x%lx, which was already closed\n",
                         int(e->request_code), e->resourceid);
        }
        return 0;
    }
    // A focus request that reached the server after the window manager had
    // unmapped the window: nothing to do.
    if (e->request_code == SET_INPUT_FOCUS_REQUEST && e->error_code == BadMatch) return 0;
    if (loggedErrors.fetch_add(1) < 8) {
        char text[160] = "";
        XGetErrorText(d, e->error_code, text, sizeof text);
        std::fprintf(stderr, "torvis: X error \"%s\" for request %d (resource 0x%lx), ignored\n", text,
                     int(e->request_code), e->resourceid);
    }
    return 0;
}

// Xlib calls this when the connection fails and would then end the
// process; the exit handler returning instead leaves the connection dead
// and every later call without effect, so that the display can tell the
// window system on its own thread.
int HandleIoError(XDisplay*) {
    connectionBroken.store(true);
    return 0;
}

void HandleIoErrorExit(XDisplay*, void*) { connectionBroken.store(true); }

class X11DisplayImpl final : public X11Display {
public:
    X11DisplayImpl() : clicks_(DOUBLE_CLICK_MS, DOUBLE_CLICK_RADIUS) {}
    ~X11DisplayImpl() override;

    bool Connect(std::string* error);

    const char* Name() const override { return "x11"; }
    void CreateSurface(SurfaceId id, const SurfaceInfo& info) override;
    void DestroySurface(SurfaceId id) override;
    void SetGeometry(SurfaceId id, const gfx::Rect& rect) override;
    void Show(SurfaceId id, bool visible) override;
    void SetMinimized(SurfaceId id, bool minimized) override;
    void Raise(SurfaceId id) override;
    void Activate(SurfaceId id) override;
    void SetTitle(SurfaceId id, std::string_view cp437) override;
    void SetIcon(SurfaceId id, const gfx::Bitmap& icon) override;
    void Present(SurfaceId id, const gfx::Bitmap& pixels, const gfx::Rect& dirty) override;
    void PresentAreas(SurfaceId id, const gfx::Bitmap& pixels, const std::vector<gfx::Rect>& areas) override;
    void CapturePointer(SurfaceId id) override;
    void Wait(int timeoutMs) override;
    void Wake() override;
    int ScreenWidth() const override { return screenWidth_; }
    int ScreenHeight() const override { return screenHeight_; }
    float Scale() const override { return scale_; }
    int DoubleClickTime() const override { return DOUBLE_CLICK_MS; }

    unsigned long WindowOf(SurfaceId id) const override;
    bool WindowManagerRunning() const override;
    int ErrorsIgnored() const override { return ignoredErrors.load(); }

private:
    struct Surface {
        XWindow window = 0;
        SurfaceInfo info;
        bool minimized = false;       // as the window system last set or was told
        bool iconicHidden = false;    // hidden by iconifying: still in the window list
        bool unmappedHidden = false;  // hidden or minimised by unmapping (no window manager)
        bool everMapped = false;
        bool mapDeferred = false;                 // first map asked for, sent when the loop next waits
        bool revealReported = false;              // the desktop showed it and we said so once
        bool activatePending = false;             // activated before the server mapped it
        unsigned long hideSerial = 0;             // request that last hid it
        bool mapUnanswered = false;               // mapped by us, no MapNotify seen since
        bool iconifyWhenMapped = false;           // hidden before the window manager mapped it
        bool mapped = false;                      // MapNotify seen, no UnmapNotify since
        bool reparented = false;                  // inside a frame of the window manager
        long wmState = -1;                        // WM_STATE as the window manager last set it
        int knownX = 0, knownY = 0;               // top-left position as last asked or reported
        std::vector<std::pair<int, int>> echoes;  // positions we asked for, top-left
        XImage* image = nullptr;                  // the last picture, top-left rows
        std::vector<uint32_t> pixels;             // the image's memory
        gfx::Rect exposed;                        // area to put again, top-left rows (y down)
    };

    Surface* Find(SurfaceId id);
    const Surface* Find(SurfaceId id) const;
    SurfaceId IdOfWindow(XWindow w) const;
    void PlaceWindow(Surface& s);
    void SetSizeHints(Surface& s);
    void SetInitialState(Surface& s, int state);
    // Maps a window raised; a frame's first map waits for MapDeferred.
    void ShowNormal(Surface& s);
    void MapNow(Surface& s);
    // Sends the first maps asked for since the loop last waited.
    void MapDeferred();
    void Withdraw(Surface& s);
    void HideIconic(Surface& s);
    void HideFromStart(Surface& s);
    void RaiseAndFocus(Surface& s);
    void ClosePopup(SurfaceId id);
    void UpdateCapture();
    void ResolveFocus();
    void FlushMotion();
    void FlushExposures();
    void PutArea(Surface& s, int x, int y, int cx, int cy);
    void CopyArea(Surface& s, const gfx::Bitmap& pixels, const gfx::Rect& area);
    void FreeImage(Surface& s);
    bool Viewable(XWindow w);
    long ReadWmState(XWindow w);
    bool HandlePending();
    void HandleEvent(XEvent& e);
    void HandleMapped(SurfaceId id, Surface& s);
    void HandleMoved(SurfaceId id, Surface& s, int x, int y);
    void HandleKey(XKeyEvent& e, bool down);
    // Every sign of a lost connection ends here, once.
    void ConnectionLost(const char* reason);

    XDisplay* x_ = nullptr;
    int screen_ = 0;
    XWindow root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    Atom atoms_[ATOM_COUNT] = {};
    XWindow helper_ = 0;  // input-only window of the pointer grab
    int xFd_ = -1;
    int wakeFd_ = -1;
    bool lost_ = false;
    std::map<SurfaceId, Surface> surfaces_;
    SurfaceId capture_ = 0;
    bool grabbed_ = false;
    std::vector<SurfaceId> popups_;  // open popup menus, innermost last
    x11::ClickSeries clicks_;
    XWindow focusWindow_ = 0;  // ours with the keyboard focus, or 0
    SurfaceId activeReported_ = 0;
    bool focusDirty_ = false;
    bool motionPending_ = false;
    int motionX_ = 0, motionY_ = 0;  // screen, top-left origin
    Time userTime_ = 0;              // of the latest input event
    std::bitset<256> keysDown_;
    bool detectableRepeat_ = false;
    int screenWidth_ = 0, screenHeight_ = 0;
    float scale_ = 1.0f;
};

}  // namespace

std::unique_ptr<X11Display> X11Display::Open(std::string* error) {
    auto d = std::make_unique<X11DisplayImpl>();
    if (!d->Connect(error)) return nullptr;
    return d;
}

std::unique_ptr<Display> CreateX11Display(std::string* error) { return X11Display::Open(error); }

namespace {

bool X11DisplayImpl::Connect(std::string* error) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        if (error)
            *error =
                "no screen to show the windows on: DISPLAY is not set; start the program in an X session, or with "
                "TORVIS_DISPLAY=headless";
        return false;
    }
    x_ = XOpenDisplay(name);
    if (!x_) {
        if (error) *error = std::string("the X display \"") + name + "\" does not open";
        return false;
    }
    XSetErrorHandler(HandleXError);
    XSetIOErrorHandler(HandleIoError);
    XSetIOErrorExitHandler(x_, HandleIoErrorExit, nullptr);
    connectionBroken.store(false);
    screen_ = DefaultScreen(x_);
    root_ = RootWindow(x_, screen_);
    visual_ = DefaultVisual(x_, screen_);
    depth_ = DefaultDepth(x_, screen_);
    // The pictures are 0xRRGGBB words: the screen must take them as they are.
    if ((depth_ != 24 && depth_ != 32) || visual_->c_class != TrueColor || visual_->red_mask != 0xFF0000 ||
        visual_->green_mask != 0xFF00 || visual_->blue_mask != 0xFF) {
        if (error) *error = std::string("the X display \"") + name + "\" has no 24-bit true-colour screen";
        return false;
    }
    screenWidth_ = DisplayWidth(x_, screen_);
    screenHeight_ = DisplayHeight(x_, screen_);
    int mm = DisplayWidthMM(x_, screen_);
    if (mm > 0) scale_ = ScaleForDpi(float(screenWidth_) * 25.4f / float(mm));
    XInternAtoms(x_, const_cast<char**>(ATOM_NAMES), ATOM_COUNT, False, atoms_);
    Bool supported = False;
    detectableRepeat_ = XkbSetDetectableAutoRepeat(x_, True, &supported) && supported;
    XGCValues gcv{};
    gcv.graphics_exposures = False;
    gc_ = XCreateGC(x_, root_, GCGraphicsExposures, &gcv);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = GRAB_MASK;
    helper_ =
        XCreateWindow(x_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
    XMapWindow(x_, helper_);
    xFd_ = ConnectionNumber(x_);
    fcntl(xFd_, F_SETFD, FD_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        if (error) *error = std::string("cannot set up the wake-up: ") + std::strerror(errno);
        return false;
    }
    XFlush(x_);
    return true;
}

X11DisplayImpl::~X11DisplayImpl() {
    if (x_) {
        if (grabbed_) XUngrabPointer(x_, CurrentTime);
        for (auto& [id, s] : surfaces_) {
            FreeImage(s);
            RememberLetGo(s.window);
            XDestroyWindow(x_, s.window);
        }
        surfaces_.clear();
        if (helper_) XDestroyWindow(x_, helper_);
        if (gc_) XFreeGC(x_, gc_);
        XCloseDisplay(x_);
    }
    if (wakeFd_ >= 0) close(wakeFd_);
}

X11DisplayImpl::Surface* X11DisplayImpl::Find(SurfaceId id) {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

const X11DisplayImpl::Surface* X11DisplayImpl::Find(SurfaceId id) const {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

SurfaceId X11DisplayImpl::IdOfWindow(XWindow w) const {
    if (!w) return 0;
    for (const auto& [id, s] : surfaces_) {
        if (s.window == w) return id;
    }
    return 0;
}

unsigned long X11DisplayImpl::WindowOf(SurfaceId id) const {
    const Surface* s = Find(id);
    return s ? s->window : 0;
}

// The window id stored in property `atom` of `w`, or 0.
XWindow WindowProperty(XDisplay* d, XWindow w, Atom atom) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XWindow result = 0;
    if (XGetWindowProperty(d, w, atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1) {
        result = *reinterpret_cast<XWindow*>(data);
    }
    if (data) XFree(data);
    return result;
}

bool X11DisplayImpl::WindowManagerRunning() const {
    if (lost_) return false;
    // A conforming window manager names a child window of its own on the
    // root, and that child names itself again.
    Atom check = atoms_[ATOM_NET_SUPPORTING_WM_CHECK];
    XWindow child = WindowProperty(x_, root_, check);
    return child != 0 && WindowProperty(x_, child, check) == child;
}

void X11DisplayImpl::SetSizeHints(Surface& s) {
    // Placed where asked and of a fixed size, as the window system wants.
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    const gfx::Rect& r = s.info.rect;
    hints->flags = USPosition | PPosition | PMinSize | PMaxSize;
    hints->x = r.x;
    hints->y = FlipRectY(r.y, r.cy, screenHeight_);
    hints->min_width = hints->max_width = std::max(r.cx, 1);
    hints->min_height = hints->max_height = std::max(r.cy, 1);
    XSetWMNormalHints(x_, s.window, hints);
    XFree(hints);
}

void X11DisplayImpl::SetInitialState(Surface& s, int state) {
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = IsTip(s.info) ? False : True;
    hints.initial_state = state;
    XSetWMHints(x_, s.window, &hints);
}

void X11DisplayImpl::CreateSurface(SurfaceId id, const SurfaceInfo& info) {
    if (Find(id)) DestroySurface(id);
    const gfx::Rect& r = info.rect;
    clicks_.Break();
    XSetWindowAttributes a{};
    a.background_pixmap = None;  // the picture comes with the first Present
    a.border_pixel = 0;
    a.event_mask = EVENT_MASK;
    a.override_redirect = IsPopup(info) || IsTip(info) ? True : False;
    a.save_under = IsPopup(info) || IsTip(info) ? True : False;
    a.colormap = DefaultColormap(x_, screen_);
    int top = FlipRectY(r.y, r.cy, screenHeight_);
    XWindow w = XCreateWindow(
        x_, root_, r.x, top, unsigned(std::max(r.cx, 1)), unsigned(std::max(r.cy, 1)), 0, depth_, InputOutput, visual_,
        CWBackPixmap | CWBorderPixel | CWEventMask | CWOverrideRedirect | CWSaveUnder | CWColormap, &a);
    if (!w) return;
    Surface& s = surfaces_[id];
    s.window = w;
    s.info = info;
    s.info.visible = false;
    s.knownX = r.x;
    s.knownY = top;

    // What the desktop reads: class, process, protocols, type, decorations.
    const char* program = program_invocation_short_name;
    std::string className = program;
    if (!className.empty()) className[0] = char(std::toupper(static_cast<unsigned char>(className[0])));
    XClassHint classHint{const_cast<char*>(program), className.data()};
    XSetClassHint(x_, w, &classHint);
    long pid = long(getpid());
    XChangeProperty(x_, w, atoms_[ATOM_NET_WM_PID], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) == 0) {
        XChangeProperty(x_, w, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(host), int(std::strlen(host)));
    }
    Atom protocols[] = {atoms_[ATOM_WM_DELETE_WINDOW]};
    XSetWMProtocols(x_, w, protocols, 1);
    Atom type = atoms_[IsPopup(info) ? ATOM_NET_WM_WINDOW_TYPE_POPUP_MENU
                       : IsTip(info) ? ATOM_NET_WM_WINDOW_TYPE_TOOLTIP
                                     : ATOM_NET_WM_WINDOW_TYPE_NORMAL];
    XChangeProperty(x_, w, atoms_[ATOM_NET_WM_WINDOW_TYPE], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    // No decorations: the window system draws its own title bar.
    long motif[5] = {2 /* decorations */, 0, 0 /* none */, 0, 0};
    XChangeProperty(x_, w, atoms_[ATOM_MOTIF_WM_HINTS], atoms_[ATOM_MOTIF_WM_HINTS], 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    if (!info.taskList) {
        Atom states[] = {atoms_[ATOM_NET_WM_STATE_SKIP_TASKBAR], atoms_[ATOM_NET_WM_STATE_SKIP_PAGER]};
        XChangeProperty(x_, w, atoms_[ATOM_NET_WM_STATE], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states), 2);
    }
    SetSizeHints(s);
    SetInitialState(s, NormalState);
    SetTitle(id, info.title);
    if (info.visible) Show(id, true);
}

void X11DisplayImpl::FreeImage(Surface& s) {
    if (!s.image) return;
    s.image->data = nullptr;  // the vector owns the memory
    XDestroyImage(s.image);
    s.image = nullptr;
    s.pixels.clear();
    s.pixels.shrink_to_fit();
}

void X11DisplayImpl::DestroySurface(SurfaceId id) {
    Surface* s = Find(id);
    if (!s) return;
    XWindow w = s->window;
    clicks_.Break();
    if (IsPopup(s->info)) ClosePopup(id);  // needs the surface for its owner
    FreeImage(*s);
    surfaces_.erase(id);
    if (capture_ == id) capture_ = 0;
    if (activeReported_ == id) activeReported_ = 0;
    if (focusWindow_ == w) focusWindow_ = 0;
    UpdateCapture();
    RememberLetGo(w);
    XDestroyWindow(x_, w);
}

void X11DisplayImpl::PlaceWindow(Surface& s) {
    if (s.mapDeferred) return;  // placed when it is mapped
    int x = s.info.rect.x, y = FlipRectY(s.info.rect.y, s.info.rect.cy, screenHeight_);
    if (x == s.knownX && y == s.knownY) return;
    s.echoes.emplace_back(x, y);
    if (s.echoes.size() > ECHO_LIMIT) s.echoes.erase(s.echoes.begin());
    s.knownX = x;
    s.knownY = y;
    XMoveWindow(x_, s.window, x, y);
}

void X11DisplayImpl::SetGeometry(SurfaceId id, const gfx::Rect& rect) {
    Surface* s = Find(id);
    if (!s) return;
    bool resized = rect.cx != s->info.rect.cx || rect.cy != s->info.rect.cy;
    bool hadSize = HasSize(s->info);
    s->info.rect = rect;
    if (resized) {
        SetSizeHints(*s);
        XResizeWindow(x_, s->window, unsigned(std::max(rect.cx, 1)), unsigned(std::max(rect.cy, 1)));
    }
    bool onScreen = s->info.visible && !s->minimized;
    if (!HasSize(s->info)) {
        if (hadSize && onScreen && !s->mapDeferred) Withdraw(*s);
        return;
    }
    if (!hadSize) {
        // Shown (or hidden into the window list) while it had no size: now.
        if (onScreen) {
            ShowNormal(*s);
        } else if (!s->info.visible) {
            HideFromStart(*s);
        }
    }
    // A window is moved once it is on the screen: moving a hidden one and
    // then showing it can land elsewhere under a window manager.
    if (onScreen) PlaceWindow(*s);
}

void X11DisplayImpl::HideFromStart(Surface& s) {
    // A frame of the window list still appears there. Without a window
    // manager it stays unmapped, and a map from outside counts as chosen in
    // the list, as for a frame hidden later.
    if (s.info.kind == SurfaceKind::FRAME && s.info.taskList && !s.everMapped && !s.iconicHidden && HasSize(s.info)) {
        if (WindowManagerRunning()) {
            HideIconic(s);
        } else {
            s.unmappedHidden = true;
        }
    }
}

void X11DisplayImpl::ShowNormal(Surface& s) {
    // A new frame is shown and hidden again within one burst of calls when
    // it starts hidden: its first map waits until the loop is about to sleep,
    // so the screen only ever sees where the burst ended.
    if (!s.everMapped && s.info.kind == SurfaceKind::FRAME) {
        s.mapDeferred = true;
        return;
    }
    MapNow(s);
}

void X11DisplayImpl::MapDeferred() {
    for (auto& [id, s] : surfaces_) {
        if (!s.mapDeferred) continue;
        s.mapDeferred = false;
        if (s.info.visible && !s.minimized && HasSize(s.info)) {
            MapNow(s);
            PlaceWindow(s);
        }
    }
}

void X11DisplayImpl::MapNow(Surface& s) {
    if (!s.mapped) s.mapUnanswered = true;
    s.iconifyWhenMapped = false;
    SetInitialState(s, NormalState);
    XMapRaised(x_, s.window);
    s.iconicHidden = false;
    s.unmappedHidden = false;
    s.everMapped = true;
}

void X11DisplayImpl::Withdraw(Surface& s) {
    s.hideSerial = NextRequest(x_);
    XWithdrawWindow(x_, s.window, screen_);
}

void X11DisplayImpl::HideIconic(Surface& s) {
    s.hideSerial = NextRequest(x_);
    SetInitialState(s, IconicState);
    if (s.everMapped) {
        XIconifyWindow(x_, s.window, screen_);
    } else {
        XMapWindow(x_, s.window);
    }
    s.iconicHidden = true;
}

void X11DisplayImpl::Show(SurfaceId id, bool visible) {
    Surface* s = Find(id);
    if (!s) return;
    if (visible != s->info.visible) clicks_.Break();
    if (visible) {
        bool wasVisible = s->info.visible;
        s->info.visible = true;
        s->revealReported = false;
        if (!s->minimized && HasSize(s->info)) {
            ShowNormal(*s);
            PlaceWindow(*s);
        }
        if (IsPopup(s->info) && !wasVisible) {
            // The open menu takes the keyboard and the pointer, so that a click
            // anywhere else reaches it and closes it. Override-redirect: mapped
            // by the server at once, so it can take the focus right away.
            XRaiseWindow(x_, s->window);
            if (HasSize(s->info)) XSetInputFocus(x_, s->window, RevertToParent, CurrentTime);
            popups_.push_back(id);
            UpdateCapture();
        }
        return;
    }
    if (!s->info.visible) {
        HideFromStart(*s);
        return;
    }
    s->info.visible = false;
    s->revealReported = false;
    if (s->mapDeferred) {
        // Never reached the screen: hidden as from the start.
        s->mapDeferred = false;
        HideFromStart(*s);
        return;
    }
    if (!HasSize(s->info)) {
        // Never mapped while it had no size.
    } else if (s->info.kind == SurfaceKind::FRAME && s->info.taskList && WindowManagerRunning()) {
        if (s->iconicHidden) {
            // already in the window list only
        } else if (s->mapUnanswered) {
            // The window manager has yet to map it: iconified once it has, since
            // it would otherwise map it after taking the iconify request.
            s->iconifyWhenMapped = true;
            s->iconicHidden = true;
        } else {
            HideIconic(*s);
        }
    } else {
        Withdraw(*s);
        s->unmappedHidden = true;
    }
    if (IsPopup(s->info)) ClosePopup(id);
}

void X11DisplayImpl::SetMinimized(SurfaceId id, bool minimized) {
    Surface* s = Find(id);
    if (!s || s->minimized == minimized) return;
    s->minimized = minimized;
    if (!s->info.visible || !HasSize(s->info) || s->mapDeferred) return;
    if (minimized) {
        if (WindowManagerRunning()) {
            s->hideSerial = NextRequest(x_);
            XIconifyWindow(x_, s->window, screen_);
        } else {
            Withdraw(*s);
            s->unmappedHidden = true;
        }
    } else {
        ShowNormal(*s);
        PlaceWindow(*s);
    }
}

void X11DisplayImpl::Raise(SurfaceId id) {
    Surface* s = Find(id);
    if (s && s->info.visible) XRaiseWindow(x_, s->window);
}

void X11DisplayImpl::RaiseAndFocus(Surface& s) {
    XRaiseWindow(x_, s.window);
    if (WindowManagerRunning()) {
        // Asked as an application (source 1), with the time of the latest input.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = s.window;
        e.xclient.message_type = atoms_[ATOM_NET_ACTIVE_WINDOW];
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;
        e.xclient.data.l[1] = long(userTime_);
        XSendEvent(x_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    XSetInputFocus(x_, s.window, RevertToParent, CurrentTime);
}

void X11DisplayImpl::Activate(SurfaceId id) {
    Surface* s = Find(id);
    if (!s || !s->info.visible) return;
    if (!IsPopup(s->info)) activeReported_ = id;  // asked by the window system: no echo
    // An activation still waiting for its map is overtaken by this one.
    for (auto& [other, o] : surfaces_) {
        if (other != id) o.activatePending = false;
    }
    // Only a mapped window takes the focus, and a window manager maps a new
    // one in its own time: then the activation waits for the map.
    if (!s->mapped) {
        s->activatePending = true;
        return;
    }
    RaiseAndFocus(*s);
}

void X11DisplayImpl::SetTitle(SurfaceId id, std::string_view cp437) {
    Surface* s = Find(id);
    if (!s) return;
    s->info.title = std::string(cp437);
    std::string utf8 = gfx::Cp437ToUtf8(cp437);
    auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    int n = int(utf8.size());
    for (Atom property :
         {Atom(XA_WM_NAME), atoms_[ATOM_NET_WM_NAME], Atom(XA_WM_ICON_NAME), atoms_[ATOM_NET_WM_ICON_NAME]}) {
        XChangeProperty(x_, s->window, property, atoms_[ATOM_UTF8_STRING], 8, PropModeReplace, bytes, n);
    }
}

void X11DisplayImpl::SetIcon(SurfaceId id, const gfx::Bitmap& icon) {
    Surface* s = Find(id);
    if (!s) return;
    if (icon.Empty()) {
        XDeleteProperty(x_, s->window, atoms_[ATOM_NET_WM_ICON]);
        return;
    }
    // Width, height, then ARGB rows from the top; Xlib takes 32-bit items as longs.
    std::vector<long> data;
    data.reserve(2 + size_t(icon.Width()) * size_t(icon.Height()));
    data.push_back(icon.Width());
    data.push_back(icon.Height());
    for (int y = 0; y < icon.Height(); ++y) {
        const gfx::Pixel* row = icon.Row(y);
        for (int x = 0; x < icon.Width(); ++x) data.push_back(long(row[x]));
    }
    XChangeProperty(x_, s->window, atoms_[ATOM_NET_WM_ICON], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
}

void X11DisplayImpl::PutArea(Surface& s, int x, int y, int cx, int cy) {
    if (!s.image) return;
    x = std::max(x, 0);
    y = std::max(y, 0);
    cx = std::min(cx, s.image->width - x);
    cy = std::min(cy, s.image->height - y);
    if (cx <= 0 || cy <= 0) return;
    XPutImage(x_, s.window, gc_, s.image, x, y, x, y, unsigned(cx), unsigned(cy));
}

void X11DisplayImpl::Present(SurfaceId id, const gfx::Bitmap& pixels, const gfx::Rect& dirty) {
    PresentAreas(id, pixels, {dirty});
}

void X11DisplayImpl::PresentAreas(SurfaceId id, const gfx::Bitmap& pixels, const std::vector<gfx::Rect>& areas) {
    Surface* s = Find(id);
    if (!s || pixels.Empty() || lost_) return;
    const int w = pixels.Width(), h = pixels.Height();
    if (!s->image || s->image->width != w || s->image->height != h) {
        FreeImage(*s);
        s->pixels.assign(size_t(w) * size_t(h), 0);
        s->image = XCreateImage(x_, visual_, unsigned(depth_), ZPixmap, 0, reinterpret_cast<char*>(s->pixels.data()),
                                unsigned(w), unsigned(h), 32, w * 4);
        if (!s->image) {
            s->pixels.clear();
            return;
        }
        // The words are in this machine's order; Xlib swaps them for a server
        // of the other order.
        const uint32_t probe = 1;
        s->image->byte_order = *reinterpret_cast<const unsigned char*>(&probe) ? LSBFirst : MSBFirst;
        CopyArea(*s, pixels, {0, 0, w, h});  // a new copy takes the whole picture
        return;
    }
    // Each changed rectangle is copied and sent on its own; the requests go
    // out together at the next flush.
    for (const gfx::Rect& r : areas) CopyArea(*s, pixels, gfx::Intersect(r, {0, 0, w, h}));
}

void X11DisplayImpl::CopyArea(Surface& s, const gfx::Bitmap& pixels, const gfx::Rect& area) {
    if (area.Empty()) return;
    const int w = pixels.Width(), h = pixels.Height();
    // The buffer's rows run from the top; the changed part is in lower-left terms.
    const int top = h - area.Top();
    for (int row = top; row < top + area.cy; ++row) {
        const gfx::Pixel* src = pixels.Row(row) + area.x;
        std::memcpy(s.pixels.data() + size_t(row) * size_t(w) + size_t(area.x), src,
                    size_t(area.cx) * sizeof(uint32_t));
    }
    PutArea(s, area.x, top, area.cx, area.cy);
}

void X11DisplayImpl::CapturePointer(SurfaceId id) {
    capture_ = Find(id) ? id : 0;
    UpdateCapture();
}

void X11DisplayImpl::UpdateCapture() {
    if (lost_) return;
    // Grabbed for the helper window while captured or while a menu is open;
    // events over our own windows still go to them (owner events).
    bool want = capture_ != 0 || !popups_.empty();
    if (want && !grabbed_) {
        grabbed_ = XGrabPointer(x_, helper_, True, GRAB_MASK, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) ==
                   GrabSuccess;
    } else if (!want && grabbed_) {
        XUngrabPointer(x_, CurrentTime);
        grabbed_ = false;
    }
}

void X11DisplayImpl::ClosePopup(SurfaceId id) {
    auto it = std::find(popups_.begin(), popups_.end(), id);
    if (it == popups_.end()) return;
    popups_.erase(it);
    UpdateCapture();
    if (!popups_.empty()) return;
    // Give the focus back to the window the menu belongs to.
    Surface* menu = Find(id);
    SurfaceId ownerId = menu ? menu->info.owner : 0;
    for (int hops = 0; hops < 8 && ownerId; ++hops) {
        Surface* o = Find(ownerId);
        if (!o) break;
        if (!IsPopup(o->info)) {
            if (o->info.visible && o->mapped) XSetInputFocus(x_, o->window, RevertToParent, CurrentTime);
            break;
        }
        ownerId = o->info.owner;
    }
}

void X11DisplayImpl::ResolveFocus() {
    focusDirty_ = false;
    SurfaceId now = IdOfWindow(focusWindow_);
    if (const Surface* s = Find(now); s && IsPopup(s->info)) return;  // a menu of the active window
    if (now == activeReported_) return;
    SurfaceId old = activeReported_;
    activeReported_ = now;
    if (old) input::SurfaceActivated(old, false);
    if (now) input::SurfaceActivated(now, true);
}

void X11DisplayImpl::FlushMotion() {
    if (!motionPending_) return;
    motionPending_ = false;
    input::PointerMove(motionX_, FlipPointY(motionY_, screenHeight_));
}

void X11DisplayImpl::FlushExposures() {
    for (auto& [id, s] : surfaces_) {
        if (s.exposed.Empty()) continue;
        PutArea(s, s.exposed.x, s.exposed.y, s.exposed.cx, s.exposed.cy);
        s.exposed = {};
    }
}

bool X11DisplayImpl::Viewable(XWindow w) {
    XWindowAttributes a;
    return XGetWindowAttributes(x_, w, &a) && a.map_state == IsViewable;
}

long X11DisplayImpl::ReadWmState(XWindow w) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(x_, w, atoms_[ATOM_WM_STATE], 0, 2, False, atoms_[ATOM_WM_STATE], &type, &format, &n, &after,
                           &data) == Success &&
        data && n >= 1 && format == 32) {
        state = reinterpret_cast<long*>(data)[0];
    }
    if (data) XFree(data);
    return state;
}

// The server mapped the window, or the window manager put it back in the
// normal state: shown from outside, restored, or mapped at last.
void X11DisplayImpl::HandleMapped(SurfaceId id, Surface& s) {
    if (s.iconifyWhenMapped && !s.info.visible) {
        s.iconifyWhenMapped = false;
        HideIconic(s);
        return;
    }
    if (s.activatePending && s.info.visible) {
        s.activatePending = false;
        RaiseAndFocus(s);
    }
    if (!s.info.visible && (s.iconicHidden || s.unmappedHidden) && Viewable(s.window)) {
        // Chosen in the window list (or mapped from outside): activating a
        // hidden frame shows it again.
        if (!s.revealReported) {
            s.revealReported = true;
            s.iconicHidden = s.unmappedHidden = false;
            s.everMapped = true;
            // Still the active window for the window system (nothing else took
            // the focus while it was hidden, as without a window manager): it
            // loses the activation first, so that choosing it activates it anew.
            if (activeReported_ == id) input::SurfaceActivated(id, false);
            activeReported_ = id;
            input::SurfaceActivated(id, true);
        }
    } else if (s.minimized && s.info.visible) {
        s.minimized = false;
        s.unmappedHidden = false;
        input::SurfaceMinimized(id, false);
    }
}

void X11DisplayImpl::HandleMoved(SurfaceId id, Surface& s, int x, int y) {
    auto echo = std::find(s.echoes.begin(), s.echoes.end(), std::make_pair(x, y));
    if (echo != s.echoes.end()) {
        bool latest = echo + 1 == s.echoes.end();
        s.echoes.erase(s.echoes.begin(), echo + 1);
        // An older request of ours, overtaken by a later one.
        if (!latest) return;
    } else {
        // Moved by someone else: our earlier requests no longer say where the
        // window ends up, so every later position counts.
        s.echoes.clear();
    }
    s.knownX = x;
    s.knownY = y;
    if (!s.info.visible || s.minimized) return;
    int ly = FlipRectY(y, s.info.rect.cy, screenHeight_);
    if (x == s.info.rect.x && ly == s.info.rect.y) return;
    s.info.rect.x = x;
    s.info.rect.y = ly;
    input::SurfaceMoved(id, x, ly);
}

void X11DisplayImpl::HandleKey(XKeyEvent& e, bool down) {
    userTime_ = e.time;
    unsigned code = e.keycode & 0xFF;
    bool repeat = false;
    if (down) {
        repeat = keysDown_.test(code);
        keysDown_.set(code);
    } else {
        if (!detectableRepeat_ && XEventsQueued(x_, QueuedAfterReading)) {
            // Without detectable auto-repeat a held key comes as release and
            // press at the same time: the release is not one.
            XEvent next;
            XPeekEvent(x_, &next);
            if (next.type == KeyPress && next.xkey.keycode == e.keycode && next.xkey.time == e.time) return;
        }
        keysDown_.reset(code);
    }
    if (down && !repeat) clicks_.Break();
    KeySym sym = XLookupKeysym(&e, 0);
    x11::KeyInput k = x11::TranslateKey(sym, e.state, down, repeat);
    if (k.deliver) input::Key(k.vk, k.ch, k.kc);
}

void X11DisplayImpl::HandleEvent(XEvent& e) {
    if (e.type != MotionNotify) FlushMotion();
    switch (e.type) {
    case MotionNotify:
        motionX_ = e.xmotion.x_root;
        motionY_ = e.xmotion.y_root;
        motionPending_ = true;
        return;
    case ButtonPress:
    case ButtonRelease: {
        userTime_ = e.xbutton.time;
        int button = x11::TranslateButton(e.xbutton.button);
        if (!button) return;
        bool down = e.type == ButtonPress;
        int x = e.xbutton.x_root, y = e.xbutton.y_root;
        int clicks = down ? clicks_.Press(button, e.xbutton.window, e.xbutton.time, x, y) : 1;
        input::PointerButton(button, down, x, FlipPointY(y, screenHeight_), clicks);
        return;
    }
    case KeyPress:
    case KeyRelease: HandleKey(e.xkey, e.type == KeyPress); return;
    case LeaveNotify:
        // To the desktop or another program; a grab's leave is none, and
        // leaving one of our windows for another is followed by its motion.
        if (e.xcrossing.mode == NotifyNormal && e.xcrossing.detail != NotifyInferior) input::PointerLeft();
        return;
    case MappingNotify: XRefreshKeyboardMapping(&e.xmapping); return;
    default: break;
    }
    SurfaceId id = IdOfWindow(e.xany.window);
    Surface* s = Find(id);
    if (!s) return;
    switch (e.type) {
    case Expose:
        // The copy still holds the last picture.
        s->exposed = gfx::Union(s->exposed, {e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height});
        break;
    case ConfigureNotify: {
        int x = e.xconfigure.x, y = e.xconfigure.y;
        if (s->reparented && !e.xconfigure.send_event) {
            // Relative to the window manager's frame: where on the screen?
            XWindow child;
            if (!XTranslateCoordinates(x_, s->window, root_, 0, 0, &x, &y, &child)) break;
        }
        if (x == s->knownX && y == s->knownY && s->echoes.empty()) break;
        HandleMoved(id, *s, x, y);
        break;
    }
    case ReparentNotify: s->reparented = e.xreparent.parent != root_; break;
    case MapNotify: {
        s->mapped = true;
        s->mapUnanswered = false;
        // Serials wrap around; the difference tells the order. A map from
        // before our latest hide is no reason to show the window.
        bool beforeHide = s->hideSerial != 0 && long(e.xmap.serial - s->hideSerial) < 0;
        if (!beforeHide) HandleMapped(id, *s);
        break;
    }
    case UnmapNotify: s->mapped = false; break;
    case PropertyNotify:
        if (e.xproperty.atom != atoms_[ATOM_WM_STATE] || e.xproperty.state != PropertyNewValue) break;
        {
            long was = s->wmState;
            s->wmState = ReadWmState(s->window);
            if (s->wmState == IconicState && was != IconicState) {
                // Minimised by the desktop (not by us hiding or minimising it).
                if (s->info.visible && !s->minimized && !s->iconicHidden) {
                    s->minimized = true;
                    input::SurfaceMinimized(id, true);
                }
            } else if (s->wmState == NormalState && was == IconicState && s->mapped) {
                bool beforeHide = s->hideSerial != 0 && long(e.xproperty.serial - s->hideSerial) < 0;
                if (!beforeHide) HandleMapped(id, *s);
            }
        }
        break;
    case FocusIn:
    case FocusOut:
        // Grabs by others (a global hot key) and moves inside the window
        // are no change of the window that has the focus.
        if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) break;
        if (e.xfocus.detail == NotifyInferior || e.xfocus.detail == NotifyPointer) break;
        if (e.type == FocusIn) {
            focusWindow_ = s->window;
        } else if (focusWindow_ == s->window) {
            focusWindow_ = 0;
        }
        focusDirty_ = true;
        break;
    case ClientMessage:
        if (e.xclient.message_type == atoms_[ATOM_WM_PROTOCOLS] &&
            Atom(e.xclient.data.l[0]) == atoms_[ATOM_WM_DELETE_WINDOW]) {
            input::SurfaceCloseRequested(id);
        }
        break;
    default: break;
    }
}

bool X11DisplayImpl::HandlePending() {
    bool any = false;
    while (!connectionBroken.load() && XPending(x_) > 0) {
        XEvent e;
        XNextEvent(x_, &e);
        HandleEvent(e);
        any = true;
    }
    return any;
}

void X11DisplayImpl::ConnectionLost(const char* reason) {
    if (lost_) return;
    lost_ = true;
    grabbed_ = false;
    input::DisplayLost(reason);
}

void X11DisplayImpl::Wait(int timeoutMs) {
    if (!lost_) MapDeferred();
    uint64_t count;
    bool woken = read(wakeFd_, &count, sizeof count) == sizeof count;
    if (lost_) {
        // Nothing more comes from the server; only wake-ups and time.
        if (!woken) {
            pollfd fd{wakeFd_, POLLIN, 0};
            poll(&fd, 1, timeoutMs < 0 ? -1 : timeoutMs);
            if (read(wakeFd_, &count, sizeof count) < 0) count = 0;
        }
        return;
    }
    bool any = HandlePending();
    if (!any && !woken && !connectionBroken.load()) {
        XFlush(x_);
        pollfd fds[2] = {{xFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);  // EINTR: the caller looks again
        // Whatever ended the sleep, the wake-ups so far are used up.
        if (read(wakeFd_, &count, sizeof count) < 0) count = 0;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) connectionBroken.store(true);
        // Everything queued was handled before the sleep, so only a readable
        // connection can bring events now: a timer or a wake-up reads nothing.
        if (fds[0].revents & POLLIN) HandlePending();
    }
    FlushMotion();
    FlushExposures();
    if (focusDirty_) ResolveFocus();
    // A capture asked for before the grab could be taken is taken now.
    UpdateCapture();
    if (!connectionBroken.load()) XFlush(x_);
    if (connectionBroken.load()) ConnectionLost("the X server closed the connection");
}

void X11DisplayImpl::Wake() {
    uint64_t one = 1;
    // Fails only with the counter full, which leaves the descriptor readable.
    ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written;
}

}  // namespace

}  // namespace pm
