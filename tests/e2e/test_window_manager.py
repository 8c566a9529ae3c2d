"""The program among other windows as the desktop's conventions have it: its
dialogs and menus belong to its window (so that, kept on top, it never
covers them), a stored position comes back on a monitor inside its work
area, and a window closed by another client ends the program as Exit does."""

import os
import re
import subprocess
import unittest

import harness
import test_torvis
from harness import wait_for


def window_ids(text):
    return [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", text)]


class TransientTest(test_torvis.TorvisTestCase):
    def test_setup_dialog_and_menu_belong_to_the_window_and_stay_above_it(self):
        self.write_profile(test_torvis.profile_text(flags=test_torvis.DEFAULT_FLAGS | test_torvis.OPT_ALWAYS_ON_TOP))
        self.start(scenario="steady.scn")
        frame_type = self.session.property(self.window, "_NET_WM_WINDOW_TYPE")
        self.assertIn("_NET_WM_WINDOW_TYPE_NORMAL", frame_type)
        if harness.WM == "openbox":
            wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.session.property(self.window, "_NET_WM_STATE"),
                     what="the window manager to keep the window above")

        popup = self.open_menu()
        self.assertIn("_NET_WM_WINDOW_TYPE_POPUP_MENU", self.session.property(popup, "_NET_WM_WINDOW_TYPE"))
        self.assertEqual(window_ids(self.session.property(popup, "WM_TRANSIENT_FOR")), [self.window])
        self.session.key("Escape")
        wait_for(lambda: popup not in self.session.windows_of(self.program.pid), what="the menu to close")

        self.menu_keys("Down", "Return")  # ~Setup...
        dialog = self.session.wait_window("Setup Dialog")
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", self.session.property(dialog, "_NET_WM_WINDOW_TYPE"))
        self.assertEqual(window_ids(self.session.property(dialog, "WM_TRANSIENT_FOR")), [self.window])
        if harness.WM == "openbox":
            # The window manager stacks the dialog above the window it belongs
            # to, although that one is kept on top.
            def stacking():
                return window_ids(self.session.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING"))
            ids = wait_for(lambda: (lambda s: s if dialog in s else None)(stacking()), what="the dialog managed")
            self.assertGreater(ids.index(dialog), ids.index(self.window))
        self.session.key("Escape")
        self.session.wait_no_window("Setup Dialog")
        self.exit_through_menu()


class ClosedByAnotherClientTest(test_torvis.TorvisTestCase):
    def test_window_destroyed_by_another_client_ends_the_program_with_a_save(self):
        self.write_profile(test_torvis.profile_text(pos=(150, 120)))
        self.start(scenario="steady.scn")
        self.session.x("xdotool", "windowclose", str(self.window))
        self.assertEqual(self.program.wait(15), 0)
        values = self.profile()
        self.assertEqual(values["WindowPos"], bytes([150, 0, 120, 0]))
        self.assertNotIn("X error", self.program.stderr())


# Two monitors: 1024 x 768 and 800 x 600 to its right, their tops aligned,
# so that below the right one there is a gap on neither.
LEFT = (0, 0, 1024, 768)
RIGHT = (1024, 0, 800, 600)
HEIGHT = 768


def inside(rect, area):
    x, y, w, h = rect
    ax, ay, aw, ah = area
    return ax <= x and x + w <= ax + aw and ay <= y and y + h <= ay + ah


class TwoMonitorTest(test_torvis.TorvisTestCase):
    screens = [(1024, 768), (800, 600)]

    def start_at(self, x, y, env=None):
        """Starts with the stored lower-left corner (x, y); the frame's
        geometry, top-left origin."""
        self.write_profile(test_torvis.profile_text(pos=(x & 0xFFFF, y & 0xFFFF)))
        env = dict(env or {}, TORVIS_HARDWARE="emulated", TORVIS_BEEP="log:" + self.beeps,
                   TORVIS_SCENARIO=os.path.join(test_torvis.SCENARIOS, "steady.scn"))
        self.program = self.session.run([test_torvis.TORVIS], env=env, cwd=self.work, name="torvis")
        self.window = self.session.wait_window(test_torvis.TITLE, timeout=20)
        self.geometry = self.session.settled_geometry(self.window)
        return self.geometry

    def test_stored_positions_come_back_on_a_monitor(self):
        cases = [
            # (stored lower-left x, y), the monitor it must end on, exact place or None
            ((100, 100), LEFT, (100, HEIGHT - 100)),
            ((1200, 300), RIGHT, (1200, HEIGHT - 300)),
            ((1200, 10), RIGHT, None),   # in the gap below the right monitor
            ((3000, 300), RIGHT, None),  # on a monitor no longer there
        ]
        for stored, monitor, exact in cases:
            with self.subTest(stored=stored):
                x, y, w, h = self.start_at(*stored)
                if exact:
                    self.assertEqual((x, y + h), exact)
                # The title bar strip (the top 12 rows at least) on the monitor.
                self.assertTrue(inside((x, y, w, 12), monitor), "%s not on %s" % ((x, y, w, h), monitor))
                if stored == (1200, 10):
                    self.assertEqual(x, 1200, "moved just enough: only upwards")
                if stored == (3000, 300):
                    self.assertEqual(x + w, RIGHT[0] + RIGHT[2], "moved just enough: to the right edge")
                os.killpg(self.program.pid, 15)
                self.program.wait(15)
                self.session.wait_no_window(test_torvis.TITLE)

    def test_without_the_monitor_libraries_the_screen_is_one_area_said_once(self):
        # Stand-ins of both sonames, first on the search path, that define
        # none of the calls the monitor query loads.
        folder = os.path.join(self.session.dir, "stand-ins")
        os.mkdir(folder)
        source = os.path.join(folder, "empty.c")
        with open(source, "w") as f:
            f.write("int torvis_stand_in;\n")
        for soname in ("libXinerama.so.1", "libXrandr.so.2"):
            subprocess.run(["cc", "-shared", "-fPIC", "-o", os.path.join(folder, soname), source], check=True)
        # In the gap below the right monitor, yet on the screen: without the
        # monitors the whole screen is the area, and the program keeps the
        # position (a window manager may still move it onto a monitor).
        x, y, w, h = self.start_at(1200, 10, {"LD_LIBRARY_PATH": folder})
        if harness.WM == "openbox":
            self.assertTrue(inside((x, y, w, 12), (0, 0, RIGHT[0] + RIGHT[2], HEIGHT)), (x, y, w, h))
        else:
            self.assertEqual((x, y + h), (1200, HEIGHT - 10))
        notes = [line for line in self.program.stderr().splitlines() if "monitors are not known" in line]
        self.assertEqual(notes, ["torvis: the monitors are not known (libXinerama.so.1 lacks the calls that name the "
                                 "monitors; libXrandr.so.2 lacks the calls that name the monitors): windows are "
                                 "placed on the screen's work area"], self.program.stderr())


if __name__ == "__main__":
    unittest.main()
