#pragma once
// How a Wayland request's arguments, passed as C varargs by the generated
// request wrappers, become the argument array libwayland marshals.

#include <wayland-util.h>

#include <cstdarg>

namespace pm {

// The most arguments a request carries (libwayland's own limit).
constexpr int kWaylandMaxArguments = 20;

// Reads one argument per type letter of the signature ('?' and the version
// digits in front are not arguments) from ap into out; the number read, or
// -1 for an unknown type letter or more than capacity arguments.
int ReadWaylandArguments(const char* signature, va_list ap, wl_argument* out, int capacity);

}  // namespace pm
