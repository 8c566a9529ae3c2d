/*
 * Lets the program link and start without either library, because the calls that protocol wrappers
 * and display code make bind to the definitions at the bottom. LoadWaylandLibraries must succeed
 * before any of them is used: it fills two global tables of function pointers, and the forwarders
 * call through these without checking for null. Most calls pass straight through. Requests take a
 * longer path, since C varargs cannot be handed on to another variadic function: the proxy's class
 * name leads to its interface table, the opcode to a signature, and the signature to an argument
 * array for the library's non-variadic entry.
 */
#include "platform/pm/display/wayland_library.h"

// The libwayland-client and libxkbcommon calls the Wayland display makes,
// defined here as forwarding functions through tables that dlsym fills when
// the display opens. The interface tables of the core protocol are built into
// the program (generated from wayland.xml), like those of the other protocols.

#include <dlfcn.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/pm/display/wayland_arguments.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// The names carry the ABI number because that is the file a runtime installation provides; the
// bare .so name usually comes with development packages only.
constexpr const char* kWaylandLibrary = "libwayland-client.so.0";
constexpr const char* kXkbLibrary = "libxkbcommon.so.0";

// Each member's type must match the library's prototype exactly, since Resolve casts the symbol's
// address and the compiler cannot check it. A new call needs a member here, a Resolve in
// LoadWayland and, if outside code uses it, a forwarder.
struct Wayland {
    wl_display* (*connect)(const char*) = nullptr;
    void (*disconnect)(wl_display*) = nullptr;
    int (*getFd)(wl_display*) = nullptr;
    int (*dispatchPending)(wl_display*) = nullptr;
    int (*flush)(wl_display*) = nullptr;
    int (*roundtrip)(wl_display*) = nullptr;
    int (*getError)(wl_display*) = nullptr;
    uint32_t (*getProtocolError)(wl_display*, const wl_interface**, uint32_t*) = nullptr;
    int (*prepareRead)(wl_display*) = nullptr;
    void (*cancelRead)(wl_display*) = nullptr;
    int (*readEvents)(wl_display*) = nullptr;
    // Takes the arguments as an array, so it can stand behind the variadic wl_proxy_marshal_flags
    // below.
    wl_proxy* (*marshalArrayFlags)(wl_proxy*, uint32_t, const wl_interface*, uint32_t, uint32_t,
                                   wl_argument*) = nullptr;
    int (*addListener)(wl_proxy*, void (**)(void), void*) = nullptr;
    void (*destroy)(wl_proxy*) = nullptr;
    void (*setUserData)(wl_proxy*, void*) = nullptr;
    void* (*getUserData)(wl_proxy*) = nullptr;
    uint32_t (*getVersion)(wl_proxy*) = nullptr;
    // Has no forwarder: it serves the interface lookup and the error message in this file.
    const char* (*getClass)(wl_proxy*) = nullptr;
};

// Kept apart from the Wayland table because its symbols come from the other library; the same rule
// about exact types holds.
struct Xkb {
    xkb_context* (*contextNew)(xkb_context_flags) = nullptr;
    void (*contextUnref)(xkb_context*) = nullptr;
    xkb_keymap* (*keymapNewFromString)(xkb_context*, const char*, xkb_keymap_format,
                                       xkb_keymap_compile_flags) = nullptr;
    void (*keymapUnref)(xkb_keymap*) = nullptr;
    int (*keymapKeyGetSymsByLevel)(xkb_keymap*, xkb_keycode_t, xkb_layout_index_t, xkb_level_index_t,
                                   const xkb_keysym_t**) = nullptr;
    int (*keymapKeyRepeats)(xkb_keymap*, xkb_keycode_t) = nullptr;
    xkb_state* (*stateNew)(xkb_keymap*) = nullptr;
    void (*stateUnref)(xkb_state*) = nullptr;
    xkb_state_component (*stateUpdateMask)(xkb_state*, xkb_mod_mask_t, xkb_mod_mask_t, xkb_mod_mask_t,
                                           xkb_layout_index_t, xkb_layout_index_t, xkb_layout_index_t) = nullptr;
    xkb_layout_index_t (*stateKeyGetLayout)(xkb_state*, xkb_keycode_t) = nullptr;
    int (*stateModNameIsActive)(xkb_state*, const char*, xkb_state_component) = nullptr;
};

// Written while LoadWaylandLibraries runs for the first time and only read afterwards, so the
// forwarders take no lock.
Wayland wl;
Xkb xkb;

