// The interface between the window system's core and a display.
//
// Every top-level window of the window system (frames and dialogs whose
// parent is the desktop, message boxes, popup menus, tips) is one surface of the
// display, named by the window's handle. The core draws every pixel itself,
// decoration included, into one buffer per surface and hands the changed part
// to Present. Geometry is always in the window system's screen coordinates:
// pixels from the LOWER-LEFT corner of the screen, y upwards; a display whose
// platform counts from the top converts at its own edge and nowhere else.
//
// Threads: the core calls every operation except Wake on the display thread
// only (the first thread that creates a message queue; it owns the program's
// windows). Wake may be called from any thread at any time.
//
// Input flows back into the core through the functions in namespace
// pm::input below; they may be called from any thread (the headless display
// calls them from tests, the X11 and Wayland displays from inside Wait).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/os_types.h"
#include "platform/pm/gfx/bitmap.h"
#include "platform/pm/gfx/geometry.h"

namespace pm {

using SurfaceId = ULONG;  // the top-level window's handle

enum class SurfaceKind {
    FRAME,        // a standard frame: listed in the task list when taskList is set
    DIALOG,       // a dialog box on the desktop
    MESSAGE_BOX,  // a message box
    POPUP_MENU,   // a popup menu or submenu: takes the pointer and keyboard while shown
    TIP,          // a tip beside a control: never focused, takes no input
};

struct SurfaceInfo {
    SurfaceKind kind = SurfaceKind::FRAME;
    gfx::Rect rect;     // screen coordinates, lower-left origin
    std::string title;  // code page 437
    bool visible = false;
    bool taskList = false;  // shown in the desktop's window list
    SurfaceId owner = 0;    // the surface this one belongs to (dialogs, menus), or 0
};

class Display {
public:
    virtual ~Display() = default;

    virtual const char* Name() const = 0;

    // Surfaces. Create and Destroy come in pairs; SetGeometry may change the
    // size, after which the next Present carries a buffer of the new size. A
    // size may be 0 x 0 (a frame starts so until it is placed).
    virtual void CreateSurface(SurfaceId id, const SurfaceInfo& info) = 0;
    virtual void DestroySurface(SurfaceId id) = 0;
    virtual void SetGeometry(SurfaceId id, const gfx::Rect& rect) = 0;
    // Shown or hidden. A hidden frame stays reachable from the window list.
    virtual void Show(SurfaceId id, bool visible) = 0;
    virtual void SetMinimized(SurfaceId id, bool minimized) = 0;
    // Puts the surface above all others (HWND_TOP); does not take the focus.
    virtual void Raise(SurfaceId id) = 0;
    // Gives the surface the keyboard focus (activation asked by the program).
    virtual void Activate(SurfaceId id) = 0;
    virtual void SetTitle(SurfaceId id, std::string_view cp437) = 0;
    // The window icon at the sizes the desktop may pick from (ARGB, each
    // square); none removes it.
    virtual void SetIcon(SurfaceId id, const std::vector<gfx::Bitmap>& icons) = 0;

    // The surface's buffer after a repaint; dirty is the changed part in the
    // surface's own lower-left coordinates. The buffer stays valid until the
    // next Present, SetGeometry or DestroySurface of this surface.
    virtual void Present(SurfaceId id, const gfx::Bitmap& pixels, const gfx::Rect& dirty) = 0;
    // The same for a changed part made of disjoint rectangles. A display that
    // can send them one by one does; by default their bounding box is presented.
    virtual void PresentAreas(SurfaceId id, const gfx::Bitmap& pixels, const std::vector<gfx::Rect>& areas) {
        gfx::Rect bounds;
        for (const gfx::Rect& r : areas) bounds = gfx::Union(bounds, r);
        Present(id, pixels, bounds);
    }

    // Pointer capture: while set, pointer input keeps coming even outside the
    // surface (a drag, a tracking control, an open popup menu). 0 releases.
    virtual void CapturePointer(SurfaceId id) = 0;
    // A drag of a frame by the pointer's first button, which is down on it
    // now: true when the display hands it to the desktop (a compositor that
    // moves windows itself), which then keeps the button's release; false
    // when the window system moves the frame itself.
    virtual bool BeginMove(SurfaceId) { return false; }
    // Whether the desktop moves popups to fit its screens itself (relative to
    // their owner, whose place only it knows): the window system then puts
    // a popup where it was asked for.
    virtual bool PlacesPopups() const { return false; }

    // Blocks the display thread until input arrives, Wake is called, or
    // timeoutMs passes (negative: no time-out); delivers pending input to the
    // core through pm::input before returning. A Wake that comes before the
    // call makes it return at once.
    virtual void Wait(int timeoutMs) = 0;
    // Makes a current or the next Wait return. Any thread, never blocks, and
    // async-signal-safe (the core calls it from the handler of the signals
    // that end the session): an atomic flag and a write to a descriptor the
    // wait polls, no lock.
    virtual void Wake() = 0;

