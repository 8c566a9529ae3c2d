"""Which reading is which, end to end: torvis on fake hwmon devices under a
real X server shows a tip over a reading after the hover time and takes it
away on a key; the Sources dialog, reached from the popup menu by keyboard,
keeps Temp1 empty; the choice is in the profile after Exit and torvis-read,
run in the same folder, honours it."""

import os
import re
import shutil
import sys
import unittest

import harness
from harness import SessionTestCase, wait_for
from test_torvis import read_profile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hwmon"))
import fakehw  # noqa: E402

TORVIS = harness.build_path("shell", "torvis")
READER = harness.build_path("tools", "torvis-read")
TITLE = "Calvane"
TIP_BACKGROUND = (255, 255, 225)


def tip_pixels(image):
    return image.count((0, 0, harness.SCREEN[0], harness.SCREEN[1]), lambda rgb: rgb == TIP_BACKGROUND)


class SourcesTest(SessionTestCase):
    def setUp(self):
        super().setUp()
        fakehw.require_tools(self)
        self.scratch = fakehw.scratch_dir()
        self.work = os.path.join(self.session.dir, "work")
        os.makedirs(self.work)
        self.devices = [fakehw.fixture("superio.umockdev")]
        self.env = {"TORVIS_HARDWARE": "kernel", "TORVIS_SENSORS_CONFIG": fakehw.fixture("superio.conf"),
                    "TORVIS_BEEP": "off", "TMPDIR": self.scratch}

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def menu_key(self, window, key):
        """Opens the popup menu by a right click away from the boxes and, once
        it is mapped, types key into it."""
        pid = int(re.search(r"= (\d+)", self.session.property(window, "_NET_WM_PID")).group(1))
        before = set(self.session.windows_of(pid))
        x, y, w, h = self.session.geometry(window)
        self.session.click(x + w // 2, y + h - 4, button=3)
        popup = wait_for(lambda: set(self.session.windows_of(pid)) - before, what="the popup menu").pop()
        wait_for(lambda: self.session.map_state(popup) == "IsViewable", what="the popup menu mapped")
        self.session.move_and_wait(harness.SCREEN[0] - 10, 10)
        self.session.key(key)

    def test_tip_then_sources_dialog_keeps_the_choice_for_both_programs(self):
        with open(os.path.join(self.work, "torvis.INI"), "w") as f:
            f.write("[Calvane]\nOptions=00 00 E8 03\n")  # a one-second refresh
        program = self.session.run(fakehw.command(self.devices, [TORVIS]), env=self.env, cwd=self.work,
                                   name="torvis")
        window = wait_for(lambda: [w for w in self.session.windows(TITLE) if self.session.geometry(w)[2] > 50],
                          timeout=20, what="the program's window")[0]
        x, y, w, h = self.session.settled_geometry(window)
        unit = w / 116
        # Temp1, the top row of the Temperatures box ((60, 2) to (113, 34) in
        # dialog units, its rows below the title).
        self.session.move_and_wait(int(x + 80 * unit), int(y + h - 24 * unit))
        self.session.wait_screen(lambda im: tip_pixels(im) > 200, timeout=10, what="the tip")
        self.session.save_png("tip")
        self.session.key("shift")
        self.session.wait_screen(lambda im: tip_pixels(im) == 0, timeout=10, what="the tip to go")

        # The popup menu by the Menu key, then Sources... by its mnemonic.
        self.menu_key(window, "o")
        sources = self.session.wait_window("Sources", timeout=10)
        self.session.settled_geometry(sources)
        # OK, Cancel, then the slots: down to Temp1; then its choices:
        # Automatic, None. Enter is OK.
        self.session.key("Tab", "Tab", *(["Down"] * 9), "Tab", "Down", "Return")
        self.session.wait_no_window("Sources", timeout=10)

        self.menu_key(window, "x")  # E~xit
        program.wait(timeout=15)
        self.assertEqual(read_profile(os.path.join(self.work, "torvis.INI")).get("KernelSources"), b"Temp1 none\n")

        done = fakehw.run(self.devices, [READER, "--raw", "--sources"], env=self.env, scratch=self.scratch,
                          cwd=self.work)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("Temp1\t\t\t\tchosen\n", done.stdout)


if __name__ == "__main__":
    unittest.main()
