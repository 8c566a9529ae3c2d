// Chooses the display at start-up: TORVIS_DISPLAY "x11" (the default where
// DISPLAY is set), "wayland" (the default where WAYLAND_DISPLAY is set and
// DISPLAY is not), "sdl" or "headless". The SDL display lives in a module of its own,
// loaded here only when chosen.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pm/display/headless_display.h"
#include "platform/pm/display/sdl_module.h"

namespace pm {

namespace {

// Where the module may be: beside an installed program, then where this
// build put it.
std::vector<std::string> ModuleCandidates() {
    std::vector<std::string> out;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string path(exe, size_t(n));
        std::string dir = path.substr(0, path.rfind('/'));
        out.push_back(dir + "/../lib/torvis/" + SDL_MODULE_FILE);
    }
#ifdef TORVIS_SDL_MODULE_PATH
    out.push_back(TORVIS_SDL_MODULE_PATH);
#endif
    return out;
}

const SdlModuleHost HOST = {
    SDL_MODULE_VERSION,      input::PointerMove,  input::PointerButton,    input::Key,
    input::SurfaceActivated, input::SurfaceMoved, input::SurfaceMinimized, input::SurfaceCloseRequested,
    input::DisplayLost,
};

}  // namespace

std::unique_ptr<Display> CreateSdlDisplay(std::string* error) {
    std::string why = "the SDL display module is not installed";
    for (const std::string& file : ModuleCandidates()) {
        if (access(file.c_str(), R_OK) != 0) continue;
        // Never closed: the display and SDL's threads use it until the end.
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* e = dlerror();
            why = e ? e : "the SDL display module does not load";
            continue;
        }
        auto open = reinterpret_cast<SdlModuleOpen>(dlsym(module, SDL_MODULE_ENTRY));
        if (!open) {
            why = file + " is not the SDL display module";
            continue;
        }
        std::unique_ptr<Display> d(open(&HOST, error));
        return d;
    }
    if (error) *error = why;
    return nullptr;
}

namespace core {

std::unique_ptr<Display> MakeDisplay() {
    const char* env = std::getenv("TORVIS_DISPLAY");
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    std::string choice = env && *env ? env : (x && *x ? "x11" : wl && *wl ? "wayland" : "sdl");
    if (choice == "headless") return std::make_unique<HeadlessDisplay>();
    std::string error;
    std::unique_ptr<Display> d;
    if (choice == "x11") {
        d = CreateX11Display(&error);
    } else if (choice == "wayland") {
        d = CreateWaylandDisplay(&error);
    } else if (choice == "sdl") {
        d = CreateSdlDisplay(&error);
    } else {
        std::fprintf(stderr, "TORVIS_DISPLAY=%s is not a display (use x11, wayland, sdl or headless)\n",
                     choice.c_str());
        return nullptr;
    }
    if (!d) std::fprintf(stderr, "Cannot open the screen: %s\n", error.c_str());
    return d;
}

}  // namespace core

}  // namespace pm