// Every interface whose objects the program makes requests on: a request's
// signature, which says how to read its arguments, is found by the name of
// the proxy's interface.
const wl_interface* const kInterfaces[] = {
    &wl_display_interface,
    &wl_registry_interface,
    &wl_callback_interface,
    &wl_compositor_interface,
    &wl_shm_pool_interface,
    &wl_shm_interface,
    &wl_buffer_interface,
    &wl_data_offer_interface,
    &wl_data_source_interface,
    &wl_data_device_interface,
    &wl_data_device_manager_interface,
    &wl_shell_interface,
    &wl_shell_surface_interface,
    &wl_surface_interface,
    &wl_seat_interface,
    &wl_pointer_interface,
    &wl_keyboard_interface,
    &wl_touch_interface,
    &wl_output_interface,
    &wl_region_interface,
    &wl_subcompositor_interface,
    &wl_subsurface_interface,
    &xdg_wm_base_interface,
    &xdg_positioner_interface,
    &xdg_surface_interface,
    &xdg_toplevel_interface,
    &xdg_popup_interface,
    &zxdg_decoration_manager_v1_interface,
    &zxdg_toplevel_decoration_v1_interface,
    &wp_fractional_scale_manager_v1_interface,
    &wp_fractional_scale_v1_interface,
    &wp_viewporter_interface,
    &wp_viewport_interface,
};

// Compares the text of the names, not addresses, because the library reports a proxy's class only
// as a string. The search is linear and runs for each request. Null means the interface is not in
// kInterfaces, which the caller treats as fatal, so a newly used protocol must be added to that
// list.
const wl_interface* InterfaceOf(wl_proxy* proxy) {
    const char* name = wl.getClass(proxy);
    for (const wl_interface* iface : kInterfaces) {
        if (std::strcmp(iface->name, name) == 0) return iface;
    }
    return nullptr;
}

// F is deduced from the table member, which gives the untyped symbol its signature. A missing
// symbol stores null and returns false.
template <typename F>
bool Resolve(void* library, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

// Opens a library by soname; nullptr, with the reason, when it is missing.
void* Open(const char* soname, std::string* error) {
    // RTLD_NOW makes an unresolvable dependency fail here, where it can be reported, and not at
    // some later call. RTLD_LOCAL keeps the library's symbols out of the global scope, where they
    // would share names with the forwarders below. The handle stays open because the tables point
    // into the library.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror clears its message when read, so the one result is kept for both the test and
        // the copy.
        const char* e = dlerror();
        *error = e ? e : std::string("cannot load ") + soname;
    }
    return library;
}

bool LoadWayland(std::string* error) {
    void* l = Open(kWaylandLibrary, error);
    if (!l) return false;
    // The chain stops at the first missing symbol and leaves the later members null, so a partly
    // filled table must not be used. The false result tells the caller so.
    bool all =
        Resolve(l, "wl_display_connect", &wl.connect) && Resolve(l, "wl_display_disconnect", &wl.disconnect) &&
        Resolve(l, "wl_display_get_fd", &wl.getFd) && Resolve(l, "wl_display_dispatch_pending", &wl.dispatchPending) &&
        Resolve(l, "wl_display_flush", &wl.flush) && Resolve(l, "wl_display_roundtrip", &wl.roundtrip) &&
        Resolve(l, "wl_display_get_error", &wl.getError) &&
        Resolve(l, "wl_display_get_protocol_error", &wl.getProtocolError) &&
        Resolve(l, "wl_display_prepare_read", &wl.prepareRead) &&
        Resolve(l, "wl_display_cancel_read", &wl.cancelRead) && Resolve(l, "wl_display_read_events", &wl.readEvents) &&
        Resolve(l, "wl_proxy_marshal_array_flags", &wl.marshalArrayFlags) &&
        Resolve(l, "wl_proxy_add_listener", &wl.addListener) && Resolve(l, "wl_proxy_destroy", &wl.destroy) &&
        Resolve(l, "wl_proxy_set_user_data", &wl.setUserData) &&
        Resolve(l, "wl_proxy_get_user_data", &wl.getUserData) && Resolve(l, "wl_proxy_get_version", &wl.getVersion) &&
        Resolve(l, "wl_proxy_get_class", &wl.getClass);
    if (!all) *error = std::string(kWaylandLibrary) + " lacks calls the Wayland display needs (version 1.20 or later)";
    return all;
}

