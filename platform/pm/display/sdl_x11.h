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
void X11MapRaised(SDL_Window* window);

}  // namespace pm::sdl
