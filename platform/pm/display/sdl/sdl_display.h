#pragma once
// The SDL2 display: each top-level window of the window system is one
// borderless SDL window of the same position and size, on an X server.
//
// Decisions this display makes for the desktop:
// - Positions convert between the window system's lower-left origin and the
//   screen's top-left one here and nowhere else.
// - A hidden frame that belongs in the window list is iconified rather than
//   unmapped while a window manager runs, so it stays in the task bar;
//   choosing it there is reported as its activation, and the window system
//   then shows it again. Without a window manager there is no window list:
//   hidden and minimised windows are unmapped, and a window mapped from
//   outside (xdotool windowmap) counts as chosen in the list.
// - A window of no size stays unmapped until it has a size.
// - Popup menus take the keyboard focus and grab the pointer while open,
//   so that a click outside reaches them and closes them; afterwards the
//   owner gets the focus back.
// - Raise only restacks (the "always on top" tick must not take the focus
//   from the window the user works in); Activate raises and focuses.
// - Windows are mapped and withdrawn through Xlib rather than SDL, whose
//   calls block until the window manager has acted.
// - On X11 the user-interface thread sleeps in poll() on the X connection
//   and an eventfd, which Wake signals from any thread; SDL then only reads
//   what arrived. SDL's own wait is not used there: it wakes itself with an
//   X event sent to its newest window, which may be destroyed meanwhile
//   (see sdl_x11.h). Elsewhere it sleeps in SDL_WaitEventTimeout, woken by
//   one pushed user event at most pending; a hidden 1 x 1 helper window
//   always exists, because SDL falls back to polling without a window.
// - X errors for windows already closed are logged once and ignored rather
//   than ending the process.
// - The scale of pixel sizes follows the screen's dots per inch (1.0 at 96).
//
// Every operation but Wake runs on the user-interface thread.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/pm/display/display.h"
#include "platform/pm/display/sdl/sdl_input.h"

namespace pm {

class SdlDisplay final : public Display {
public:
    // Opens the video subsystem; nullptr with the reason when there is no real
    // screen (no DISPLAY, or SDL chose its offscreen or dummy driver).
    static std::unique_ptr<SdlDisplay> Open(std::string* error);
    ~SdlDisplay() override;

    const char* Name() const override { return "sdl"; }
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
    void CapturePointer(SurfaceId id) override;
    void Wait(int timeoutMs) override;
    void Wake() override;
    int ScreenWidth() const override { return screenWidth_; }
    int ScreenHeight() const override { return screenHeight_; }
    float PhysicalDpi() const override { return scale_ * 96.0f; }
    int DoubleClickTime() const override;

    // The SDL window of a surface, or nullptr (for tests and diagnostics).
    SDL_Window* WindowOf(SurfaceId id) const;
    // Whether a window manager runs on the X server right now.
    bool WindowManagerRunning() const;

private:
    struct Surface {
        SDL_Window* window = nullptr;
        SurfaceInfo info;
        bool minimized = false;       // as the window system last set or was told
        bool iconicHidden = false;    // hidden by iconifying: still in the window list
        bool unmappedHidden = false;  // hidden or minimised by unmapping (no window manager)
        bool everMapped = false;
        bool mapDeferred = false;        // first map asked for, sent when the loop next waits
        bool revealReported = false;     // the desktop showed it and we said so once
        bool activatePending = false;    // activated before the server mapped it
        unsigned long hideSerial = 0;    // X request that last hid it (see sdl_x11.h)
        bool mapBeforeHide = false;      // the latest map came before that request
        bool mapUnanswered = false;      // mapped by us, no MapNotify seen since
        bool iconifyWhenMapped = false;  // hidden before the window manager mapped it
        std::vector<SDL_Point> echoes;   // positions we asked for, whose MOVED events are ours
    };

    SdlDisplay() = default;
    Surface* Find(SurfaceId id);
    const Surface* Find(SurfaceId id) const;
    SurfaceId IdOfWindow(Uint32 windowId) const;
    void PlaceWindow(Surface& s);
    void HandleEvent(const SDL_Event& e);
    void HandleWindowEvent(const SDL_WindowEvent& e);
    void FlushMotion();
    // Screen position (top-left origin) of a pointer event of SDL.
    bool PointerPosition(Uint32 windowId, int x, int y, int* gx, int* gy);
    void ResolveFocus();
    void UpdateCapture();
    void ClosePopup(SurfaceId id);
    // Iconify or map iconic through Xlib, since SDL offers neither for an
    // unmapped window.
    void HideIconic(Surface& s);
    // Unmaps a window, remembering the request for MarkMap.
    void Withdraw(Surface& s);
    // Notes whether a map the server reported was asked for before the latest
    // hide: such a map is no reason to show the window again.
    void MarkMap(const void* sysWmMessage);
    // Maps a window raised; a frame's first map waits for MapDeferred.
    void ShowNormal(Surface& s);
    void MapNow(Surface& s);
    // Sends the first maps asked for since the loop last waited.
    void MapDeferred();
    // Lists a frame hidden from the start in the window list, where it belongs.
    void HideFromStart(Surface& s);

    std::map<SurfaceId, Surface> surfaces_;
    SDL_Window* helper_ = nullptr;
    Uint32 wakeEvent_ = 0;
    std::atomic<bool> wakePending_{false};
    int xFd_ = -1;         // the X connection, -1 off X11
    int wakeFd_ = -1;      // eventfd that Wake signals, with xFd_
    bool HandlePending();  // every queued SDL event; whether there was one
    SurfaceId capture_ = 0;
    bool captured_ = false;          // SDL_CaptureMouse is on
    bool grabbed_ = false;           // the X pointer grab of an open menu is on
    std::vector<SurfaceId> popups_;  // open popup menus, innermost last
    sdl::ClickSeries clicks_;
    SurfaceId activeReported_ = 0;
    bool focusDirty_ = false;
    bool motionPending_ = false;
    int motionX_ = 0, motionY_ = 0;  // global, top-left origin
    int lastGlobalX_ = 0, lastGlobalY_ = 0;
    bool rootValid_ = false;  // rootX_/rootY_ belong to the next SDL pointer event
    int rootX_ = 0, rootY_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;
    float scale_ = 1.0f;
};

}  // namespace pm