    // Screen size in pixels.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;

    // The scale factor of pixel sizes (1.0 at 96 dpi) for the whole program:
    // chosen once, on the first call, by the chain in display_scale.h from
    // TORVIS_SCALE, OwnScale, GDK_SCALE, DesktopDpi and PhysicalDpi. Any
    // thread.
    float Scale() const;
    // The hook for a display that knows its screen's scale itself (a
    // compositor's output scale, fractional or whole): that scale, or 0 when
    // the display has none. It outranks the desktop's settings and yields
    // only to TORVIS_SCALE. Called once, on the first Scale().
    virtual float OwnScale() const { return 0.0f; }
    // The desktop's dots-per-inch setting (X11: the Xft.dpi resource), or 0.
    virtual float DesktopDpi() const { return 0.0f; }
    // The dots per inch from the screen's physical size, or 0 when unknown.
    virtual float PhysicalDpi() const { return 0.0f; }
    // Asks the desktop to keep the surface above other windows, or no
    // longer. Returns true when the desktop does so itself (a window manager
    // that offers it); false when it cannot, and whoever wants the surface on
    // top raises it now and then.
    virtual bool SetStayOnTop(SurfaceId, bool) { return false; }
    // The parts of the screen windows are placed in: each monitor's area
    // inside the desktop's work area (what panels leave free), in screen
    // coordinates. Empty when the display knows nothing beyond the screen.
    virtual std::vector<gfx::Rect> WorkAreas() const { return {}; }

    // The double-click time of the platform, milliseconds.
    virtual int DoubleClickTime() const { return 500; }

private:
    mutable std::atomic<float> chosenScale_{0.0f};  // 0 until the first Scale()
};

// The display the core uses; nullptr before WinInitialize.
Display* CurrentDisplay();

// The X11 display on Xlib (platform/pm/display/x11_display.cpp): nullptr
// when the X server does not open, with the reason in *error. The core uses
// it when TORVIS_DISPLAY is "x11", or unset unless only WAYLAND_DISPLAY is
// set.
std::unique_ptr<Display> CreateX11Display(std::string* error);

// The Wayland display (platform/pm/display/wayland_display.cpp): nullptr
// when the compositor does not answer or lacks xdg-shell, with the reason
// in *error. The core uses it when TORVIS_DISPLAY is "wayland", or unset
// while WAYLAND_DISPLAY is set and DISPLAY is not.
std::unique_ptr<Display> CreateWaylandDisplay(std::string* error);

// Input into the core. Positions are screen coordinates (lower-left origin).
namespace input {

// Pointer buttons: 1 left, 2 right, 3 middle.
void PointerMove(int x, int y);
// clicks counts rapid presses as the platform judges them: a down with
// clicks == 2 becomes a double click. With clicks == 0 the core judges
// double clicks itself by time and distance.
void PointerButton(int button, bool down, int x, int y, int clicks = 0);

// A key: vk one of the VK_ values (0 for a plain character), ch the code
// page 437 character (0 for none), kc KC_SHIFT / KC_CTRL / KC_ALT / KC_KEYUP.
void Key(USHORT vk, USHORT ch, USHORT kc);

// The platform activated or deactivated a surface (focus change by the
// desktop, or the user chose it in the window list).
void SurfaceActivated(SurfaceId id, bool active);
// The desktop moved, minimised, restored or asked to close a surface.
void SurfaceMoved(SurfaceId id, int x, int y);
void SurfaceMinimized(SurfaceId id, bool minimized);
void SurfaceCloseRequested(SurfaceId id);
// The desktop decorates a frame itself (a title bar and edge of its own
// around the surface), or stops doing so: the window system drops the
// frame's own title bar, buttons and edge, or brings them back, keeping the
// inside's size. Frames start decorated by the program.
void SurfaceDecorated(SurfaceId id, bool byDesktop);
// The pointer left the program's surfaces (to the desktop or another program).
void PointerLeft();

// The display's connection is gone (the X server ended or closed it). Call
// on the display thread, from anywhere inside a display operation; it takes
// no lock and returns. The core then stops using the display (it is never
// closed), says so in one line on stderr, and ends the session as the
// desktop's shutdown does: the program leaves its loops and saves what it
// holds, and WinTerminate ends the process with EXIT_DISPLAY_LOST.
void DisplayLost(std::string_view reason);

}  // namespace input

// The exit status of a process whose display was lost.
inline constexpr int EXIT_DISPLAY_LOST = 3;

}  // namespace pm
