#include "platform/pm/display/sdl/sdl_display.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pm/display/sdl/sdl_input.h"
#include "platform/pm/display/sdl/sdl_x11.h"
#include "platform/pm/gfx/cp437.h"

namespace pm {

namespace {

constexpr size_t ECHO_LIMIT = 16;  // positions remembered as ours per window

// SDL's own defaults, tuned: a software framebuffer instead of a probed
// OpenGL renderer (a fraction of the memory and threads), the click that
// focuses a window delivered, the compositor left alone, the screen saver
// allowed, and the process's signals left to the process.
void SetHints() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// SDL counts the clicks of a double click by this time, which the window
// system is told as the platform's.
constexpr int DOUBLE_CLICK_MS = 500;

bool IsPopup(const SurfaceInfo& info) { return info.kind == SurfaceKind::POPUP_MENU; }

// A window of no size has nothing to show: it stays off the screen (and out
// of the window list) until it has a size.
bool HasSize(const SurfaceInfo& info) { return info.rect.cx > 0 && info.rect.cy > 0; }

}  // namespace

std::unique_ptr<SdlDisplay> SdlDisplay::Open(std::string* error) {
    SetHints();
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, std::to_string(DOUBLE_CLICK_MS).c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("cannot open the screen: ") + SDL_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    // Without a display server SDL quietly draws into memory: the program
    // would run with nothing to see.
    if (name == "offscreen" || name == "dummy" || name.empty()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error) {
            const char* display = std::getenv("DISPLAY");
            std::string why = display && *display
                                  ? " because the X display \"" + std::string(display) + "\" does not open"
                                  : std::string(" because DISPLAY is not set");
            *error = "no screen to show the windows on: SDL chose its \"" + name + "\" video driver" + why +
                     "; start the program in an X session, or with TORVIS_DISPLAY=headless";
        }
        return nullptr;
    }

    std::unique_ptr<SdlDisplay> d(new SdlDisplay());
    SDL_Rect all{0, 0, 0, 0};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        if (all.w == 0) {
            all = b;
        } else {
            SDL_UnionRect(&all, &b, &all);
        }
    }
    d->screenWidth_ = all.x + all.w;
    d->screenHeight_ = all.y + all.h;
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0 && hdpi >= 48 && hdpi <= 480) {
        d->scale_ = sdl::ScaleForDpi(hdpi);
    }
    d->wakeEvent_ = SDL_RegisterEvents(1);
    d->helper_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    if (d->wakeEvent_ == Uint32(-1) || !d->helper_) {
        if (error) *error = std::string("cannot set up the screen: ") + SDL_GetError();
        return nullptr;  // the destructor closes what was opened
    }
    d->xFd_ = sdl::X11ConnectionFd(d->helper_);
    if (d->xFd_ >= 0) {
        d->wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (d->wakeFd_ < 0) d->xFd_ = -1;  // SDL's own wait then
        sdl::X11InstallErrorHandler();
    }
    sdl::X11WatchConnection(d->helper_);
    // Keys are translated from key events; text input would only add work.
    SDL_StopTextInput();
    // Raw X events carry the pointer's screen position (see sdl_x11.h).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return d;
}