bool LoadXkb(std::string* error) {
    void* l = Open(kXkbLibrary, error);
    if (!l) return false;
    // Same rule as in LoadWayland: one missing symbol fails the whole load, and the members after
    // it stay null.
    bool all = Resolve(l, "xkb_context_new", &xkb.contextNew) && Resolve(l, "xkb_context_unref", &xkb.contextUnref) &&
               Resolve(l, "xkb_keymap_new_from_string", &xkb.keymapNewFromString) &&
               Resolve(l, "xkb_keymap_unref", &xkb.keymapUnref) &&
               Resolve(l, "xkb_keymap_key_get_syms_by_level", &xkb.keymapKeyGetSymsByLevel) &&
               Resolve(l, "xkb_keymap_key_repeats", &xkb.keymapKeyRepeats) &&
               Resolve(l, "xkb_state_new", &xkb.stateNew) && Resolve(l, "xkb_state_unref", &xkb.stateUnref) &&
               Resolve(l, "xkb_state_update_mask", &xkb.stateUpdateMask) &&
               Resolve(l, "xkb_state_key_get_layout", &xkb.stateKeyGetLayout) &&
               Resolve(l, "xkb_state_mod_name_is_active", &xkb.stateModNameIsActive);
    if (!all) *error = std::string(kXkbLibrary) + " lacks calls the Wayland display needs";
    return all;
}

}  // namespace

namespace pm {

// Walks the signature and the varargs in step. For "2?ou" it skips '2' and '?', reads a pointer
// into out[0] and an unsigned number into out[1], and returns 2; an empty signature gives 0. After
// -1, out may be partly filled and must be discarded. In either case the caller may only call
// va_end on ap.
int ReadWaylandArguments(const char* signature, va_list ap, wl_argument* out, int capacity) {
    int count = 0;
    for (const char* s = signature; *s; ++s) {
        // '?' marks the next argument as nullable. A null pointer is still passed and read like
        // any other, so the mark changes nothing here.
        if (*s == '?' || (*s >= '0' && *s <= '9')) continue;
        // Tested before the slot is taken, so exactly capacity arguments fit: with 20, the
        // twentieth is stored and a twenty-first gives -1.
        if (count == capacity) return -1;
        wl_argument& a = out[count++];
        switch (*s) {
        case 'i': a.i = va_arg(ap, int32_t); break;
        case 'u': a.u = va_arg(ap, uint32_t); break;
        // wl_fixed_t is an integer with 8 fraction bits (1.5 is 384), so it travels as an int and
        // not as a double.
        case 'f': a.f = va_arg(ap, wl_fixed_t); break;
        case 's': a.s = va_arg(ap, const char*); break;
        case 'o': a.o = va_arg(ap, wl_object*); break;
        // The wrapper passes a null placeholder, which must still be consumed. In "niiiiu",
        // skipping it would shift the five numbers after it.
        case 'n': a.o = va_arg(ap, wl_object*); break;  // the new object: made by libwayland
        case 'a': a.a = va_arg(ap, wl_array*); break;
        case 'h': a.h = va_arg(ap, int32_t); break;
        default: return -1;
        }
    }
    return count;
}

// The static initialiser runs once, even with several threads calling, and its outcome is final:
// after a failure, later calls report the same reason without trying again. libxkbcommon is not
// tried when libwayland-client fails, so the reason is that of the first failure. A null error is
// allowed.
bool LoadWaylandLibraries(std::string* error) {
    static std::string why;
    static const bool ok = LoadWayland(&why) && LoadXkb(&why);
    if (!ok && error) *error = "cannot load the Wayland libraries: " + why;
    return ok;
}

}  // namespace pm

