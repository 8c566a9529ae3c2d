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
#include <utility>
#include <vector>

#include "platform/pm/display/display_scale.h"
#include "platform/pm/display/wm_state_machine.h"
#include "platform/pm/display/x11_input.h"
#include "platform/pm/gfx/cp437.h"

// Xlib last: its macros (None, Bool, Status, True...) must not meet the
// headers above.
#include "platform/pm/display/x11_monitors.h"
#include "platform/pm/display/x11_window.h"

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
constexpr long EVENT_MASK = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | FocusChangeMask | PropertyChangeMask |
                            LeaveWindowMask;
constexpr unsigned GRAB_MASK = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

bool IsPopup(const SurfaceInfo& info) { return info.kind == SurfaceKind::POPUP_MENU; }
// A tip: placed by the program, never managed or focused.
bool IsTip(const SurfaceInfo& info) { return info.kind == SurfaceKind::TIP; }

// Rows between the window system's lower-left origin and the screen's
// top-left one (the formulas are their own inverses).
int FlipPointY(int y, int screenHeight) { return screenHeight - 1 - y; }
int FlipRectY(int y, int cy, int screenHeight) { return screenHeight - y - cy; }

class X11DisplayImpl final : public X11Display, private WmPrimitives {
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
    void SetIcon(SurfaceId id, const std::vector<gfx::Bitmap>& icons) override;
    void Present(SurfaceId id, const gfx::Bitmap& pixels, const gfx::Rect& dirty) override;
    void PresentAreas(SurfaceId id, const gfx::Bitmap& pixels, const std::vector<gfx::Rect>& areas) override;
    void CapturePointer(SurfaceId id) override;
    void Wait(int timeoutMs) override;
    void Wake() override;
    int ScreenWidth() const override { return screenWidth_; }
    int ScreenHeight() const override { return screenHeight_; }
    float DesktopDpi() const override { return desktopDpi_; }
    float PhysicalDpi() const override { return physicalDpi_; }
    int DoubleClickTime() const override { return DOUBLE_CLICK_MS; }
    bool SetStayOnTop(SurfaceId id, bool onTop) override;
    std::vector<gfx::Rect> WorkAreas() const override;

    unsigned long WindowOf(SurfaceId id) const override;
    bool WindowManagerRunning() const override;
    int ErrorsIgnored() const override { return x11::ErrorsIgnored(); }

private:
    // What the X server holds of a surface; its state for the desktop is
    // the state machine's.
    struct Surface {
        XWindow window = 0;
        bool reparented = false;       // inside a frame of the window manager
        XImage* image = nullptr;       // the last picture, top-left rows
        std::vector<uint32_t> pixels;  // the image's memory
        gfx::Rect exposed;             // area to put again, top-left rows (y down)
        bool taskList = false;         // listed in the task bar
        bool gone = false;             // destroyed by another client
    };
    // The monitors, from Xinerama or else RandR, top-left origin; empty
    // when neither knows of any (said once when a library is missing).
    std::vector<gfx::Rect> Monitors() const;

    // The state machine's requests, in Xlib.
    unsigned long NextSerial() override;
    void MapWindow(SurfaceId id) override;
    void MapWindowIconic(SurfaceId id) override;
    void IconifyWindow(SurfaceId id) override;
    void WithdrawWindow(SurfaceId id) override;
    void PlaceWindow(SurfaceId id, int x, int y) override;
    void ResizeWindow(SurfaceId id, int cx, int cy) override;
    void RaiseWindow(SurfaceId id) override;
    void FocusWindow(SurfaceId id) override;
    void ActivateWindow(SurfaceId id) override;
    bool GrabPointer(bool grab) override;
    bool WindowManagerPresent() override { return WindowManagerRunning(); }
    bool WindowViewable(SurfaceId id) override;

    Surface* Find(SurfaceId id);
    const Surface* Find(SurfaceId id) const;
    SurfaceId IdOfWindow(XWindow w) const;
    void FlushMotion();
    void FlushExposures();
    void PutArea(Surface& s, int x, int y, int cx, int cy);
    void CopyArea(Surface& s, const gfx::Bitmap& pixels, const gfx::Rect& area);
    void FreeImage(Surface& s);
    bool HandlePending();
    void HandleEvent(XEvent& e);
    void HandleKey(XKeyEvent& e, bool down);
    // Every sign of a lost connection ends here, once.
    void ConnectionLost(const char* reason);

