// The headless display: no screen. It keeps a copy of every surface's pixels
// in memory, takes injected pointer and key input at screen positions, runs
// queued idle actions when the display thread has nothing else to do (which
// is how a test drives a modal loop from its own thread), and writes any
// surface or the whole virtual screen to a PNG file. A surface that is hidden
// loses the activation, as a window manager takes it from an unmapped window.
//
// TORVIS_HEADLESS_SCREEN="WIDTHxHEIGHT" sets the virtual screen (default
// 1024x768); the scale is 1.0 unless TORVIS_SCALE is set.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/pm/display/display.h"
#include "platform/pm/gfx/bitmap.h"
#include "platform/pm/pm.h"
#include "platform/pm/thread_safety.h"

namespace pm {

class HeadlessDisplay final : public Display {
public:
    HeadlessDisplay();
    ~HeadlessDisplay() override;

    // The headless display in use, or nullptr when another display runs.
    static HeadlessDisplay* Current();

    const char* Name() const override { return "headless"; }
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
    void CapturePointer(SurfaceId id) override;
    void Wait(int timeoutMs) override;
    void Wake() override;
    int ScreenWidth() const override { return width_; }
    int ScreenHeight() const override { return height_; }
    // A virtual screen of no desktop: its scale is 1 unless TORVIS_SCALE says
    // otherwise, whatever the desktop the tests run on sets.
    float OwnScale() const override { return 1.0f; }

    // --- For tests and tools -------------------------------------------------

    // Injected input at screen positions (lower-left origin). Click is a press
    // and release; DoubleClick two of them, the second judged a double click.
    void MoveTo(int x, int y);
    void Press(int x, int y, int button = 1);
    void Release(int x, int y, int button = 1);
    void Click(int x, int y, int button = 1);
    void DoubleClick(int x, int y, int button = 1);
    void Drag(int fromX, int fromY, int toX, int toY, int steps = 4);
    void KeyPress(USHORT vk, USHORT ch = 0, USHORT kc = 0);
    void Char(char ch);
    // The centre of a window on the screen (false when it is not on it).
    static bool CentreOf(HWND hwnd, int* x, int* y);
    // Clicks the centre of a window (or a point inside it, window coordinates).
    bool ClickWindow(HWND hwnd, int button = 1);
    bool ClickWindowAt(HWND hwnd, int x, int y, int button = 1);
    // The window list: the user chose the surface.
    void ChooseInWindowList(SurfaceId id);
    // The desktop starts or stops drawing the surface's decorations itself.
    void DecorateOnDesktop(SurfaceId id, bool byDesktop);

    // Runs fn on the display thread the next time it would wait with nothing
    // to do; one action per wait. Any thread.
    void QueueIdleAction(std::function<void()> fn);
    size_t PendingIdleActions() const;

    // What the display knows.
    struct SurfaceView {
        SurfaceInfo info;
        bool minimized = false;
        gfx::Bitmap pixels;
        std::vector<gfx::Bitmap> icons;
        int presents = 0;
    };
    bool Has(SurfaceId id) const;
    SurfaceView View(SurfaceId id) const;
    // Surfaces from the bottom of the stack to the top.
    std::vector<SurfaceId> Stacking() const;
    SurfaceId Captured() const;
    SurfaceId LastActivated() const;
    int Wakes() const;

    // The whole virtual screen: visible surfaces composed in stacking order
    // on a grey desktop.
    gfx::Bitmap ComposeScreen() const;
    // The monitors' work areas the display reports (none: the screen alone).
    void SetWorkAreas(std::vector<gfx::Rect> areas);
    std::vector<gfx::Rect> WorkAreas() const override;
    bool WriteSurfacePng(SurfaceId id, const std::string& path) const;
    bool WriteScreenPng(const std::string& path) const;

private:
    // The display thread and the tests' threads meet under m_; the
    // descriptor and the screen size are set by the constructor and never
    // change.
    mutable Mutex m_;
    std::vector<gfx::Rect> workAreas_ GUARDED_BY(m_);
    // Wake sets the flag and writes the descriptor, both safe in a signal
    // handler; Wait polls the descriptor. Idle actions write it too.
    int wakeFd_ = -1;
    std::atomic<bool> woken_{false};
    std::atomic<int> wakes_{0};
    std::deque<std::function<void()>> idle_ GUARDED_BY(m_);
    std::map<SurfaceId, SurfaceView> surfaces_ GUARDED_BY(m_);
    std::vector<SurfaceId> stacking_ GUARDED_BY(m_);
    SurfaceId captured_ GUARDED_BY(m_) = 0;
    SurfaceId activated_ GUARDED_BY(m_) = 0;
    int width_ = 1024;
    int height_ = 768;
};

}  // namespace pm
