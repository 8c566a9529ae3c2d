// The module's entry point and the window system's input functions as the
// SDL display sees them: forwarded through the host's table.
#include "platform/pm/display/sdl_module.h"

#include "platform/pm/display/sdl/sdl_display.h"

namespace pm {

namespace {
// Set by TorvisSdlDisplayOpen. The forwarding functions below use it unchecked, so none may run
// before that. Only the pointer is kept, so the host's table must outlive every call made through
// it.
const SdlModuleHost* host = nullptr;
}  // namespace

namespace input {

void PointerMove(int x, int y) { host->pointerMove(x, y); }
void PointerButton(int button, bool down, int x, int y, int clicks) { host->pointerButton(button, down, x, y, clicks); }
void Key(USHORT vk, USHORT ch, USHORT kc) { host->key(vk, ch, kc); }
void SurfaceActivated(SurfaceId id, bool active) { host->surfaceActivated(id, active); }
void SurfaceMoved(SurfaceId id, int x, int y) { host->surfaceMoved(id, x, y); }
void SurfaceMinimized(SurfaceId id, bool minimized) { host->surfaceMinimized(id, minimized); }
void SurfaceCloseRequested(SurfaceId id) { host->surfaceCloseRequested(id); }
void DisplayLost(std::string_view reason) { host->displayLost(reason); }

}  // namespace input

}  // namespace pm

extern "C" __attribute__((visibility("default"))) pm::Display* TorvisSdlDisplayOpen(const pm::SdlModuleHost* h,
                                                                                    std::string* error) {
    // The version is compared before the table is stored, so no function pointer is used from a
    // table of another layout.
    if (!h || h->version != pm::SDL_MODULE_VERSION) {
        if (error) *error = "the SDL display module does not match the program";
        return nullptr;
    }
    // Stored before Open, so that input functions called while the display opens already find the
    // table. The caller owns the display returned.
    pm::host = h;
    return pm::SdlDisplay::Open(error).release();
}
