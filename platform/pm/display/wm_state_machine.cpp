#include "platform/pm/display/wm_state_machine.h"

#include <algorithm>

namespace pm {

namespace {

constexpr size_t ECHO_LIMIT = 16;  // positions remembered as ours per window

bool IsPopup(const SurfaceInfo& info) { return info.kind == SurfaceKind::POPUP_MENU; }
bool HasSize(const SurfaceInfo& info) { return info.rect.cx > 0 && info.rect.cy > 0; }
bool Listed(const SurfaceInfo& info) { return info.kind == SurfaceKind::FRAME && info.taskList; }

}  // namespace

bool WmStateMachine::Before(unsigned long serial, unsigned long request) {
    // Serials wrap around; the difference tells the order.
    return request != 0 && long(serial - request) < 0;
}

WmStateMachine::Surface* WmStateMachine::Find(SurfaceId id) {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

const SurfaceInfo* WmStateMachine::Info(SurfaceId id) const {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second.info;
}

void WmStateMachine::Create(SurfaceId id, const SurfaceInfo& info) {
    Surface& s = surfaces_[id];
    s = Surface{};
    s.info = info;
    s.info.visible = false;
    s.knownX = info.rect.x;
    s.knownY = TopOf(info.rect);
    if (info.visible) Show(id, true);
}

void WmStateMachine::Destroy(SurfaceId id) {
    Surface* s = Find(id);
    if (!s) return;
    if (IsPopup(s->info)) ClosePopup(id);  // needs the surface for its owner
    surfaces_.erase(id);
    if (capture_ == id) capture_ = 0;
    if (activeReported_ == id) activeReported_ = 0;
    if (focused_ == id) focused_ = 0;
    UpdateCapture();
}

void WmStateMachine::SetTitle(SurfaceId id, std::string_view cp437) {
    if (Surface* s = Find(id)) s->info.title = std::string(cp437);
}

void WmStateMachine::Place(SurfaceId id, Surface& s) {
    if (s.mapDeferred) return;  // placed when it is mapped
    int x = s.info.rect.x, y = TopOf(s.info.rect);
    if (x == s.knownX && y == s.knownY) return;
    s.echoes.emplace_back(x, y);
    if (s.echoes.size() > ECHO_LIMIT) s.echoes.erase(s.echoes.begin());
    s.knownX = x;
    s.knownY = y;
    backend_.PlaceWindow(id, x, y);
}

void WmStateMachine::SetGeometry(SurfaceId id, const gfx::Rect& rect) {
    Surface* s = Find(id);
    if (!s) return;
    bool resized = rect.cx != s->info.rect.cx || rect.cy != s->info.rect.cy;
    bool hadSize = HasSize(s->info);
    s->info.rect = rect;
    if (resized) backend_.ResizeWindow(id, std::max(rect.cx, 1), std::max(rect.cy, 1));
    bool onScreen = s->info.visible && !s->minimized;
    if (!HasSize(s->info)) {
        if (hadSize && onScreen && !s->mapDeferred) Unmap(id, *s);
        return;
    }
    if (!hadSize) {
        // Shown (or hidden into the window list) while it had no size: now.
        if (onScreen) {
            ShowNormal(id, *s);
        } else if (!s->info.visible) {
            HideFromStart(id, *s);
        }
    }
    // A window is moved once it is on the screen: moving a hidden one and
    // then showing it can land elsewhere under a window manager.
    if (onScreen) Place(id, *s);
}

void WmStateMachine::HideFromStart(SurfaceId, Surface& s) {
    // Decided when the loop next waits, with the first map: a show that
    // follows in the same burst of calls (a size given before the show, as a
    // frame placed and shown at once gets) makes it a start shown instead.
    if (Listed(s.info) && !s.everMapped && !s.iconicHidden && HasSize(s.info)) s.mapDeferred = true;
}

void WmStateMachine::StartHidden(SurfaceId id, Surface& s) {
    // A frame of the window list still appears there. Without a window
    // manager it stays unmapped, and a map from outside counts as chosen in
    // the list, as for a frame hidden later.
    if (Listed(s.info) && !s.everMapped && !s.iconicHidden && HasSize(s.info)) {
        if (backend_.WindowManagerPresent()) {
            HideIconic(id, s);
        } else {
            s.unmappedHidden = true;
        }
    }
}

void WmStateMachine::ShowNormal(SurfaceId id, Surface& s) {
    // A new frame is shown and hidden again within one burst of calls when
    // it starts hidden: its first map waits until the loop is about to sleep,
    // so the screen only ever sees where the burst ended.
    if (!s.everMapped && s.info.kind == SurfaceKind::FRAME) {
        s.mapDeferred = true;
        return;
    }
    MapNow(id, s);
}

void WmStateMachine::BeforeWait() {
    if (lost_) return;
    for (auto& [id, s] : surfaces_) {
        if (!s.mapDeferred) continue;
        s.mapDeferred = false;
        if (!s.info.visible) {
            StartHidden(id, s);
        } else if (!s.minimized && HasSize(s.info)) {
            MapNow(id, s);
            Place(id, s);
        }
    }
}

void WmStateMachine::MapNow(SurfaceId id, Surface& s) {
    if (!s.mapped) s.mapUnanswered = true;
    s.iconifyWhenMapped = false;
    s.showSerial = backend_.NextSerial();
    backend_.MapWindow(id);
    s.iconicHidden = false;
    s.unmappedHidden = false;
    s.everMapped = true;
}

void WmStateMachine::Unmap(SurfaceId id, Surface& s) {
    s.hideSerial = backend_.NextSerial();
    backend_.WithdrawWindow(id);
}

void WmStateMachine::Minimize(SurfaceId id, Surface& s) {
    s.hideSerial = backend_.NextSerial();
    s.iconicPending = true;
    backend_.IconifyWindow(id);
}

void WmStateMachine::HideIconic(SurfaceId id, Surface& s) {
    s.hideSerial = backend_.NextSerial();
    s.iconicPending = true;
    if (s.everMapped) {
        backend_.IconifyWindow(id);
    } else {
        backend_.MapWindowIconic(id);
    }
    s.iconicHidden = true;
}

void WmStateMachine::Show(SurfaceId id, bool visible) {
    Surface* s = Find(id);
    if (!s) return;
    if (visible) {
        bool wasVisible = s->info.visible;
        s->info.visible = true;
        s->revealReported = false;
        if (!s->minimized && HasSize(s->info)) {
            ShowNormal(id, *s);
            Place(id, *s);
        }
        if (IsPopup(s->info) && !wasVisible) {
            // The open menu takes the keyboard and the pointer, so that a click
            // anywhere else reaches it and closes it. Popups are mapped by the
            // server at once, so it can take the focus right away.
            backend_.RaiseWindow(id);
            if (HasSize(s->info)) backend_.FocusWindow(id);
            popups_.push_back(id);
            UpdateCapture();
        }
        return;
    }
    if (!s->info.visible) {
        HideFromStart(id, *s);
        return;
    }
    s->info.visible = false;
    s->revealReported = false;
    if (s->mapDeferred) {
        // Never reached the screen: hidden as from the start.
        s->mapDeferred = false;
        HideFromStart(id, *s);
        return;
    }
    if (!HasSize(s->info)) {
        // Never mapped while it had no size.
    } else if (Listed(s->info) && backend_.WindowManagerPresent()) {
        if (s->iconicHidden) {
            // already in the window list only
        } else if (s->mapUnanswered) {
            // The window manager has yet to map it: iconified once it has, since
            // it would otherwise map it after taking the iconify request.
            s->iconifyWhenMapped = true;
            s->iconicHidden = true;
        } else {
            HideIconic(id, *s);
        }
    } else {
        Unmap(id, *s);
        s->unmappedHidden = true;
    }
    if (IsPopup(s->info)) ClosePopup(id);
}

void WmStateMachine::SetMinimized(SurfaceId id, bool minimized) {
    Surface* s = Find(id);
    if (!s || s->minimized == minimized) return;
    s->minimized = minimized;
    if (!s->info.visible || !HasSize(s->info) || s->mapDeferred) return;
    if (minimized) {
        if (backend_.WindowManagerPresent()) {
            Minimize(id, *s);
        } else {
            Unmap(id, *s);
            s->unmappedHidden = true;
        }
    } else {
        ShowNormal(id, *s);
        Place(id, *s);
    }
}

void WmStateMachine::Raise(SurfaceId id) {
    Surface* s = Find(id);
    if (s && s->info.visible) backend_.RaiseWindow(id);
}

void WmStateMachine::Activate(SurfaceId id) {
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
    backend_.ActivateWindow(id);
}

void WmStateMachine::CapturePointer(SurfaceId id) {
    capture_ = Find(id) ? id : 0;
    UpdateCapture();
}

void WmStateMachine::UpdateCapture() {
    if (lost_) return;
    // Grabbed while captured or while a menu is open.
    bool want = capture_ != 0 || !popups_.empty();
    if (want != grabbed_) grabbed_ = backend_.GrabPointer(want);
}

void WmStateMachine::ClosePopup(SurfaceId id) {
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
            if (o->info.visible && o->mapped) backend_.FocusWindow(ownerId);
            break;
        }
        ownerId = o->info.owner;
    }
}

