#include "platform/pm/display/x11_window.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace pm::x11 {

namespace {

constexpr int SET_INPUT_FOCUS_REQUEST = 42;  // X_SetInputFocus of Xproto.h, whose types clash with ours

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
    "_NET_SUPPORTED",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WORKAREA",
    "_NET_CURRENT_DESKTOP",
};

// ---- process-wide error state: Xlib's handlers are process-wide too ----
//
// Xlib calls the handlers from inside the call that reads the error or
// finds the connection gone, so on the thread that called it. The display
// is used by the window system's display thread alone (the user-interface
// thread; other threads only wake it through its eventfd, and no thread
// but that one calls Xlib), so the state below is that thread's and needs
// no atomics. Debug and test builds check the rule.
#ifdef TORVIS_THREAD_CHECKS
std::thread::id xlibThread;  // the thread that installed the handlers

void AssertXlibThread(const char* what) {
    if (xlibThread != std::thread::id() && std::this_thread::get_id() != xlibThread) {
        std::fprintf(stderr, "torvis: %s off the X11 display's thread\n", what);
        std::abort();
    }
}
#else
void AssertXlibThread(const char*) {}
#endif

// The windows the display made (see WindowIdRuns): an id stays in the
// record after the window is destroyed, since an error for such a window is
// expected, whether the display closed it or another client did (a task
// bar's close): the errors of requests sent before either reached the
// server come later.
WindowIdRuns made;
::Display* mainConnection = nullptr;  // the display's, whose loss ends the program
int ignoredErrors = 0;
int loggedErrors = 0;
// Set by the I/O error handlers: the connection is gone.
bool connectionBroken = false;

