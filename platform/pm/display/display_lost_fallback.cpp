// Until the window system saves and ends by itself when the screen goes
// away: say why and end with status 3.
#include <cstdio>
#include <cstdlib>

#include "platform/pm/display/display.h"

namespace pm::input {

void DisplayLost(std::string_view reason) {
  std::fprintf(stderr, "torvis: %.*s\n", int(reason.size()), reason.data());
  std::fflush(stderr);
  std::_Exit(3);
}

}  // namespace pm::input