void WmStateMachine::AfterEvents() {
    if (focusDirty_) {
        focusDirty_ = false;
        SurfaceId now = focused_;
        const Surface* s = Find(now);
        bool menu = s && IsPopup(s->info);  // a menu of the active window
        if (!menu && now != activeReported_) {
            SurfaceId old = activeReported_;
            activeReported_ = now;
            if (old) reports_.Activated(old, false);
            if (now) reports_.Activated(now, true);
        }
    }
    // A capture asked for before the grab could be taken is taken now.
    UpdateCapture();
}

void WmStateMachine::Lost() {
    lost_ = true;
    grabbed_ = false;
}

void WmStateMachine::OnFocus(SurfaceId id, bool in) {
    if (!Find(id)) return;
    if (in) {
        focused_ = id;
    } else if (focused_ == id) {
        focused_ = 0;
    }
    focusDirty_ = true;
}

void WmStateMachine::OnMapped(SurfaceId id, unsigned long serial) {
    Surface* s = Find(id);
    if (!s) return;
    s->mapped = true;
    s->mapUnanswered = false;
    // A map from before our latest hide is no reason to show the window.
    if (!Before(serial, s->hideSerial)) HandleMapped(id, *s);
}

void WmStateMachine::OnUnmapped(SurfaceId id) {
    if (Surface* s = Find(id)) s->mapped = false;
}

