#pragma once
// What a top-level window is to the desktop, kept apart from how a display
// talks to its window server: one state machine that every windowed display
// (X11 today, any other that has a window manager or compositor) drives.
//
// The machine holds, per surface: whether the window system wants it shown,
// minimised or hidden; whether it was ever on the screen; the deferred first
// map; the hidden-at-start, iconified-hidden and unmapped-hidden states; the
// geometry the window system asked for and the positions it asked for that
// the server may still report back; and, for the display as a whole, the
// open popup menus, the pointer capture and the activation last reported.
// It knows no backend: it acts through WmPrimitives, which a display
// implements with its own requests, and the display tells it what its
// server reported through the On... calls.
//
// Decisions it makes for the desktop:
// - A new frame's first map, shown or iconic, is kept until the loop next
//   waits (BeforeWait) and then made in the state the burst of calls ended
//   in: a frame shown and hidden again (a program that starts hidden does
//   that) never reaches the screen, a hide that comes first makes it a start
//   hidden in the window list, and a size given before the show (a frame
//   placed and shown at once) sends one normal map, never an iconic one the
//   window manager could act on first.
// - A hidden frame that belongs in the window list is iconified rather than
//   unmapped while a window manager runs, so it stays in the task bar;
//   choosing it there is reported as its activation, and the window system
//   then shows it again. Without a window manager there is no window list:
//   hidden and minimised windows are unmapped, and a window mapped from
//   outside counts as chosen in the list.
// - Every map, iconify or withdraw it asks for is remembered by the serial
//   of its request. What the server reports from before the latest of them
//   is an echo of an earlier request of ours, never the user's act: a late
//   map after we hid it is no reason to show it, and the iconic state that
//   answers an iconify of ours is no minimise when we have asked to show the
//   window since (a window manager that lags behind, on a loaded machine,
//   reports our hide after our show).
// - A frame hidden before the window manager mapped it is iconified once it
//   has.
// - A window of no size stays unmapped until it has a size.
// - A move we asked for that the server reports back is ours; a move the
//   window manager makes while placing a window does not stick once the
//   window arrives where we asked.
// - Raise only restacks; Activate raises and focuses, and waits for the map
//   of a window the window manager has yet to map.
// - Popup menus take the keyboard focus when shown; while one is open, or
//   while the window system captures the pointer, the pointer is grabbed.
//   Closing the last menu gives the focus back to the window it belongs to.
//
// Positions given to and taken from the primitives are the server's: top-left
// origin, y down. The machine converts from the window system's lower-left
// origin with the screen height it was given.
//
// Everything runs on the display thread.

#include <map>
#include <utility>
#include <vector>

#include "platform/pm/display/display.h"

namespace pm {

// The state a window manager reports for a window (the values of ICCCM's
// WM_STATE, which other window servers map onto).
enum class WmState { UNKNOWN = -1, WITHDRAWN = 0, NORMAL = 1, ICONIC = 3 };

// The requests a display makes of its window server for one surface. Each
// returns at once; none waits for a reply unless it says so.
class WmPrimitives {
public:
    virtual ~WmPrimitives() = default;
    // The serial the server will give the next request (0 when the server
    // has no serials). Events carry the serial of the latest request the
    // server had handled when it made them: that orders them against ours.
    virtual unsigned long NextSerial() = 0;
    // Maps the window raised in the normal state, de-iconifying it.
    virtual void MapWindow(SurfaceId id) = 0;
    // Maps a window that was never on the screen straight into the iconified
    // state: listed, not shown.
    virtual void MapWindowIconic(SurfaceId id) = 0;
    // Asks the window manager to iconify a mapped window.
    virtual void IconifyWindow(SurfaceId id) = 0;
    // Unmaps the window, out of the window list too.
    virtual void WithdrawWindow(SurfaceId id) = 0;
    // Moves the window's top-left corner to (x, y) on the screen.
    virtual void PlaceWindow(SurfaceId id, int x, int y) = 0;
    // Gives the window a new size (at least 1 x 1), fixed for the desktop.
    virtual void ResizeWindow(SurfaceId id, int cx, int cy) = 0;
    // Restacks the window above the others; takes no focus.
    virtual void RaiseWindow(SurfaceId id) = 0;
    // Gives the window the keyboard focus and nothing more.
    virtual void FocusWindow(SurfaceId id) = 0;
    // Raises the window and asks for it to become the active window.
    virtual void ActivateWindow(SurfaceId id) = 0;
    // Grabs (true) or releases the pointer for the program; returns whether
    // the grab is held afterwards.
    virtual bool GrabPointer(bool grab) = 0;
    // Whether a window manager runs right now.
    virtual bool WindowManagerPresent() = 0;
    // Whether the window is mapped and viewable on the server now (a round
    // trip).
    virtual bool WindowViewable(SurfaceId id) = 0;
};

// Where the machine tells the window system what the desktop did; by
// default the functions of pm::input.
class WmReports {
public:
    virtual ~WmReports() = default;
    virtual void Activated(SurfaceId id, bool active) { input::SurfaceActivated(id, active); }
    virtual void Minimized(SurfaceId id, bool minimized) { input::SurfaceMinimized(id, minimized); }
    // (x, y) is the new lower-left corner in the window system's coordinates.
    virtual void Moved(SurfaceId id, int x, int y) { input::SurfaceMoved(id, x, y); }
};

class WmStateMachine {
public:
    // reports nullptr: straight to pm::input.
    WmStateMachine(WmPrimitives& backend, int screenHeight, WmReports* reports = nullptr)
        : backend_(backend), reports_(reports ? *reports : defaultReports_), screenHeight_(screenHeight) {}
    WmStateMachine(const WmStateMachine&) = delete;
    WmStateMachine& operator=(const WmStateMachine&) = delete;

