#pragma once
// The boundary between the window system and the SDL display's module,
// which is loaded with dlopen only when the SDL display is chosen, so that a
// program on X11 maps none of SDL's fifty-odd libraries. The module reaches
// the window system's input functions through this table alone.

#include <string>

#include "platform/pm/display/display.h"

namespace pm {

struct SdlModuleHost {
    int version;  // SDL_MODULE_VERSION
    void (*pointerMove)(int x, int y);
    void (*pointerButton)(int button, bool down, int x, int y, int clicks);
    void (*key)(USHORT vk, USHORT ch, USHORT kc);
    void (*surfaceActivated)(SurfaceId id, bool active);
    void (*surfaceMoved)(SurfaceId id, int x, int y);
    void (*surfaceMinimized)(SurfaceId id, bool minimized);
    void (*surfaceCloseRequested)(SurfaceId id);
    void (*displayLost)(std::string_view reason);
};

inline constexpr int SDL_MODULE_VERSION = 2;

// The module's one entry point: opens the SDL display, nullptr with the
// reason in *error. The caller owns the display; the module stays loaded.
using SdlModuleOpen = Display* (*)(const SdlModuleHost* host, std::string* error);
inline constexpr const char* SDL_MODULE_ENTRY = "TorvisSdlDisplayOpen";
inline constexpr const char* SDL_MODULE_FILE = "torvis-sdl-display.so";

}  // namespace pm
