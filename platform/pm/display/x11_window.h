#pragma once
// The Xlib side of a top-level window, shared by everything in the X11
// display that speaks to the window manager or reads what it set:
// - the atoms the display names, interned in one request;
// - the window's properties for the desktop (class, process, protocols,
//   window type, decorations, window-list hints, size and state hints,
//   title, icon) and the window manager's WM_STATE read back;
// - the window-manager probe (_NET_SUPPORTING_WM_CHECK) and the request to
//   activate a window (_NET_ACTIVE_WINDOW);
// - the process-wide error handlers: X errors for windows already closed
//   are logged once and ignored (the record of the windows made), a focus
//   request that lost its race with an unmap is dropped, any other error is
//   logged rather than ending the process, and a lost connection is noted
//   for the display instead of Xlib ending the process.
//
// This header brings Xlib's: include it after every header of the window
// system, whose names its macros (None, Bool, Status...) would meet.

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/pm/display/display.h"
#include "platform/pm/gfx/bitmap.h"

#include <X11/Xlib.h>

namespace pm::x11 {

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
    ATOM_NET_SUPPORTED,
    ATOM_NET_WM_STATE_ABOVE,
    ATOM_NET_WM_WINDOW_TYPE_DIALOG,
    ATOM_NET_WORKAREA,
    ATOM_NET_CURRENT_DESKTOP,
    ATOM_COUNT
};

struct Atoms {
    Atom atom[ATOM_COUNT] = {};
    void Intern(::Display* x);
    Atom operator[](AtomIndex i) const { return atom[i]; }
};

// ---- properties ----

// What the desktop reads of a new window: class, process, host, the close
// protocol, the window type (a popup menu, a dialog or message box, or a
// normal window), the window it belongs to (WM_TRANSIENT_FOR owner, when
// not 0: the window manager keeps it above that one), no decorations of the
// window manager's, and for a window outside the window list the states
// that keep it out of the task bar and pager.
void SetClientProperties(::Display* x, Window w, const Atoms& atoms, SurfaceKind kind, bool taskList, Window owner);
// The window's own _NET_WM_STATE before it is managed: out of the task bar
// and pager unless taskList, and above other windows when above.
void SetNetWmState(::Display* x, Window w, const Atoms& atoms, bool taskList, bool above);
// Asks the window manager to keep a managed window above others, or no
// longer (a _NET_WM_STATE message to the root).
void RequestAbove(::Display* x, Window root, Window w, const Atoms& atoms, bool above);
// Placed at (x, y) top-left and of a fixed cx x cy, as the window system wants.
void SetSizeHints(::Display* x, Window w, int left, int top, int cx, int cy);
// The state the window manager gives the window at its next map from
// withdrawn (NormalState or IconicState).
void SetInitialState(::Display* x, Window w, int state);
// The title and icon title, from UTF-8.
void SetTitle(::Display* x, Window w, const Atoms& atoms, std::string_view utf8);
// The window icon at each size given (ARGB, one after another in
// _NET_WM_ICON); none, or only empty bitmaps, removes it.
void SetIcon(::Display* x, Window w, const Atoms& atoms, const std::vector<gfx::Bitmap>& icons);
// WM_STATE as the window manager set it; -1 when absent.
long ReadWmState(::Display* x, Window w, const Atoms& atoms);

// ---- the window manager ----

// The window id stored in property `atom` of `w`, or 0.
Window WindowProperty(::Display* x, Window w, Atom atom);
// Whether a window manager that follows the desktop conventions runs: it
// names a child window of its own on the root, and that child names itself.
bool WindowManagerRunning(::Display* x, Window root, const Atoms& atoms);
// Whether the window manager lists the atom in _NET_SUPPORTED.
bool WindowManagerSupports(::Display* x, Window root, const Atoms& atoms, Atom what);
// The work area of the current desktop (_NET_WORKAREA) as x, y, width and
// height from the top-left corner; false when the window manager sets none.
bool WorkArea(::Display* x, Window root, const Atoms& atoms, long out[4]);
// Asks the window manager to activate w, as an application with the time of
// the latest input.
void RequestActivation(::Display* x, Window root, Window w, const Atoms& atoms, Time userTime);

// ---- errors and the connection ----

// A set of window ids kept as runs of consecutive ids. Xlib hands out a
// connection's ids in rising order, one apart, so the windows of a whole
// run of the program, however many come and go, make a run or a few: the
// set has no cap and stays small.
class WindowIdRuns {
public:
    void Add(unsigned long id);
    bool Has(unsigned long id) const;
    void Clear() { runs_.clear(); }
    size_t Runs() const { return runs_.size(); }

private:
    struct Run {
        unsigned long first, last;
    };
    std::vector<Run> runs_;  // rising, and none touching the next
};

// Installs the handlers on x (the error handlers are process-wide) and
// forgets an earlier connection: broken or not, its windows and its errors.
void InstallErrorHandlers(::Display* x);
// A short connection of the display's besides its own (a query): its loss
// is no loss of the display and does not end the process.
void ServeSideConnection(::Display* x);
// Marks a window as made by the display: a "no such window" error for it,
// once the display or another client has destroyed it, is expected and
// ignored. Forgotten when the handlers are installed for a new connection.
void RememberMade(Window w);
// X errors ignored so far for windows already closed, on this connection.
int ErrorsIgnored();
// Whether the connection has failed (set by Xlib's handlers) and to mark it so.
bool ConnectionBroken();
void MarkConnectionBroken();

}  // namespace pm::x11