int HandleXError(::Display* d, XErrorEvent* e) {
    AssertXlibThread("an X error handled");
    // A window or drawing request for one of our windows that no longer
    // exists: closed by us, or destroyed by another client.
    const bool noWindow = e->error_code == BadWindow || e->error_code == BadDrawable;
    if (noWindow && made.Has(e->resourceid)) {
        if (ignoredErrors++ == 0) {
            std::fprintf(stderr,
                         "torvis: ignoring an X request (major opcode %d) for window 0x%lx, which was already closed\n",
                         int(e->request_code), e->resourceid);
        }
        return 0;
    }
    // A focus request that reached the server after the window manager had
    // unmapped the window: nothing to do.
    if (e->request_code == SET_INPUT_FOCUS_REQUEST && e->error_code == BadMatch) return 0;
    if (loggedErrors++ < 8) {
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
int HandleIoError(::Display* d) {
    if (d == mainConnection) connectionBroken = true;
    return 0;
}

void HandleIoErrorExit(::Display* d, void*) {
    if (d == mainConnection) connectionBroken = true;
}

// The first run that ends at or after id.
template <typename Runs>
auto RunNotBefore(Runs& runs, unsigned long id) {
    return std::lower_bound(runs.begin(), runs.end(), id, [](const auto& r, unsigned long v) { return r.last < v; });
}

}  // namespace

void WindowIdRuns::Add(unsigned long id) {
    if (!id || Has(id)) return;
    auto next = RunNotBefore(runs_, id);
    const bool joinsBefore = next != runs_.begin() && std::prev(next)->last + 1 == id;
    const bool joinsAfter = next != runs_.end() && next->first == id + 1;
    if (joinsBefore && joinsAfter) {
        std::prev(next)->last = next->last;
        runs_.erase(next);
    } else if (joinsBefore) {
        std::prev(next)->last = id;
    } else if (joinsAfter) {
        next->first = id;
    } else {
        runs_.insert(next, {id, id});
    }
}

bool WindowIdRuns::Has(unsigned long id) const {
    auto it = RunNotBefore(runs_, id);
    return it != runs_.end() && it->first <= id;
}

void Atoms::Intern(::Display* x) { XInternAtoms(x, const_cast<char**>(ATOM_NAMES), ATOM_COUNT, False, atom); }

void SetClientProperties(::Display* x, Window w, const Atoms& atoms, SurfaceKind kind, bool taskList, Window owner) {
    const char* program = program_invocation_short_name;
    std::string className = program;
    if (!className.empty()) className[0] = char(std::toupper(static_cast<unsigned char>(className[0])));
    XClassHint classHint{const_cast<char*>(program), className.data()};
    XSetClassHint(x, w, &classHint);
    long pid = long(getpid());
    XChangeProperty(x, w, atoms[ATOM_NET_WM_PID], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) == 0) {
        XChangeProperty(x, w, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(host), int(std::strlen(host)));
    }
    Atom protocols[] = {atoms[ATOM_WM_DELETE_WINDOW]};
    XSetWMProtocols(x, w, protocols, 1);
    const AtomIndex typeIndex = kind == SurfaceKind::POPUP_MENU ? ATOM_NET_WM_WINDOW_TYPE_POPUP_MENU
                                : kind == SurfaceKind::TIP      ? ATOM_NET_WM_WINDOW_TYPE_TOOLTIP
                                : kind == SurfaceKind::FRAME    ? ATOM_NET_WM_WINDOW_TYPE_NORMAL
                                                                : ATOM_NET_WM_WINDOW_TYPE_DIALOG;
    Atom type = atoms[typeIndex];
    XChangeProperty(x, w, atoms[ATOM_NET_WM_WINDOW_TYPE], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    // No decorations: the window system draws its own title bar.
    long motif[5] = {2 /* decorations */, 0, 0 /* none */, 0, 0};
    XChangeProperty(x, w, atoms[ATOM_MOTIF_WM_HINTS], atoms[ATOM_MOTIF_WM_HINTS], 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    if (owner) XSetTransientForHint(x, w, owner);
    if (!taskList) SetNetWmState(x, w, atoms, taskList, false);
}

void SetNetWmState(::Display* x, Window w, const Atoms& atoms, bool taskList, bool above) {
    Atom states[3];
    int n = 0;
    if (!taskList) {
        states[n++] = atoms[ATOM_NET_WM_STATE_SKIP_TASKBAR];
        states[n++] = atoms[ATOM_NET_WM_STATE_SKIP_PAGER];
    }
    if (above) states[n++] = atoms[ATOM_NET_WM_STATE_ABOVE];
    XChangeProperty(x, w, atoms[ATOM_NET_WM_STATE], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), n);
}

void RequestAbove(::Display* x, Window root, Window w, const Atoms& atoms, bool above) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atoms[ATOM_NET_WM_STATE];
    e.xclient.format = 32;
    e.xclient.data.l[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    e.xclient.data.l[1] = long(atoms[ATOM_NET_WM_STATE_ABOVE]);
    e.xclient.data.l[2] = 0;
    e.xclient.data.l[3] = 1;  // asked by an application
    XSendEvent(x, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void SetSizeHints(::Display* x, Window w, int left, int top, int cx, int cy) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = USPosition | PPosition | PMinSize | PMaxSize;
    hints->x = left;
    hints->y = top;
    hints->min_width = hints->max_width = cx < 1 ? 1 : cx;
    hints->min_height = hints->max_height = cy < 1 ? 1 : cy;
    XSetWMNormalHints(x, w, hints);
    XFree(hints);
}

void SetInitialState(::Display* x, Window w, int state) {
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = state;
    XSetWMHints(x, w, &hints);
}

void SetTitle(::Display* x, Window w, const Atoms& atoms, std::string_view utf8) {
    auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    int n = int(utf8.size());
    for (Atom property :
         {Atom(XA_WM_NAME), atoms[ATOM_NET_WM_NAME], Atom(XA_WM_ICON_NAME), atoms[ATOM_NET_WM_ICON_NAME]}) {
        XChangeProperty(x, w, property, atoms[ATOM_UTF8_STRING], 8, PropModeReplace, bytes, n);
    }
}

void SetIcon(::Display* x, Window w, const Atoms& atoms, const std::vector<gfx::Bitmap>& icons) {
    // For each size: width, height, then ARGB rows from the top; Xlib takes
    // 32-bit items as longs.
    std::vector<long> data;
    for (const gfx::Bitmap& icon : icons) {
        if (icon.Empty()) continue;
        data.push_back(icon.Width());
        data.push_back(icon.Height());
        for (int y = 0; y < icon.Height(); ++y) {
            const gfx::Pixel* row = icon.Row(y);
            for (int i = 0; i < icon.Width(); ++i) data.push_back(long(row[i]));
        }
    }
    if (data.empty()) {
        XDeleteProperty(x, w, atoms[ATOM_NET_WM_ICON]);
        return;
    }
    XChangeProperty(x, w, atoms[ATOM_NET_WM_ICON], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
}

long ReadWmState(::Display* x, Window w, const Atoms& atoms) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(x, w, atoms[ATOM_WM_STATE], 0, 2, False, atoms[ATOM_WM_STATE], &type, &format, &n, &after,
                           &data) == Success &&
        data && n >= 1 && format == 32) {
        state = reinterpret_cast<long*>(data)[0];
    }
    if (data) XFree(data);
    return state;
}

Window WindowProperty(::Display* x, Window w, Atom atom) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window result = 0;
    if (XGetWindowProperty(x, w, atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1) {
        result = *reinterpret_cast<Window*>(data);
    }
    if (data) XFree(data);
    return result;
}

bool WindowManagerRunning(::Display* x, Window root, const Atoms& atoms) {
    Atom check = atoms[ATOM_NET_SUPPORTING_WM_CHECK];
    Window child = WindowProperty(x, root, check);
    return child != 0 && WindowProperty(x, child, check) == child;
}

namespace {

// The 32-bit items of a property of the given type; empty when absent.
std::vector<long> LongsProperty(::Display* x, Window w, Atom property, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(x, w, property, 0, 4096, False, type, &actual, &format, &n, &after, &data) == Success &&
        data && actual == type && format == 32) {
        const long* items = reinterpret_cast<const long*>(data);
        out.assign(items, items + n);
    }
    if (data) XFree(data);
    return out;
}

}  // namespace

