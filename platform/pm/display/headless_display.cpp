/*
 * Keeps each surface's state and last presented pixels in a map, with a separate list for the
 * stacking order, both under m_. CreateSurface and DestroySurface change the two together, because
 * ComposeScreen looks up every listed id in the map. Injected input bypasses this state and goes
 * straight to the input functions. Wait is where the display thread sleeps: Wake ends it through a
 * flag and the event descriptor, a queued idle action through the descriptor alone, and one call
 * runs at most one action.
 */
#include "platform/pm/display/headless_display.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/pm/gfx/png.h"

namespace pm {

HeadlessDisplay::HeadlessDisplay() {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (const char* env = std::getenv("TORVIS_HEADLESS_SCREEN")) {
        int w = 0, h = 0;
        // Both numbers must be read and lie in 1 to 16384, or the default size stays: "800" alone
        // yields one number and changes nothing.
        if (std::sscanf(env, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384) {
            width_ = w;
            height_ = h;
        }
    }
}

HeadlessDisplay::~HeadlessDisplay() {
    if (wakeFd_ >= 0) close(wakeFd_);
}

namespace {

void Signal(int fd) {
    uint64_t one = 1;
    // Fails only with the counter full, which leaves the descriptor readable.
    ssize_t written = write(fd, &one, sizeof one);
    (void)written;
}

// One read takes the whole counter back to zero, however many signals it held; the descriptor is
// non-blocking, so an empty one does not stop the thread.
void Drain(int fd) {
    uint64_t count;
    ssize_t got = read(fd, &count, sizeof count);  // nothing to read is as good
    (void)got;
}

}  // namespace

HeadlessDisplay* HeadlessDisplay::Current() { return dynamic_cast<HeadlessDisplay*>(CurrentDisplay()); }

void HeadlessDisplay::CreateSurface(SurfaceId id, const SurfaceInfo& info) {
    MutexLock g(m_);
    SurfaceView& v = surfaces_[id];
    v.info = info;
    v.pixels = gfx::Bitmap(std::max(info.rect.cx, 0), std::max(info.rect.cy, 0), 0);
    // An id created again is taken out first, so that it stands in the stack once, at the top.
    stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), id), stacking_.end());
    stacking_.push_back(id);
}

void HeadlessDisplay::DestroySurface(SurfaceId id) {
    MutexLock g(m_);
    surfaces_.erase(id);
    stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), id), stacking_.end());
    if (captured_ == id) captured_ = 0;
}

void HeadlessDisplay::SetGeometry(SurfaceId id, const gfx::Rect& rect) {
    MutexLock g(m_);
    auto it = surfaces_.find(id);
    // The pixels keep their old size until the next Present, so the two sizes can differ for a
    // while.
    if (it != surfaces_.end()) it->second.info.rect = rect;
}

void HeadlessDisplay::Show(SurfaceId id, bool visible) {
    {
        // The lock ends with this block, so m_ is not held while the input code runs.
        MutexLock g(m_);
        auto it = surfaces_.find(id);
        if (it != surfaces_.end()) it->second.info.visible = visible;
    }
    // As on a desktop, a window that goes off the screen loses the activation
    // (ignored when it did not have it); choosing it again activates it anew.
    if (!visible) input::SurfaceActivated(id, false);
}

void HeadlessDisplay::SetMinimized(SurfaceId id, bool minimized) {
    MutexLock g(m_);
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.minimized = minimized;
}

void HeadlessDisplay::Raise(SurfaceId id) {
    MutexLock g(m_);
    // An unknown id must not enter stacking_: the at() in ComposeScreen would throw on it.
    if (!surfaces_.count(id)) return;
    stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), id), stacking_.end());
    stacking_.push_back(id);
}

void HeadlessDisplay::Activate(SurfaceId id) {
    MutexLock g(m_);
    activated_ = id;
}

void HeadlessDisplay::SetTitle(SurfaceId id, std::string_view cp437) {
    MutexLock g(m_);
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.info.title = std::string(cp437);
}

