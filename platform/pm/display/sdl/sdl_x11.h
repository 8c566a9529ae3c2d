#pragma once
// The few Xlib calls the SDL display needs beyond SDL: finding the window
// manager and iconifying or mapping a window in the ways SDL does not offer.
// Kept apart so that Xlib's macros never meet the window system's names.
// Every function does nothing (or answers false) off X11.

#include <SDL2/SDL_video.h>

namespace pm::sdl {

// A window manager that follows the desktop conventions runs on the screen
// of window.
bool X11WindowManagerRunning(SDL_Window* window);
// Asks the window manager to iconify a mapped window.
void X11Iconify(SDL_Window* window);
// Maps a window that was never shown straight into the iconified state.
void X11MapIconic(SDL_Window* window);
// Maps (de-iconifies) and raises a window; the next map starts normal.
// Unlike SDL_ShowWindow it does not block until the window manager has
// mapped the window (which can hang while one is starting). False off X11.
bool X11MapRaised(SDL_Window* window);
// Restacks a window above its siblings and nothing more: SDL_RaiseWindow
// also asks the window manager to activate it, which would take the focus
// from whatever the user works in. False off X11.
bool X11Raise(SDL_Window* window);
// Unmaps a window (out of the window list too), without waiting. False off X11.
bool X11Withdraw(SDL_Window* window);

// The pointer grab of an open menu. SDL's own capture follows the keyboard
// focus and SDL drops any grab when the pointer enters one of its windows,
// so the menu grab goes to a 1 x 1 input-only window of our own, with
// events over our SDL windows reported to them as usual and everything
// else to that window, where SDL hands it over as a window-manager event.
// Calling it again renews a grab SDL dropped; it does nothing while held.
bool X11GrabPointer(SDL_Window* any);
void X11UngrabPointer(SDL_Window* any);

// The pointer part of a raw X event, handed over as a window-manager event.
// X gives the pointer's screen position with every pointer event; SDL gives
// only window coordinates, which are stale for a window just moved (a frame
// dragged by the pointer), so the screen position is taken from here.
struct PointerEvent {
    enum Kind { NONE, MOVE, DOWN, UP, CROSSING } kind = NONE;
    int button = 0;        // X numbering: 1 left, 2 middle, 3 right
    int x = 0, y = 0;      // screen, top-left origin
    bool grabbed = false;  // came through the menu grab, outside our windows
};
PointerEvent X11PointerEventOf(const void* sysWmMessage);

// The user-interface thread's wait on the X connection. SDL's own wait
// wakes itself by sending an event to the newest of its windows from the
// waking thread, over a connection of its own; when that window is
// destroyed on the user-interface thread meanwhile, the event reaches a
// window that no longer exists and Xlib ends the process. The display
// therefore waits on the connection itself and is woken without X.
// The connection's file descriptor, -1 off X11.
int X11ConnectionFd(SDL_Window* any);
// Events Xlib has already read and queued, which a wait on the file
// descriptor would not see.
bool X11EventsQueued(SDL_Window* any);

// The serial number the next request on the connection of window gets (0
// off X11). X events carry the serial of the last request the server had
// processed when it made them, which tells a map that came before a later
// request of ours from one that came after it.
unsigned long X11NextRequest(SDL_Window* window);
// Whether a raw X event is the MapNotify of window; then its serial.
bool X11IsMapNotifyOf(const void* sysWmMessage, SDL_Window* window, unsigned long* serial);
// Whether window is mapped and viewable on the server right now (a round
// trip); true off X11.
bool X11Viewable(SDL_Window* window);

// An X error handler that logs once and ignores BadWindow errors for
// windows already let go of (a late request of SDL or of the window manager
// conversation for a window destroyed since), and passes every other error
// to the handler before it. Installed again by every call, since SDL puts
// back its own when its video subsystem closes.
void X11InstallErrorHandler();
// A lost connection (the X server ended) is told to the window system as
// pm::input::DisplayLost, and Xlib does not end the process.
void X11WatchConnection(SDL_Window* any);
// Marks a window as let go of, just before it is destroyed.
void X11LetGo(SDL_Window* window);
// Errors ignored so far by that handler.
int X11ErrorsIgnored();
// Destroys what the functions above created on the connection of any (the
// window of the menu grab); called before the video subsystem closes.
void X11Release(SDL_Window* any);

}  // namespace pm::sdl