void WmStateMachine::OnWmState(SurfaceId id, WmState state, unsigned long serial) {
    Surface* s = Find(id);
    if (!s) return;
    WmState was = s->wmState;
    s->wmState = state;
    if (state == WmState::ICONIC && was != WmState::ICONIC) {
        // Minimised by the desktop, not by us hiding or minimising it. A
        // window manager that lags behind (a loaded machine) reports the
        // iconic state that answers an iconify of ours after we asked to
        // show the window again: the echo of our own request, not the
        // user's act; so is a state made before the server had our show.
        bool answersOurs = s->iconicPending;
        s->iconicPending = false;
        bool echo = (answersOurs && !Before(s->showSerial, s->hideSerial)) || Before(serial, s->showSerial);
        if (s->info.visible && !s->minimized && !s->iconicHidden && !echo) {
            s->minimized = true;
            reports_.Minimized(id, true);
        }
    } else if (state == WmState::NORMAL && was == WmState::ICONIC && s->mapped) {
        if (!Before(serial, s->hideSerial)) HandleMapped(id, *s);
    }
}

// The server mapped the window, or the window manager put it back in the
// normal state: shown from outside, restored, or mapped at last.
void WmStateMachine::HandleMapped(SurfaceId id, Surface& s) {
    if (s.iconifyWhenMapped && !s.info.visible) {
        s.iconifyWhenMapped = false;
        HideIconic(id, s);
        return;
    }
    if (s.activatePending && s.info.visible) {
        s.activatePending = false;
        backend_.ActivateWindow(id);
    }
    if (!s.info.visible && (s.iconicHidden || s.unmappedHidden) && backend_.WindowViewable(id)) {
        // Chosen in the window list (or mapped from outside): activating a
        // hidden frame shows it again.
        if (!s.revealReported) {
            s.revealReported = true;
            s.iconicHidden = s.unmappedHidden = false;
            s.everMapped = true;
            // Still the active window for the window system (nothing else took
            // the focus while it was hidden, as without a window manager): it
            // loses the activation first, so that choosing it activates it anew.
            if (activeReported_ == id) reports_.Activated(id, false);
            activeReported_ = id;
            reports_.Activated(id, true);
        }
    } else if (s.minimized && s.info.visible) {
        s.minimized = false;
        s.unmappedHidden = false;
        reports_.Minimized(id, false);
    }
}

void WmStateMachine::OnMoved(SurfaceId id, int x, int y) {
    Surface* s = Find(id);
    if (!s) return;
    if (x == s->knownX && y == s->knownY && s->echoes.empty()) return;
    auto echo = std::find(s->echoes.begin(), s->echoes.end(), std::make_pair(x, y));
    if (echo != s->echoes.end()) {
        bool latest = echo + 1 == s->echoes.end();
        s->echoes.erase(s->echoes.begin(), echo + 1);
        // An older request of ours, overtaken by a later one.
        if (!latest) return;
    } else {
        // Moved by someone else: our earlier requests no longer say where the
        // window ends up, so every later position counts.
        s->echoes.clear();
    }
    s->knownX = x;
    s->knownY = y;
    if (!s->info.visible || s->minimized) return;
    int ly = screenHeight_ - y - s->info.rect.cy;
    if (x == s->info.rect.x && ly == s->info.rect.y) return;
    s->info.rect.x = x;
    s->info.rect.y = ly;
    reports_.Moved(id, x, ly);
}

}  // namespace pm