void HeadlessDisplay::SetIcon(SurfaceId id, const std::vector<gfx::Bitmap>& icons) {
    MutexLock g(m_);
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.icons = icons;
}

void HeadlessDisplay::Present(SurfaceId id, const gfx::Bitmap& pixels, const gfx::Rect&) {
    MutexLock g(m_);
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return;
    it->second.pixels = pixels;
    ++it->second.presents;
}

void HeadlessDisplay::CapturePointer(SurfaceId id) {
    MutexLock g(m_);
    captured_ = id;
}

void HeadlessDisplay::Wait(int timeoutMs) {
    // Moves the oldest action out under the lock and returns it, or an empty function when none is
    // queued; the caller runs it unlocked, so the action may itself use the display.
    auto takeAction = [this] {
        std::function<void()> action;
        MutexLock g(m_);
        if (!idle_.empty()) {
            action = std::move(idle_.front());
            idle_.pop_front();
        }
        return action;
    };
    // A wake-up that came before this call ends it at once and leaves the idle actions queued.
    if (woken_.exchange(false)) {
        Drain(wakeFd_);
        return;
    }
    // The queue is checked before sleeping because one Drain can swallow several signals: with two
    // actions queued, the first wait may empty the descriptor, and the second action is found here
    // without a poll.
    std::function<void()> action = takeAction();
    if (!action) {
        pollfd p{wakeFd_, POLLIN, 0};
        poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);  // EINTR: the caller looks again
        Drain(wakeFd_);
        // A wake-up goes before an idle action, which then stays queued for a later call.
        if (woken_.exchange(false)) return;
        action = takeAction();
    }
    if (action) action();
}

void HeadlessDisplay::Wake() {
    // The flag is set before the write, so that the Wait which this write ends finds it set.
    woken_.store(true);
    wakes_.fetch_add(1);
    Signal(wakeFd_);
}

void HeadlessDisplay::MoveTo(int x, int y) { input::PointerMove(x, y); }

void HeadlessDisplay::Press(int x, int y, int button) {
    input::PointerMove(x, y);
    input::PointerButton(button, true, x, y, 1);
}

void HeadlessDisplay::Release(int x, int y, int button) {
    input::PointerMove(x, y);
    input::PointerButton(button, false, x, y, 1);
}

void HeadlessDisplay::Click(int x, int y, int button) {
    Press(x, y, button);
    Release(x, y, button);
}

void HeadlessDisplay::DoubleClick(int x, int y, int button) {
    Click(x, y, button);
    // The second press and release carry a click count of 2, after a full click with count 1.
    input::PointerButton(button, true, x, y, 2);
    input::PointerButton(button, false, x, y, 2);
}

void HeadlessDisplay::Drag(int fromX, int fromY, int toX, int toY, int steps) {
    Press(fromX, fromY);
    // Multiplying before dividing makes the last step land exactly on the target: from 0 to 10 in
    // 4 steps gives 2, 5, 7, 10.
    for (int i = 1; i <= steps; ++i)
        input::PointerMove(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    Release(toX, toY);
}

void HeadlessDisplay::KeyPress(USHORT vk, USHORT ch, USHORT kc) {
    input::Key(vk, ch, kc);
    input::Key(vk, ch, USHORT(kc | KC_KEYUP));
}

// Going through uint8_t keeps codes above 127 from being sign-extended: 0x81 becomes 0x0081, not
// 0xFF81.
void HeadlessDisplay::Char(char ch) { KeyPress(0, USHORT(uint8_t(ch))); }

bool HeadlessDisplay::CentreOf(HWND hwnd, int* x, int* y) {
    SWP swp;
    if (!WinQueryWindowPos(hwnd, &swp)) return false;
    POINTL p{swp.cx / 2, swp.cy / 2};
    if (!WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1)) return false;
    *x = p.x;
    *y = p.y;
    return true;
}

bool HeadlessDisplay::ClickWindow(HWND hwnd, int button) {
    int x, y;
    if (!CentreOf(hwnd, &x, &y)) return false;
    Click(x, y, button);
    return true;
}

