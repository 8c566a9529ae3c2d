// Chooses the display at start-up: TORVIS_DISPLAY "headless", or "sdl" (the
// default).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pm/display/headless_display.h"
#include "platform/pm/display/sdl_display.h"

namespace pm::core {

std::unique_ptr<Display> MakeDisplay() {
  const char* env = std::getenv("TORVIS_DISPLAY");
  std::string choice = env && *env ? env : "sdl";
  if (choice == "headless") return std::make_unique<HeadlessDisplay>();
  if (choice != "sdl") {
    std::fprintf(stderr, "TORVIS_DISPLAY=%s is not a display (use sdl or headless)\n", choice.c_str());
    return nullptr;
  }
  std::string error;
  auto d = CreateSdlDisplay(&error);
  if (!d) std::fprintf(stderr, "Cannot open the screen: %s\n", error.c_str());
  return d;
}

}  // namespace pm::core
