// The Wayland display's libraries loaded when it opens: a request's varargs
// read into libwayland's argument array by the request's signature, and the
// forwarding calls reaching the loaded libraries.
#include "platform/pm/display/wayland_library.h"

#include <gtest/gtest.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/pm/display/wayland_arguments.h"

namespace {

int Read(const char* signature, wl_argument* out, int capacity, ...) {
    va_list ap;
    va_start(ap, capacity);
    int n = pm::ReadWaylandArguments(signature, ap, out, capacity);
    va_end(ap);
    return n;
}

TEST(WaylandLibrary, RequestArgumentsReadByTheirSignature) {
    wl_argument a[pm::kWaylandMaxArguments] = {};
    auto* object = reinterpret_cast<wl_object*>(&a);  // any address: only passed through
    wl_array array{};

    // wl_registry.bind: an untyped new_id expands to interface name, version, id.
    ASSERT_EQ(Read("usun", a, pm::kWaylandMaxArguments, 42u, "wl_seat", 7u, nullptr), 4);
    EXPECT_EQ(a[0].u, 42u);
    EXPECT_STREQ(a[1].s, "wl_seat");
    EXPECT_EQ(a[2].u, 7u);
    EXPECT_EQ(a[3].o, nullptr);

    // wl_surface.attach: a nullable object and two signed offsets.
    ASSERT_EQ(Read("?oii", a, pm::kWaylandMaxArguments, object, -3, 2147483647), 3);
    EXPECT_EQ(a[0].o, object);
    EXPECT_EQ(a[1].i, -3);
    EXPECT_EQ(a[2].i, 2147483647);

    // A request since version 4, with fixed-point, a descriptor and an array.
    ASSERT_EQ(Read("4fha?s", a, pm::kWaylandMaxArguments, wl_fixed_from_double(-1.5), 9, &array,
                   static_cast<const char*>(nullptr)),
              4);
    EXPECT_DOUBLE_EQ(wl_fixed_to_double(a[0].f), -1.5);
    EXPECT_EQ(a[1].h, 9);
    EXPECT_EQ(a[2].a, &array);
    EXPECT_EQ(a[3].s, nullptr);

    // No arguments at all (wl_surface.commit).
    EXPECT_EQ(Read("", a, pm::kWaylandMaxArguments), 0);
}

TEST(WaylandLibrary, SignaturesItCannotReadAreRefused) {
    wl_argument a[2] = {};
    EXPECT_EQ(Read("uq", a, 2, 1u, 2u), -1);       // unknown type letter
    EXPECT_EQ(Read("uuu", a, 2, 1u, 2u, 3u), -1);  // more than the array holds
    EXPECT_EQ(Read("uu", a, 2, 5u, 6u), 2);
    EXPECT_EQ(a[1].u, 6u);
}

TEST(WaylandLibrary, CallsReachTheLoadedLibraries) {
    std::string error;
    ASSERT_TRUE(pm::LoadWaylandLibraries(&error)) << error;

    // No compositor answers at a socket path that does not exist.
    errno = 0;
    EXPECT_EQ(wl_display_connect("/nonexistent-torvis-dir/wayland-socket"), nullptr);
    EXPECT_NE(errno, 0);

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    ASSERT_NE(context, nullptr);
    const char* keymapText = R"(xkb_keymap {
        xkb_keycodes { minimum = 8; maximum = 255; <AC01> = 38; };
        xkb_types { type "ONE_LEVEL" { modifiers = none; map[none] = Level1; }; };
        xkb_compatibility { };
        xkb_symbols { key <AC01> { [ a ] }; };
    };)";
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(context, keymapText, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ASSERT_NE(keymap, nullptr);
    const xkb_keysym_t* syms = nullptr;
    ASSERT_EQ(xkb_keymap_key_get_syms_by_level(keymap, 38, 0, 0, &syms), 1);
    EXPECT_EQ(syms[0], static_cast<xkb_keysym_t>(XKB_KEY_a));
    EXPECT_EQ(xkb_keymap_key_get_syms_by_level(keymap, 39, 0, 0, &syms), 0);
    EXPECT_EQ(xkb_keymap_key_repeats(keymap, 38), 1);
    xkb_state* state = xkb_state_new(keymap);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(xkb_state_key_get_layout(state, 38), 0u);
    xkb_state_update_mask(state, 0, 0, 0, 0, 0, 0);
    EXPECT_LE(xkb_state_mod_name_is_active(state, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE), 0);
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

}  // namespace