bool HeadlessDisplay::ClickWindowAt(HWND hwnd, int x, int y, int button) {
    POINTL p{x, y};
    if (!WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1)) return false;
    Click(p.x, p.y, button);
    return true;
}

// Only reports the choice to the input side; activated_ changes when Activate is called.
void HeadlessDisplay::ChooseInWindowList(SurfaceId id) { input::SurfaceActivated(id, true); }

void HeadlessDisplay::DecorateOnDesktop(SurfaceId id, bool byDesktop) { input::SurfaceDecorated(id, byDesktop); }

void HeadlessDisplay::QueueIdleAction(std::function<void()> fn) {
    {
        MutexLock g(m_);
        idle_.push_back(std::move(fn));
    }
    // Signalled after the push, so the woken thread finds the action. woken_ stays unset, since
    // Wait would otherwise return without running it.
    Signal(wakeFd_);
}

size_t HeadlessDisplay::PendingIdleActions() const {
    MutexLock g(m_);
    return idle_.size();
}

bool HeadlessDisplay::Has(SurfaceId id) const {
    MutexLock g(m_);
    return surfaces_.count(id) != 0;
}

HeadlessDisplay::SurfaceView HeadlessDisplay::View(SurfaceId id) const {
    MutexLock g(m_);
    auto it = surfaces_.find(id);
    // An unknown id gives a default view; Has tells it from a real one.
    return it == surfaces_.end() ? SurfaceView{} : it->second;
}

std::vector<SurfaceId> HeadlessDisplay::Stacking() const {
    MutexLock g(m_);
    return stacking_;
}

SurfaceId HeadlessDisplay::Captured() const {
    MutexLock g(m_);
    return captured_;
}

SurfaceId HeadlessDisplay::LastActivated() const {
    MutexLock g(m_);
    return activated_;
}

int HeadlessDisplay::Wakes() const { return wakes_.load(); }

gfx::Bitmap HeadlessDisplay::ComposeScreen() const {
    MutexLock g(m_);
    gfx::Bitmap screen(width_, height_, gfx::Opaque(0x5A7A9A));
    for (SurfaceId id : stacking_) {
        const SurfaceView& v = surfaces_.at(id);
        if (!v.info.visible || v.minimized) continue;
        const gfx::Rect& r = v.info.rect;
        int w = std::min(r.cx, v.pixels.Width()), h = std::min(r.cy, v.pixels.Height());
        for (int row = 0; row < h; ++row) {
            // Surface row `row` from the top is screen row (top of surface - row).
            int sy = r.y + v.pixels.Height() - 1 - row;
            // On a screen 768 high, a surface at y 100 with 50 pixel rows has its top row at sy
            // 149, screen row 618, and its bottom row at screen row 667.
            int screenRow = height_ - 1 - sy;
            if (screenRow < 0 || screenRow >= height_) continue;
            for (int col = 0; col < w; ++col) {
                int sx = r.x + col;
                if (sx < 0 || sx >= width_) continue;
                // The alpha is forced to opaque, so a higher surface replaces what lies below
                // without blending.
                screen.Row(screenRow)[sx] = v.pixels.Row(row)[col] | 0xFF000000u;
            }
        }
    }
    return screen;
}

bool HeadlessDisplay::WriteSurfacePng(SurfaceId id, const std::string& path) const {
    gfx::Bitmap copy;
    {
        // Only the copy is made under the lock; the file is written after it is released.
        MutexLock g(m_);
        auto it = surfaces_.find(id);
        if (it == surfaces_.end()) return false;
        copy = it->second.pixels;
    }
    return gfx::WritePng(copy, path);
}

bool HeadlessDisplay::WriteScreenPng(const std::string& path) const { return gfx::WritePng(ComposeScreen(), path); }

void HeadlessDisplay::SetWorkAreas(std::vector<gfx::Rect> areas) {
    MutexLock g(m_);
    workAreas_ = std::move(areas);
}

std::vector<gfx::Rect> HeadlessDisplay::WorkAreas() const {
    MutexLock g(m_);
    return workAreas_;
}

}  // namespace pm
