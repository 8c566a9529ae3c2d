/*
 * Performs the X11 operations the display needs beyond SDL: mapping, hiding and raising windows,
 * grabbing the pointer, reading raw events and surviving X errors. Nearly every entry point gets
 * the Xlib connection and window id from an SDL window through X11Of, and does nothing or returns
 * a fallback value when the window is not on X11. The grab window and the ring of closed window
 * ids are shared state: ids are recorded before their windows go, and the error handler consults
 * them when a late request fails.
 */
#include "platform/pm/display/sdl/sdl_x11.h"

#include <atomic>
#include <cstdio>
#include <string_view>

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pm::sdl {

namespace {

bool X11Of(SDL_Window* window, Display** display, Window* xwindow) {
    if (!window) return false;
    SDL_SysWMinfo info;
    // SDL reads the version from the structure to learn which layout the caller was built with, so
    // it must be filled in before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return *display != nullptr;
}

// The window id stored in property `atom` of `w`, or 0.
Window WindowProperty(Display* d, Window w, Atom atom) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window result = 0;
    // Asks for one 32-bit item. Xlib hands format 32 data back as an array of longs, which is why
    // it can be read as a Window even where long has 64 bits.
    if (XGetWindowProperty(d, w, atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1) {
        result = *reinterpret_cast<Window*>(data);
    }
    if (data) XFree(data);
    return result;
}

// Existing hints are changed in place so that the other fields set on the window survive; a zeroed
// structure serves when there are none. Only the one Xlib allocated is freed.
void SetInitialState(Display* d, Window w, int state) {
    XWMHints* hints = XGetWMHints(d, w);
    XWMHints fresh{};
    XWMHints* h = hints ? hints : &fresh;
    h->flags |= StateHint;
    h->initial_state = state;
    XSetWMHints(d, w, h);
    if (hints) XFree(hints);
}

}  // namespace

bool X11WindowManagerRunning(SDL_Window* window) {
    Display* d;
    Window w;
    if (!X11Of(window, &d, &w)) return false;
    // A conforming window manager names a child window of its own on the root,
    // and that child names itself again.
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Window child = WindowProperty(d, DefaultRootWindow(d), check);
    // The second lookup tells a running window manager from a root property left behind by one
    // that has ended.
    return child != 0 && WindowProperty(d, child, check) == child;
}

void X11Iconify(SDL_Window* window) {
    Display* d;
    Window w;
    if (!X11Of(window, &d, &w)) return;
    SetInitialState(d, w, IconicState);
    XIconifyWindow(d, w, DefaultScreen(d));
    XFlush(d);
}

void X11MapIconic(SDL_Window* window) {
    Display* d;
    Window w;
    if (!X11Of(window, &d, &w)) return;
    // A window manager reads the initial state when a withdrawn window is mapped, so the hint has
    // to be set before the map request.
    SetInitialState(d, w, IconicState);
    XMapWindow(d, w);
    XFlush(d);
}

bool X11MapRaised(SDL_Window* window) {
    Display* d;
    Window w;
    if (!X11Of(window, &d, &w)) return false;
    // Replaces the iconic state that X11Iconify or X11MapIconic may have left, with which the
    // window could come up as an icon again.
    SetInitialState(d, w, NormalState);
    XMapRaised(d, w);
    // Waits until the server has processed the map, not merely until it is sent; False keeps the
    // queued events.
    XSync(d, False);
    return true;
}

bool X11Raise(SDL_Window* window) {
    Display* d;
    Window w;
    if (!X11Of(window, &d, &w)) return false;
    XRaiseWindow(d, w);
    XFlush(d);
    return true;
}

bool X11Withdraw(SDL_Window* window) {
    Display* d;
    Window w;
    if (!X11Of(window, &d, &w)) return false;
    // Besides unmapping, this sends the root a synthetic UnmapNotify, so a window manager also
    // learns of the withdrawal when the window was already unmapped as an icon.
    XWithdrawWindow(d, w, DefaultScreen(d));
    XSync(d, False);
    return true;
}

namespace {

Window grabWindow = 0;           // the input-only window of the menu grab
Display* grabDisplay = nullptr;  // the connection it belongs to

// Windows let go of, newest last; read by the error handler on whatever
// thread Xlib reports an error.
constexpr size_t LET_GO_SIZE = 256;
std::atomic<unsigned long> letGo[LET_GO_SIZE];
std::atomic<size_t> letGoNext{0};
std::atomic<int> ignoredErrors{0};
std::atomic<XErrorHandler> previousHandler{nullptr};

void RememberLetGo(Window w) {
    if (!w) return;
    // A ring: the 257th id overwrites the first. fetch_add gives each caller a slot of its own
    // without a lock.
    letGo[letGoNext.fetch_add(1) % LET_GO_SIZE].store(w);
}

bool WasLetGo(unsigned long id) {
    for (const auto& w : letGo) {
        // Unused slots hold 0, so an id of 0 must not count as a match.
        if (id && w.load() == id) return true;
    }
    return false;
}

// Swallows BadWindow only for remembered ids and logs just the first; every other error goes to
// the handler installed before.
int HandleXError(Display* d, XErrorEvent* e) {
    if (e->error_code == BadWindow && WasLetGo(e->resourceid)) {
        if (ignoredErrors.fetch_add(1) == 0) {
            std::fprintf(stderr,
                         "torvis: ignoring an X request (major opcode %d) for window 0x%lx, which was already closed\n",
                         int(e->request_code), e->resourceid);
        }
        return 0;
    }
    XErrorHandler previous = previousHandler.load();
    return previous ? previous(d, e) : 0;
}

}  // namespace

// The serial the next request will carry. Taken just before a request, it can be compared with the
// serial from X11IsMapNotifyOf: a lower one there means the server had not yet processed that
// request when it reported the map.
unsigned long X11NextRequest(SDL_Window* window) {
    Display* d;
    Window w;
    if (!X11Of(window, &d, &w)) return 0;
    return NextRequest(d);
}

bool X11IsMapNotifyOf(const void* sysWmMessage, SDL_Window* window, unsigned long* serial) {
    const auto* msg = static_cast<const SDL_SysWMmsg*>(sysWmMessage);
    if (!msg || msg->subsystem != SDL_SYSWM_X11 || msg->msg.x11.event.type != MapNotify) return false;
    Display* d;
    Window w;
    if (!X11Of(window, &d, &w) || msg->msg.x11.event.xmap.window != w) return false;
    *serial = msg->msg.x11.event.xmap.serial;
    return true;
}

bool X11Viewable(SDL_Window* window) {
    Display* d;
    Window w;
    // Off X11 there is no map state to ask for, so the window counts as viewable.
    if (!X11Of(window, &d, &w)) return true;
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

int X11ConnectionFd(SDL_Window* any) {
    Display* d;
    Window w;
    if (!X11Of(any, &d, &w)) return -1;
    return ConnectionNumber(d);
}

bool X11EventsQueued(SDL_Window* any) {
    Display* d;
    Window w;
    if (!X11Of(any, &d, &w)) return false;
    // Counts only events Xlib has already read from the socket. Those no longer make the
    // descriptor readable, so a poll on it could sleep while they wait.
    return XEventsQueued(d, QueuedAlready) > 0;
}

void X11InstallErrorHandler() {
    XErrorHandler previous = XSetErrorHandler(HandleXError);
    // On a second installation the previous handler is our own; storing it would make HandleXError
    // call itself without end.
    if (previous != HandleXError) previousHandler.store(previous);
}

}  // namespace pm::sdl

// From platform/pm/display/display.h, which cannot meet Xlib's names here.
namespace pm::input {
void DisplayLost(std::string_view reason);
}  // namespace pm::input

namespace pm::sdl {
namespace {

int HandleIOError(Display*) {
    pm::input::DisplayLost("the X server closed the connection");
    return 0;
}

// Instead of Xlib's exit: the connection stays marked as dead, every later
// call on it returns at once, and the program ends in its own way.
void KeepRunning(Display*, void*) {}

}  // namespace

void X11WatchConnection(SDL_Window* any) {
    Display* d;
    Window w;
    if (!X11Of(any, &d, &w)) return;
    // This handler serves the whole process, whereas the exit handler below belongs to this one
    // connection.
    XSetIOErrorHandler(HandleIOError);
    XSetIOErrorExitHandler(d, KeepRunning, nullptr);
}

// Call it while the SDL window still exists, because the X id is looked up through it.
void X11LetGo(SDL_Window* window) {
    Display* d;
    Window w;
    if (X11Of(window, &d, &w)) RememberLetGo(w);
}

int X11ErrorsIgnored() { return ignoredErrors.load(); }

void X11Release(SDL_Window* any) {
    Display* d;
    Window w;
    if (!X11Of(any, &d, &w) || !grabWindow || d != grabDisplay) return;
    // Remembered before it is destroyed, so that a late error naming it is ignored.
    RememberLetGo(grabWindow);
    XDestroyWindow(d, grabWindow);
    XFlush(d);
    grabWindow = 0;
    grabDisplay = nullptr;
}

bool X11GrabPointer(SDL_Window* any) {
    Display* d;
    Window w;
    if (!X11Of(any, &d, &w)) return false;
    // The old id means nothing on the new connection, so it is forgotten rather than destroyed.
    if (grabWindow && grabDisplay != d) grabWindow = 0;  // of an earlier connection
    if (!grabWindow) {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        // Input-only, off screen and override-redirect, so it is neither seen nor managed. It must
        // be mapped, since a grab fails on a window that is not viewable, and it stays so for
        // later grabs until X11Release.
        grabWindow = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                   CWOverrideRedirect | CWEventMask, &a);
        grabDisplay = d;
        XMapWindow(d, grabWindow);
    }
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    // With owner_events True, events over this program's own windows still go to those windows;
    // the rest go to grabWindow. The call waits for the server's answer and yields false if, say,
    // another client holds the pointer.
    int rc = XGrabPointer(d, grabWindow, True, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XFlush(d);
    return rc == GrabSuccess;
}

void X11UngrabPointer(SDL_Window* any) {
    Display* d;
    Window w;
    if (!X11Of(any, &d, &w)) return;
    XUngrabPointer(d, CurrentTime);
    XFlush(d);
}

PointerEvent X11PointerEventOf(const void* sysWmMessage) {
    PointerEvent out;
    const auto* msg = static_cast<const SDL_SysWMmsg*>(sysWmMessage);
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return out;
    const XEvent& e = msg->msg.x11.event;
    Window window = 0;
    switch (e.type) {
    case ButtonPress:
    case ButtonRelease:
        out.kind = e.type == ButtonPress ? PointerEvent::DOWN : PointerEvent::UP;
        out.button = int(e.xbutton.button);
        out.x = e.xbutton.x_root;
        out.y = e.xbutton.y_root;
        window = e.xbutton.window;
        break;
    case MotionNotify:
        out.kind = PointerEvent::MOVE;
        out.x = e.xmotion.x_root;
        out.y = e.xmotion.y_root;
        window = e.xmotion.window;
        break;
    case EnterNotify:
    case LeaveNotify:
        out.kind = PointerEvent::CROSSING;
        out.x = e.xcrossing.x_root;
        out.y = e.xcrossing.y_root;
        window = e.xcrossing.window;
        break;
    default: return out;
    }
    // True when the event was delivered to the grab window itself, as for a press outside the
    // program's windows while a menu is open. Coordinates are relative to the root, so they hold
    // whichever window received the event.
    out.grabbed = grabWindow && window == grabWindow;
    return out;
}

}  // namespace pm::sdl