    // The display created the surface's window (unmapped, at info.rect) or is
    // about to destroy it; Create applies info.visible.
    void Create(SurfaceId id, const SurfaceInfo& info);
    void Destroy(SurfaceId id);
    void SetGeometry(SurfaceId id, const gfx::Rect& rect);
    void Show(SurfaceId id, bool visible);
    void SetMinimized(SurfaceId id, bool minimized);
    void Raise(SurfaceId id);
    void Activate(SurfaceId id);
    void SetTitle(SurfaceId id, std::string_view cp437);
    void CapturePointer(SurfaceId id);

    // The loop is about to wait: the first maps kept since it last waited go
    // out now.
    void BeforeWait();
    // The events read so far are handled: the activation is told to the
    // window system if it changed, and a capture the server refused is tried
    // again.
    void AfterEvents();
    // The connection is gone: no more requests.
    void Lost();

    // What the server reported. serial is the event's.
    void OnMapped(SurfaceId id, unsigned long serial);
    void OnUnmapped(SurfaceId id);
    void OnWmState(SurfaceId id, WmState state, unsigned long serial);
    // The window's top-left corner is at (x, y) on the screen.
    void OnMoved(SurfaceId id, int x, int y);
    // The window got (in) or lost the keyboard focus.
    void OnFocus(SurfaceId id, bool in);

    bool Has(SurfaceId id) const { return surfaces_.count(id) != 0; }
    // The surface as the window system last described it; nullptr if unknown.
    const SurfaceInfo* Info(SurfaceId id) const;
    // Top-left position of a rectangle in the window system's terms.
    int TopOf(const gfx::Rect& r) const { return screenHeight_ - r.y - r.cy; }

private:
    struct Surface {
        SurfaceInfo info;
        bool minimized = false;                   // as the window system last set or was told
        bool iconicHidden = false;                // hidden by iconifying: still in the window list
        bool unmappedHidden = false;              // hidden or minimised by unmapping (no window manager)
        bool everMapped = false;                  // a map was ever asked for
        bool mapDeferred = false;                 // first map asked for, sent when the loop next waits
        bool revealReported = false;              // the desktop showed it and we said so once
        bool activatePending = false;             // activated before the server mapped it
        bool mapUnanswered = false;               // mapped by us, no map seen since
        bool iconifyWhenMapped = false;           // hidden before the window manager mapped it
        bool mapped = false;                      // a map seen, no unmap since
        unsigned long hideSerial = 0;             // request that last hid or minimised it
        unsigned long showSerial = 0;             // request that last mapped it normal
        bool iconicPending = false;               // iconified by us, the iconic state not yet reported
        WmState wmState = WmState::UNKNOWN;       // as the window manager last reported it
        int knownX = 0, knownY = 0;               // top-left position as last asked or reported
        std::vector<std::pair<int, int>> echoes;  // positions we asked for, top-left
    };

    Surface* Find(SurfaceId id);
    void Place(SurfaceId id, Surface& s);
    void ShowNormal(SurfaceId id, Surface& s);
    void MapNow(SurfaceId id, Surface& s);
    void Unmap(SurfaceId id, Surface& s);
    void HideIconic(SurfaceId id, Surface& s);
    void Minimize(SurfaceId id, Surface& s);
    void HideFromStart(SurfaceId id, Surface& s);
    void StartHidden(SurfaceId id, Surface& s);
    void HandleMapped(SurfaceId id, Surface& s);
    void ClosePopup(SurfaceId id);
    void UpdateCapture();
    // Whether an event of serial was made before the request of `request`.
    static bool Before(unsigned long serial, unsigned long request);

    WmPrimitives& backend_;
    WmReports defaultReports_;
    WmReports& reports_;
    int screenHeight_;
    bool lost_ = false;
    std::map<SurfaceId, Surface> surfaces_;
    SurfaceId capture_ = 0;
    bool grabbed_ = false;
    std::vector<SurfaceId> popups_;  // open popup menus, innermost last
    SurfaceId focused_ = 0;          // ours with the keyboard focus, or 0
    SurfaceId activeReported_ = 0;
    bool focusDirty_ = false;
};

}  // namespace pm