bool WindowManagerSupports(::Display* x, Window root, const Atoms& atoms, Atom what) {
    for (long a : LongsProperty(x, root, atoms[ATOM_NET_SUPPORTED], XA_ATOM))
        if (Atom(a) == what) return true;
    return false;
}

bool WorkArea(::Display* x, Window root, const Atoms& atoms, long out[4]) {
    const std::vector<long> areas = LongsProperty(x, root, atoms[ATOM_NET_WORKAREA], XA_CARDINAL);
    const std::vector<long> current = LongsProperty(x, root, atoms[ATOM_NET_CURRENT_DESKTOP], XA_CARDINAL);
    size_t desktop = current.empty() || current[0] < 0 ? 0 : size_t(current[0]);
    if (4 * desktop + 4 > areas.size()) desktop = 0;
    if (areas.size() < 4 || areas[4 * desktop + 2] <= 0 || areas[4 * desktop + 3] <= 0) return false;
    for (int i = 0; i < 4; ++i) out[i] = areas[4 * desktop + size_t(i)];
    return true;
}

void RequestActivation(::Display* x, Window root, Window w, const Atoms& atoms, Time userTime) {
    // Asked as an application (source 1).
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atoms[ATOM_NET_ACTIVE_WINDOW];
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;
    e.xclient.data.l[1] = long(userTime);
    XSendEvent(x, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void InstallErrorHandlers(::Display* x) {
    XSetErrorHandler(HandleXError);
    XSetIOErrorHandler(HandleIoError);
    XSetIOErrorExitHandler(x, HandleIoErrorExit, nullptr);
#ifdef TORVIS_THREAD_CHECKS
    xlibThread = std::this_thread::get_id();
#endif
    mainConnection = x;
    connectionBroken = false;
    // Ids of an earlier connection name nothing of this one, and its errors
    // are counted and logged anew.
    made.Clear();
    ignoredErrors = 0;
    loggedErrors = 0;
}

void ServeSideConnection(::Display* x) { XSetIOErrorExitHandler(x, HandleIoErrorExit, nullptr); }

void RememberMade(Window w) {
    AssertXlibThread("a window made");
    made.Add(w);
}

int ErrorsIgnored() { return ignoredErrors; }
bool ConnectionBroken() { return connectionBroken; }
void MarkConnectionBroken() { connectionBroken = true; }

}  // namespace pm::x11