extern "C" {

// The request wrappers pass a request's arguments as C varargs; they are read
// by the request's signature into the argument array libwayland takes, the
// way libwayland's own variadic call does.
wl_proxy* wl_proxy_marshal_flags(wl_proxy* proxy, uint32_t opcode, const wl_interface* interface, uint32_t version,
                                 uint32_t flags, ...) {
    const wl_interface* own = InterfaceOf(proxy);
    // The opcode indexes the methods table below, so it must be less than method_count; with 3
    // methods, 0 to 2 pass.
    if (!own || opcode >= static_cast<uint32_t>(own->method_count)) {
        std::fprintf(stderr, "torvis: request %u on an unknown Wayland interface %s\n", opcode, wl.getClass(proxy));
        std::abort();
    }
    wl_argument args[pm::kWaylandMaxArguments] = {};
    va_list ap;
    va_start(ap, flags);
    int count = pm::ReadWaylandArguments(own->methods[opcode].signature, ap, args, pm::kWaylandMaxArguments);
    va_end(ap);
    // The arguments from the failing one onward were not read, so sending the request would give
    // the compositor wrong values.
    if (count < 0) {
        std::fprintf(stderr, "torvis: cannot read the arguments of Wayland request %s.%s (signature %s)\n", own->name,
                     own->methods[opcode].name, own->methods[opcode].signature);
        std::abort();
    }
    // Here interface describes the object the request creates, null if none, while own described
    // the proxy the request is made on. The flags can tell the library to destroy the proxy as
    // part of the call, so own and args are prepared beforehand and proxy is not touched
    // afterwards.
    return wl.marshalArrayFlags(proxy, opcode, interface, version, flags, args);
}

// Names, parameters and C linkage must stay those of the library headers, or callers no longer
// bind to these definitions.
wl_display* wl_display_connect(const char* name) { return wl.connect(name); }
void wl_display_disconnect(wl_display* d) { wl.disconnect(d); }
int wl_display_get_fd(wl_display* d) { return wl.getFd(d); }
int wl_display_dispatch_pending(wl_display* d) { return wl.dispatchPending(d); }
int wl_display_flush(wl_display* d) { return wl.flush(d); }
int wl_display_roundtrip(wl_display* d) { return wl.roundtrip(d); }
int wl_display_get_error(wl_display* d) { return wl.getError(d); }
uint32_t wl_display_get_protocol_error(wl_display* d, const wl_interface** interface, uint32_t* id) {
    return wl.getProtocolError(d, interface, id);
}
int wl_display_prepare_read(wl_display* d) { return wl.prepareRead(d); }
void wl_display_cancel_read(wl_display* d) { wl.cancelRead(d); }
int wl_display_read_events(wl_display* d) { return wl.readEvents(d); }
// The library keeps the pointer to the listener's function table and does not copy it, so the
// table must outlive the proxy.
int wl_proxy_add_listener(wl_proxy* p, void (**implementation)(void), void* data) {
    return wl.addListener(p, implementation, data);
}
void wl_proxy_destroy(wl_proxy* p) { wl.destroy(p); }
void wl_proxy_set_user_data(wl_proxy* p, void* data) { wl.setUserData(p, data); }
void* wl_proxy_get_user_data(wl_proxy* p) { return wl.getUserData(p); }
uint32_t wl_proxy_get_version(wl_proxy* p) { return wl.getVersion(p); }

xkb_context* xkb_context_new(xkb_context_flags flags) { return xkb.contextNew(flags); }
void xkb_context_unref(xkb_context* c) { xkb.contextUnref(c); }
xkb_keymap* xkb_keymap_new_from_string(xkb_context* c, const char* s, xkb_keymap_format format,
                                       xkb_keymap_compile_flags flags) {
    return xkb.keymapNewFromString(c, s, format, flags);
}
void xkb_keymap_unref(xkb_keymap* k) { xkb.keymapUnref(k); }
// The symbols returned through syms belong to the keymap and must not be used after it is
// released.
int xkb_keymap_key_get_syms_by_level(xkb_keymap* k, xkb_keycode_t key, xkb_layout_index_t layout,
                                     xkb_level_index_t level, const xkb_keysym_t** syms) {
    return xkb.keymapKeyGetSymsByLevel(k, key, layout, level, syms);
}
int xkb_keymap_key_repeats(xkb_keymap* k, xkb_keycode_t key) { return xkb.keymapKeyRepeats(k, key); }
xkb_state* xkb_state_new(xkb_keymap* k) { return xkb.stateNew(k); }
void xkb_state_unref(xkb_state* s) { xkb.stateUnref(s); }
// Masks and layout indexes are all plain 32-bit integers, so a swapped pair would compile
// unnoticed; keep the order the same here, in the table and in the call.
xkb_state_component xkb_state_update_mask(xkb_state* s, xkb_mod_mask_t depressed, xkb_mod_mask_t latched,
                                          xkb_mod_mask_t locked, xkb_layout_index_t depressedLayout,
                                          xkb_layout_index_t latchedLayout, xkb_layout_index_t lockedLayout) {
    return xkb.stateUpdateMask(s, depressed, latched, locked, depressedLayout, latchedLayout, lockedLayout);
}
xkb_layout_index_t xkb_state_key_get_layout(xkb_state* s, xkb_keycode_t key) { return xkb.stateKeyGetLayout(s, key); }
int xkb_state_mod_name_is_active(xkb_state* s, const char* name, xkb_state_component type) {
    return xkb.stateModNameIsActive(s, name, type);
}

}  // extern "C"