SdlDisplay::~SdlDisplay() {
    if (captured_) SDL_CaptureMouse(SDL_FALSE);
    if (grabbed_) sdl::X11UngrabPointer(helper_);
    for (auto& [id, s] : surfaces_) {
        sdl::X11LetGo(s.window);
        SDL_DestroyWindow(s.window);
    }
    surfaces_.clear();
    sdl::X11Release(helper_);
    if (helper_) {
        sdl::X11LetGo(helper_);
        SDL_DestroyWindow(helper_);
    }
    if (wakeFd_ >= 0) close(wakeFd_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL also closes what video brought up behind it (the
    // session bus connection of the input method support).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

SdlDisplay::Surface* SdlDisplay::Find(SurfaceId id) {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

const SdlDisplay::Surface* SdlDisplay::Find(SurfaceId id) const {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

int SdlDisplay::DoubleClickTime() const { return DOUBLE_CLICK_MS; }

SDL_Window* SdlDisplay::WindowOf(SurfaceId id) const {
    const Surface* s = Find(id);
    return s ? s->window : nullptr;
}

SurfaceId SdlDisplay::IdOfWindow(Uint32 windowId) const {
    if (windowId == 0) return 0;
    for (const auto& [id, s] : surfaces_) {
        if (SDL_GetWindowID(s.window) == windowId) return id;
    }
    return 0;
}

bool SdlDisplay::WindowManagerRunning() const { return sdl::X11WindowManagerRunning(helper_); }

void SdlDisplay::CreateSurface(SurfaceId id, const SurfaceInfo& info) {
    if (Find(id)) DestroySurface(id);
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (!info.taskList) flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (IsPopup(info)) flags |= SDL_WINDOW_POPUP_MENU;
    if (info.kind == SurfaceKind::TIP) flags |= SDL_WINDOW_TOOLTIP;
    const gfx::Rect& r = info.rect;
    clicks_.Break();
    SDL_Window* w =
        SDL_CreateWindow(gfx::Cp437ToUtf8(info.title).c_str(), r.x, sdl::FlipRectY(r.y, r.cy, screenHeight_),
                         std::max(r.cx, 1), std::max(r.cy, 1), flags);
    if (!w) return;
    Surface& s = surfaces_[id];
    s.window = w;
    s.info = info;
    s.info.visible = false;
    if (info.visible) Show(id, true);
}

void SdlDisplay::DestroySurface(SurfaceId id) {
    Surface* s = Find(id);
    if (!s) return;
    SDL_Window* w = s->window;
    clicks_.Break();
    if (IsPopup(s->info)) ClosePopup(id);  // needs the surface for its owner
    surfaces_.erase(id);
    if (capture_ == id) capture_ = 0;
    if (activeReported_ == id) activeReported_ = 0;
    UpdateCapture();
    sdl::X11LetGo(w);
    SDL_DestroyWindow(w);
}

void SdlDisplay::PlaceWindow(Surface& s) {
    if (s.mapDeferred) return;  // placed when it is mapped
    SDL_Point p{s.info.rect.x, sdl::FlipRectY(s.info.rect.y, s.info.rect.cy, screenHeight_)};
    int x, y;
    SDL_GetWindowPosition(s.window, &x, &y);
    if (x == p.x && y == p.y) return;
    s.echoes.push_back(p);
    if (s.echoes.size() > ECHO_LIMIT) s.echoes.erase(s.echoes.begin());
    SDL_SetWindowPosition(s.window, p.x, p.y);
}

void SdlDisplay::SetGeometry(SurfaceId id, const gfx::Rect& rect) {
    Surface* s = Find(id);
    if (!s) return;
    bool resized = rect.cx != s->info.rect.cx || rect.cy != s->info.rect.cy;
    bool hadSize = HasSize(s->info);
    s->info.rect = rect;
    if (resized) SDL_SetWindowSize(s->window, std::max(rect.cx, 1), std::max(rect.cy, 1));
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

void SdlDisplay::HideFromStart(Surface& s) {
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

void SdlDisplay::ShowNormal(Surface& s) {
    // A new frame is shown and hidden again within one burst of calls when
    // it starts hidden: its first map waits until the loop is about to sleep,
    // so the screen only ever sees where the burst ended.
    if (!s.everMapped && s.info.kind == SurfaceKind::FRAME) {
        s.mapDeferred = true;
        return;
    }
    MapNow(s);
}

void SdlDisplay::MapDeferred() {
    for (auto& [id, s] : surfaces_) {
        if (!s.mapDeferred) continue;
        s.mapDeferred = false;
        if (s.info.visible && !s.minimized && HasSize(s.info)) {
            MapNow(s);
            PlaceWindow(s);
        }
    }
}

void SdlDisplay::MapNow(Surface& s) {
    // SDL learns of the map from the server's notification.
    if (!(SDL_GetWindowFlags(s.window) & SDL_WINDOW_SHOWN)) s.mapUnanswered = true;
    s.iconifyWhenMapped = false;
    if (!sdl::X11MapRaised(s.window)) SDL_ShowWindow(s.window);
    s.iconicHidden = false;
    s.unmappedHidden = false;
    s.everMapped = true;
}

void SdlDisplay::Withdraw(Surface& s) {
    s.hideSerial = sdl::X11NextRequest(s.window);
    if (!sdl::X11Withdraw(s.window)) SDL_HideWindow(s.window);
}

void SdlDisplay::MarkMap(const void* sysWmMessage) {
    for (auto& [id, s] : surfaces_) {
        unsigned long serial;
        if (sdl::X11IsMapNotifyOf(sysWmMessage, s.window, &serial)) {
            s.mapUnanswered = false;
            // Serials wrap around; the difference tells the order.
            s.mapBeforeHide = s.hideSerial != 0 && long(serial - s.hideSerial) < 0;
            return;
        }
    }
}

void SdlDisplay::HideIconic(Surface& s) {
    s.hideSerial = sdl::X11NextRequest(s.window);
    if (s.everMapped) {
        sdl::X11Iconify(s.window);
    } else {
        sdl::X11MapIconic(s.window);
    }
    s.iconicHidden = true;
}

void SdlDisplay::Show(SurfaceId id, bool visible) {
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
            // anywhere else reaches it and closes it.
            if (!sdl::X11Raise(s->window)) SDL_RaiseWindow(s->window);
            SDL_SetWindowInputFocus(s->window);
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

void SdlDisplay::SetMinimized(SurfaceId id, bool minimized) {
    Surface* s = Find(id);
    if (!s || s->minimized == minimized) return;
    s->minimized = minimized;
    if (!s->info.visible || !HasSize(s->info) || s->mapDeferred) return;
    if (minimized) {
        if (WindowManagerRunning()) {
            SDL_MinimizeWindow(s->window);
        } else {
            Withdraw(*s);
            s->unmappedHidden = true;
        }
    } else {
        if (SDL_GetWindowFlags(s->window) & SDL_WINDOW_MINIMIZED) {
            SDL_RestoreWindow(s->window);
        }
        ShowNormal(*s);
        PlaceWindow(*s);
    }
}

void SdlDisplay::Raise(SurfaceId id) {
    Surface* s = Find(id);
    if (s && s->info.visible && !sdl::X11Raise(s->window)) SDL_RaiseWindow(s->window);
}

void SdlDisplay::Activate(SurfaceId id) {
    Surface* s = Find(id);
    if (!s || !s->info.visible) return;
    if (!IsPopup(s->info)) activeReported_ = id;  // asked by the window system: no echo
    // An activation still waiting for its map is overtaken by this one.
    for (auto& [other, o] : surfaces_) {
        if (other != id) o.activatePending = false;
    }
    // SDL activates only a mapped window, and a window manager maps a new one
    // in its own time: then the activation waits for the map.
    if (!(SDL_GetWindowFlags(s->window) & SDL_WINDOW_SHOWN)) {
        s->activatePending = true;
        return;
    }
    SDL_RaiseWindow(s->window);
    SDL_SetWindowInputFocus(s->window);
}

void SdlDisplay::SetTitle(SurfaceId id, std::string_view cp437) {
    Surface* s = Find(id);
    if (!s) return;
    s->info.title = std::string(cp437);
    SDL_SetWindowTitle(s->window, gfx::Cp437ToUtf8(cp437).c_str());
}

void SdlDisplay::SetIcon(SurfaceId id, const gfx::Bitmap& icon) {
    Surface* s = Find(id);
    if (!s) return;
    if (icon.Empty()) {
        SDL_SetWindowIcon(s->window, nullptr);
        return;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<gfx::Pixel*>(icon.Data()), icon.Width(), icon.Height(), 32,
                                           int(icon.Pitch()), SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(s->window, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
}

void SdlDisplay::Present(SurfaceId id, const gfx::Bitmap& pixels, const gfx::Rect& dirty) {
    Surface* s = Find(id);
    if (!s || pixels.Empty()) return;
    SDL_Surface* target = SDL_GetWindowSurface(s->window);
    if (!target) return;
    // The changed part, turned into the window's top-left rows.
    gfx::Rect area = gfx::Intersect(dirty, {0, 0, pixels.Width(), pixels.Height()});
    area = gfx::Intersect(area, {0, pixels.Height() - target->h, target->w, target->h});
    if (area.Empty()) return;
    SDL_Rect rect{area.x, pixels.Height() - area.Top(), area.cx, area.cy};
    if (target->format->format == SDL_PIXELFORMAT_RGB888 || target->format->format == SDL_PIXELFORMAT_ARGB8888) {
        SDL_LockSurface(target);
        for (int row = 0; row < rect.h; ++row) {
            const gfx::Pixel* src = pixels.Row(rect.y + row) + rect.x;
            auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) +
                                                  size_t(rect.y + row) * size_t(target->pitch)) +
                        rect.x;
            std::memcpy(dst, src, size_t(rect.w) * sizeof(Uint32));
        }
        SDL_UnlockSurface(target);
    } else {
        SDL_Surface* src =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<gfx::Pixel*>(pixels.Data()), pixels.Width(), pixels.Height(),
                                               32, int(pixels.Pitch()), SDL_PIXELFORMAT_ARGB8888);
        if (!src) return;
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        SDL_Rect dst = rect;
        SDL_BlitSurface(src, &rect, target, &dst);
        SDL_FreeSurface(src);
    }
    SDL_UpdateWindowSurfaceRects(s->window, &rect, 1);
}

void SdlDisplay::CapturePointer(SurfaceId id) {
    capture_ = Find(id) ? id : 0;
    UpdateCapture();
}

void SdlDisplay::UpdateCapture() {
    bool want = capture_ != 0;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    bool have = focus && (SDL_GetWindowFlags(focus) & SDL_WINDOW_MOUSE_CAPTURE);
    if (!want && (captured_ || have)) SDL_CaptureMouse(SDL_FALSE);
    // SDL captures for the window with the keyboard focus; without any focus
    // its own capture while a button is held still serves drags.
    if (want && !have) SDL_CaptureMouse(SDL_TRUE);
    captured_ = want;

    // An open menu holds a grab of its own (see sdl_x11.h), renewed after
    // every batch of events because SDL lets go of grabs on its own.
    bool menu = !popups_.empty();
    if (menu) {
        grabbed_ = sdl::X11GrabPointer(helper_) || grabbed_;
    } else if (grabbed_) {
        sdl::X11UngrabPointer(helper_);
        grabbed_ = false;
    }
}

void SdlDisplay::ClosePopup(SurfaceId id) {
    auto it = std::find(popups_.begin(), popups_.end(), id);
    if (it == popups_.end()) return;
    popups_.erase(it);
    UpdateCapture();
    if (!popups_.empty()) return;
    // Give the focus back to the window the menu belongs to.
    Surface* owner = Find(id);
    SurfaceId ownerId = owner ? owner->info.owner : 0;
    for (int hops = 0; hops < 8 && ownerId; ++hops) {
        Surface* o = Find(ownerId);
        if (!o) break;
        if (!IsPopup(o->info)) {
            if (o->info.visible) SDL_SetWindowInputFocus(o->window);
            break;
        }
        ownerId = o->info.owner;
    }
}

bool SdlDisplay::PointerPosition(Uint32 windowId, int x, int y, int* gx, int* gy) {
    // The X event behind this SDL event told where the pointer was on the
    // screen; use it once.
    if (rootValid_) {
        rootValid_ = false;
        *gx = rootX_;
        *gy = rootY_;
        return true;
    }
    Surface* s = Find(IdOfWindow(windowId));
    if (!s) return false;
    int wx, wy;
    SDL_GetWindowPosition(s->window, &wx, &wy);
    *gx = wx + x;
    *gy = wy + y;
    return true;
}

void SdlDisplay::FlushMotion() {
    if (!motionPending_) return;
    motionPending_ = false;
    input::PointerMove(motionX_, sdl::FlipPointY(motionY_, screenHeight_));
}

void SdlDisplay::ResolveFocus() {
    focusDirty_ = false;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    SurfaceId now = focus ? IdOfWindow(SDL_GetWindowID(focus)) : 0;
    if (const Surface* s = Find(now); s && IsPopup(s->info)) return;  // a menu of the active window
    if (now == activeReported_) return;
    SurfaceId old = activeReported_;
    activeReported_ = now;
    if (old) input::SurfaceActivated(old, false);
    if (now) input::SurfaceActivated(now, true);
}

void SdlDisplay::HandleWindowEvent(const SDL_WindowEvent& e) {
    SurfaceId id = IdOfWindow(e.windowID);
    Surface* s = Find(id);
    if (!s) return;
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        // The window surface still holds the last picture.
        SDL_UpdateWindowSurface(s->window);
        break;
    case SDL_WINDOWEVENT_MOVED: {
        auto echo = std::find_if(s->echoes.begin(), s->echoes.end(),
                                 [&](const SDL_Point& p) { return p.x == e.data1 && p.y == e.data2; });
        if (echo != s->echoes.end()) {
            bool latest = echo + 1 == s->echoes.end();
            s->echoes.erase(s->echoes.begin(), echo + 1);
            // An older request of ours, overtaken by a later one.
            if (!latest) break;
            // Where we last asked: told only when a move reported in between
            // (the window manager's, while it placed the window) said otherwise.
        } else {
            // Moved by someone else: our earlier requests no longer say where
            // the window ends up, so every later position counts.
            s->echoes.clear();
        }
        if (!s->info.visible || s->minimized) break;
        int y = sdl::FlipRectY(e.data2, s->info.rect.cy, screenHeight_);
        if (e.data1 == s->info.rect.x && y == s->info.rect.y) break;
        s->info.rect.x = e.data1;
        s->info.rect.y = y;
        input::SurfaceMoved(id, e.data1, y);
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        if (s->info.visible && !s->minimized && !s->iconicHidden) {
            s->minimized = true;
            input::SurfaceMinimized(id, true);
        }
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        if (s->iconifyWhenMapped && !s->info.visible) {
            s->iconifyWhenMapped = false;
            HideIconic(*s);
            break;
        }
        if (s->activatePending && s->info.visible) {
            s->activatePending = false;
            SDL_RaiseWindow(s->window);
            SDL_SetWindowInputFocus(s->window);
        }
        if (!s->info.visible && (s->iconicHidden || s->unmappedHidden) && !s->mapBeforeHide &&
            sdl::X11Viewable(s->window)) {
            // Chosen in the window list (or mapped from outside): activating a
            // hidden frame shows it again.
            if (!s->revealReported) {
                s->revealReported = true;
                s->iconicHidden = s->unmappedHidden = false;
                s->everMapped = true;
                // Still the active window for the window system (nothing else took
                // the focus while it was hidden, as without a window manager): it
                // loses the activation first, so that choosing it activates it anew.
                if (activeReported_ == id) input::SurfaceActivated(id, false);
                activeReported_ = id;
                input::SurfaceActivated(id, true);
            }
        } else if (s->minimized) {
            s->minimized = false;
            s->unmappedHidden = false;
            input::SurfaceMinimized(id, false);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: focusDirty_ = true; break;
    case SDL_WINDOWEVENT_CLOSE: input::SurfaceCloseRequested(id); break;
    default: break;
    }
}

void SdlDisplay::HandleEvent(const SDL_Event& e) {
    if (e.type == wakeEvent_) {
        wakePending_.store(false, std::memory_order_relaxed);
        return;
    }
    if (e.type != SDL_MOUSEMOTION) FlushMotion();
    switch (e.type) {
    case SDL_MOUSEMOTION: {
        int gx, gy;
        if (!PointerPosition(e.motion.windowID, e.motion.x, e.motion.y, &gx, &gy)) break;
        lastGlobalX_ = motionX_ = gx;
        lastGlobalY_ = motionY_ = gy;
        motionPending_ = true;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = sdl::TranslateButton(e.button.button);
        if (!button) break;
        int gx = lastGlobalX_, gy = lastGlobalY_;
        // Button up may come without a window while SDL captures the pointer:
        // the last known position stands in.
        if (PointerPosition(e.button.windowID, e.button.x, e.button.y, &gx, &gy)) {
            lastGlobalX_ = gx;
            lastGlobalY_ = gy;
        }
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        int clicks = down ? clicks_.Press(e.button.clicks, button, e.button.windowID) : 1;
        input::PointerButton(button, down, gx, sdl::FlipPointY(gy, screenHeight_), clicks);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.type == SDL_KEYDOWN && !e.key.repeat) clicks_.Break();
        sdl::KeyInput k =
            sdl::TranslateKey(e.key.keysym.sym, e.key.keysym.mod, e.type == SDL_KEYDOWN, e.key.repeat != 0);
        if (k.deliver) input::Key(k.vk, k.ch, k.kc);
        break;
    }
    case SDL_WINDOWEVENT: HandleWindowEvent(e.window); break;
    case SDL_SYSWMEVENT: {
        MarkMap(e.syswm.msg);
        sdl::PointerEvent p = sdl::X11PointerEventOf(e.syswm.msg);
        if (p.kind == sdl::PointerEvent::NONE) break;
        // The screen position of the SDL pointer event that follows.
        rootValid_ = true;
        rootX_ = lastGlobalX_ = p.x;
        rootY_ = lastGlobalY_ = p.y;
        if (!p.grabbed) break;
        // Outside our windows while a menu is open: SDL drops these.
        if (p.kind == sdl::PointerEvent::MOVE) {
            input::PointerMove(p.x, sdl::FlipPointY(p.y, screenHeight_));
        } else if (p.kind != sdl::PointerEvent::CROSSING) {
            if (int button = sdl::TranslateButton(p.button)) {
                input::PointerButton(button, p.kind == sdl::PointerEvent::DOWN, p.x,
                                     sdl::FlipPointY(p.y, screenHeight_), 1);
            }
        }
        break;
    }
    default: break;
    }
}

bool SdlDisplay::HandlePending() {
    SDL_Event e;
    bool any = false;
    while (SDL_PollEvent(&e)) {
        HandleEvent(e);
        any = true;
    }
    return any;
}

void SdlDisplay::Wait(int timeoutMs) {
    MapDeferred();
    if (xFd_ >= 0) {
        // SDL_PollEvent reads the connection without waiting; the sleep is ours.
        uint64_t count;
        bool woken = read(wakeFd_, &count, sizeof count) == sizeof count;
        if (!HandlePending() && !woken && !sdl::X11EventsQueued(helper_)) {
            pollfd fds[2] = {{xFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);  // EINTR: the caller looks again
            // Whatever ended the sleep, the wake-ups so far are used up.
            if (read(wakeFd_, &count, sizeof count) < 0) count = 0;
            HandlePending();
        }
    } else {
        SDL_Event e;
        int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
        if (got) {
            HandleEvent(e);
            HandlePending();
        }
    }
    FlushMotion();
    if (focusDirty_) ResolveFocus();
    // A capture asked for before the focus arrived is taken now.
    UpdateCapture();
}

void SdlDisplay::Wake() {
    if (wakeFd_ >= 0) {
        uint64_t one = 1;
        // Fails only with the counter full, which leaves the descriptor readable.
        ssize_t written = write(wakeFd_, &one, sizeof one);
        (void)written;
        return;
    }
    // One pending wake-up is enough; more would only be more work.
    if (wakePending_.exchange(true, std::memory_order_relaxed)) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = wakeEvent_;
    if (SDL_PushEvent(&e) != 1) wakePending_.store(false, std::memory_order_relaxed);
}

}  // namespace pm