    XDisplay* x_ = nullptr;
    int screen_ = 0;
    XWindow root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    x11::Atoms atoms_;
    XWindow helper_ = 0;  // input-only window of the pointer grab
    int xFd_ = -1;
    int wakeFd_ = -1;
    bool lost_ = false;
    std::map<SurfaceId, Surface> surfaces_;
    std::unique_ptr<WmStateMachine> wm_;  // made once the screen's height is known
    x11::ClickSeries clicks_;
    bool motionPending_ = false;
    int motionX_ = 0, motionY_ = 0;  // screen, top-left origin
    Time userTime_ = 0;              // of the latest input event
    std::bitset<256> keysDown_;
    bool detectableRepeat_ = false;
    int screenWidth_ = 0, screenHeight_ = 0;
    float desktopDpi_ = 0.0f;   // Xft.dpi, 0 when unset
    float physicalDpi_ = 0.0f;  // from the screen's size in millimetres, 0 when unknown
    mutable bool monitorsProblemSaid_ = false;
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
    x11::InstallErrorHandlers(x_);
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
    if (mm > 0) physicalDpi_ = float(screenWidth_) * 25.4f / float(mm);
    // The desktop's setting, as its other programs read it.
    if (const char* resources = XResourceManagerString(x_)) desktopDpi_ = DpiFromResources(resources).value_or(0.0f);
    atoms_.Intern(x_);
    wm_ = std::make_unique<WmStateMachine>(static_cast<WmPrimitives&>(*this), screenHeight_);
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
        for (auto& [id, s] : surfaces_) {
            FreeImage(s);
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

bool X11DisplayImpl::WindowManagerRunning() const { return !lost_ && x11::WindowManagerRunning(x_, root_, atoms_); }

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
    x11::RememberMade(w);
    Surface& s = surfaces_[id];
    s.window = w;
    s.taskList = info.taskList;
    // A dialog or menu belongs to its owner's window: the window manager
    // keeps it above that one, also when the owner stays on top.
    const Surface* owner = info.owner != id ? Find(info.owner) : nullptr;
    x11::SetClientProperties(x_, w, atoms_, info.kind, info.taskList, owner ? owner->window : 0);
    x11::SetSizeHints(x_, w, r.x, top, r.cx, r.cy);
    x11::SetInitialState(x_, w, NormalState);
    x11::SetTitle(x_, w, atoms_, gfx::Cp437ToUtf8(info.title));
    wm_->Create(id, info);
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
    wm_->Destroy(id);
    FreeImage(*s);
    const bool gone = s->gone;
    surfaces_.erase(id);
    if (gone) return;
    XDestroyWindow(x_, w);
}

bool X11DisplayImpl::SetStayOnTop(SurfaceId id, bool onTop) {
    Surface* s = Find(id);
    if (!s || s->gone || lost_) return false;
    if (!WindowManagerRunning() || !x11::WindowManagerSupports(x_, root_, atoms_, atoms_[x11::ATOM_NET_WM_STATE_ABOVE]))
        return false;
    // The property for a window not managed yet, the request for one that is.
    x11::SetNetWmState(x_, s->window, atoms_, s->taskList, onTop);
    x11::RequestAbove(x_, root_, s->window, atoms_, onTop);
    XFlush(x_);
    return true;
}

std::vector<gfx::Rect> X11DisplayImpl::Monitors() const {
    if (lost_) return {};
    x11::Monitors monitors = x11::QueryMonitors(DisplayString(x_));
    if (!monitors.problem.empty() && !monitorsProblemSaid_) {
        monitorsProblemSaid_ = true;
        std::fprintf(stderr, "torvis: the monitors are not known (%s): windows are placed on the screen's work area\n",
                     monitors.problem.c_str());
    }
    return std::move(monitors.rects);
}

std::vector<gfx::Rect> X11DisplayImpl::WorkAreas() const {
    std::vector<gfx::Rect> monitors = Monitors();
    if (monitors.empty()) monitors.push_back({0, 0, screenWidth_, screenHeight_});
    long work[4] = {};
    const bool haveWork = !lost_ && x11::WorkArea(x_, root_, atoms_, work);
    std::vector<gfx::Rect> out;
    for (gfx::Rect m : monitors) {
        // What panels leave of the monitor; the monitor whole where they
        // leave nothing of it (a work area of one monitor alone).
        if (haveWork) {
            const gfx::Rect inside = gfx::Intersect(m, {int(work[0]), int(work[1]), int(work[2]), int(work[3])});
            if (!inside.Empty()) m = inside;
        }
        out.push_back({m.x, FlipRectY(m.y, m.cy, screenHeight_), m.cx, m.cy});
    }
    return out;
}

void X11DisplayImpl::SetGeometry(SurfaceId id, const gfx::Rect& rect) { wm_->SetGeometry(id, rect); }

void X11DisplayImpl::Show(SurfaceId id, bool visible) {
    const SurfaceInfo* info = wm_->Info(id);
    if (!info) return;
    if (visible != info->visible) clicks_.Break();
    wm_->Show(id, visible);
}

void X11DisplayImpl::SetMinimized(SurfaceId id, bool minimized) { wm_->SetMinimized(id, minimized); }
void X11DisplayImpl::Raise(SurfaceId id) { wm_->Raise(id); }
void X11DisplayImpl::Activate(SurfaceId id) { wm_->Activate(id); }
void X11DisplayImpl::CapturePointer(SurfaceId id) { wm_->CapturePointer(id); }

void X11DisplayImpl::SetTitle(SurfaceId id, std::string_view cp437) {
    Surface* s = Find(id);
    if (!s) return;
    wm_->SetTitle(id, cp437);
    x11::SetTitle(x_, s->window, atoms_, gfx::Cp437ToUtf8(cp437));
}

void X11DisplayImpl::SetIcon(SurfaceId id, const std::vector<gfx::Bitmap>& icons) {
    if (Surface* s = Find(id)) x11::SetIcon(x_, s->window, atoms_, icons);
}

// ---- the state machine's requests ----

unsigned long X11DisplayImpl::NextSerial() { return NextRequest(x_); }

void X11DisplayImpl::MapWindow(SurfaceId id) {
    Surface* s = Find(id);
    if (!s) return;
    x11::SetInitialState(x_, s->window, NormalState);
    XMapRaised(x_, s->window);
}

void X11DisplayImpl::MapWindowIconic(SurfaceId id) {
    Surface* s = Find(id);
    if (!s) return;
    x11::SetInitialState(x_, s->window, IconicState);
    XMapWindow(x_, s->window);
}

void X11DisplayImpl::IconifyWindow(SurfaceId id) {
    Surface* s = Find(id);
    if (!s) return;
    // Also the state of the next map from withdrawn.
    x11::SetInitialState(x_, s->window, IconicState);
    XIconifyWindow(x_, s->window, screen_);
}

void X11DisplayImpl::WithdrawWindow(SurfaceId id) {
    if (Surface* s = Find(id)) XWithdrawWindow(x_, s->window, screen_);
}

void X11DisplayImpl::PlaceWindow(SurfaceId id, int x, int y) {
    if (Surface* s = Find(id)) XMoveWindow(x_, s->window, x, y);
}

void X11DisplayImpl::ResizeWindow(SurfaceId id, int cx, int cy) {
    Surface* s = Find(id);
    const SurfaceInfo* info = wm_->Info(id);
    if (!s || !info) return;
    x11::SetSizeHints(x_, s->window, info->rect.x, FlipRectY(info->rect.y, info->rect.cy, screenHeight_), cx, cy);
    XResizeWindow(x_, s->window, unsigned(cx), unsigned(cy));
}

void X11DisplayImpl::RaiseWindow(SurfaceId id) {
    if (Surface* s = Find(id)) XRaiseWindow(x_, s->window);
}

void X11DisplayImpl::FocusWindow(SurfaceId id) {
    if (Surface* s = Find(id)) XSetInputFocus(x_, s->window, RevertToParent, CurrentTime);
}

void X11DisplayImpl::ActivateWindow(SurfaceId id) {
    Surface* s = Find(id);
    if (!s) return;
    XRaiseWindow(x_, s->window);
    if (WindowManagerRunning()) x11::RequestActivation(x_, root_, s->window, atoms_, userTime_);
    XSetInputFocus(x_, s->window, RevertToParent, CurrentTime);
}

bool X11DisplayImpl::GrabPointer(bool grab) {
    // For the helper window; events over our own windows still go to them
    // (owner events).
    if (grab) {
        return XGrabPointer(x_, helper_, True, GRAB_MASK, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) ==
               GrabSuccess;
    }
    XUngrabPointer(x_, CurrentTime);
    return false;
}

bool X11DisplayImpl::WindowViewable(SurfaceId id) {
    Surface* s = Find(id);
    XWindowAttributes a;
    return s && XGetWindowAttributes(x_, s->window, &a) && a.map_state == IsViewable;
}

void X11DisplayImpl::PutArea(Surface& s, int x, int y, int cx, int cy) {
    if (!s.image) return;
    x = std::max(x, 0);
    y = std::max(y, 0);
    cx = std::min(cx, s.image->width - x);
    cy = std::min(cy, s.image->height - y);
    if (cx <= 0 || cy <= 0 || s.gone) return;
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
        wm_->OnMoved(id, x, y);
        break;
    }
    case ReparentNotify: s->reparented = e.xreparent.parent != root_; break;
    case MapNotify: wm_->OnMapped(id, e.xmap.serial); break;
    case UnmapNotify: wm_->OnUnmapped(id); break;
    case PropertyNotify:
        if (e.xproperty.atom == atoms_[x11::ATOM_WM_STATE] && e.xproperty.state == PropertyNewValue) {
            long state = x11::ReadWmState(x_, s->window, atoms_);
            WmState known = state == NormalState      ? WmState::NORMAL
                            : state == IconicState    ? WmState::ICONIC
                            : state == WithdrawnState ? WmState::WITHDRAWN
                                                      : WmState::UNKNOWN;
            wm_->OnWmState(id, known, e.xproperty.serial);
        }
        break;
    case FocusIn:
    case FocusOut:
        // Grabs by others (a global hot key) and moves inside the window
        // are no change of the window that has the focus.
        if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) break;
        if (e.xfocus.detail == NotifyInferior || e.xfocus.detail == NotifyPointer) break;
        wm_->OnFocus(id, e.type == FocusIn);
        break;
    case DestroyNotify:
        // Another client destroyed the window (a task bar's close, or
        // xdotool windowclose): nothing more is asked of it, and the window
        // system hears it as a request to close.
        if (e.xdestroywindow.window != s->window) break;
        s->gone = true;
        input::SurfaceCloseRequested(id);
        break;
    case ClientMessage:
        if (e.xclient.message_type == atoms_[x11::ATOM_WM_PROTOCOLS] &&
            Atom(e.xclient.data.l[0]) == atoms_[x11::ATOM_WM_DELETE_WINDOW]) {
            input::SurfaceCloseRequested(id);
        }
        break;
    default: break;
    }
}

bool X11DisplayImpl::HandlePending() {
    bool any = false;
    while (!x11::ConnectionBroken() && XPending(x_) > 0) {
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
    wm_->Lost();
    input::DisplayLost(reason);
}

void X11DisplayImpl::Wait(int timeoutMs) {
    if (!lost_) wm_->BeforeWait();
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
    if (!any && !woken && !x11::ConnectionBroken()) {
        XFlush(x_);
        pollfd fds[2] = {{xFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);  // EINTR: the caller looks again
        // Whatever ended the sleep, the wake-ups so far are used up.
        if (read(wakeFd_, &count, sizeof count) < 0) count = 0;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) x11::MarkConnectionBroken();
        // Everything queued was handled before the sleep, so only a readable
        // connection can bring events now: a timer or a wake-up reads nothing.
        if (fds[0].revents & POLLIN) HandlePending();
    }
    FlushMotion();
    FlushExposures();
    wm_->AfterEvents();
    if (!x11::ConnectionBroken()) XFlush(x_);
    if (x11::ConnectionBroken()) ConnectionLost("the X server closed the connection");
}

void X11DisplayImpl::Wake() {
    uint64_t one = 1;
    // Fails only with the counter full, which leaves the descriptor readable.
    ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written;
}

}  // namespace

}  // namespace pm
