"""The torvis program's ends, run as a whole process: the box when no chip
answers and exit code 0 with no profile written, exit code 254 when the message
queue cannot be created or the display does not open (also for want of
its libraries), and exit code 2 for an
unusable hardware setting or a scenario that is no regular file."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402

TORVIS = harness.build_path("shell", "torvis")


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


class ExitCodes(harness.SessionTestCase):
    def start(self, env, argv=()):
        base = {"TORVIS_BEEP": "off"}
        base.update(env)
        return self.session.run([TORVIS] + list(argv), env=base, name="torvis")

    def shown_boxes(self, pid):
        """Visible windows of the process that are titled "Calvane" and have a size."""
        boxes = []
        for window in self.session.windows("Calvane", pid=pid):
            x, y, w, h = self.session.geometry(window)
            if w > 1 and h > 1:
                boxes.append(window)
        return boxes

    def test_no_chip_shows_one_box_then_exits_0_without_a_profile(self):
        scenario = write(os.path.join(self.session.dir, "none.scenario"), "board none\n")
        program = self.start({"TORVIS_HARDWARE": "emulated", "TORVIS_SCENARIO": scenario})
        boxes = harness.wait_for(lambda: self.shown_boxes(program.pid), timeout=20,
                                 what="the no-chip box")
        self.assertEqual(len(boxes), 1)
        self.session.save_png("no-chip-box")
        time.sleep(0.3)
        self.assertEqual(len(self.shown_boxes(program.pid)), 1, "still exactly one box")
        self.session.activate(boxes[0])
        self.session.key("Return")
        self.assertEqual(program.wait(20), 0, program.stderr())
        self.assertFalse(os.path.exists(os.path.join(self.session.dir, "torvis.INI")))

    def test_no_message_queue_exits_254_silently(self):
        program = self.start({"TORVIS_HARDWARE": "emulated", "TORVIS_TEST_FAIL_QUEUE": "1"})
        self.assertEqual(program.wait(20), 254, program.stderr())
        self.assertEqual(program.stdout(), "")
        self.assertEqual(program.stderr(), "")
        self.assertFalse(os.path.exists(os.path.join(self.session.dir, "torvis.INI")))

    def test_unknown_hardware_setting_exits_2_with_the_reason(self):
        program = self.start({"TORVIS_HARDWARE": "imaginary"})
        self.assertEqual(program.wait(20), 2)
        self.assertIn("imaginary", program.stderr())

    def test_bad_scenario_exits_2_naming_file_and_line(self):
        scenario = write(os.path.join(self.session.dir, "bad.scenario"),
                         "board winbond\nfrobnicate 12\n")
        program = self.start({"TORVIS_HARDWARE": "emulated", "TORVIS_SCENARIO": scenario})
        self.assertEqual(program.wait(20), 2)
        self.assertEqual(program.stderr().splitlines()[0].split(": ")[0], scenario + ":2")

    def test_a_scenario_that_is_no_regular_file_exits_2_at_once(self):
        fifo = os.path.join(self.session.dir, "board.scn")
        os.mkfifo(fifo)  # without a writer: an open that waits for one would hang the start
        for path, kind in ((fifo, "a FIFO"), ("/dev/zero", "a character device")):
            with self.subTest(path=path):
                program = self.start({"TORVIS_HARDWARE": "emulated", "TORVIS_SCENARIO": path})
                self.assertEqual(program.wait(20), 2)
                self.assertEqual(program.stderr(),
                                 "%s:0: cannot read the scenario (it is %s, not a regular file)\n" % (path, kind))

    def test_a_display_that_does_not_open_exits_254_with_the_reason(self):
        program = self.start({"TORVIS_HARDWARE": "emulated", "TORVIS_DISPLAY": "x11", "DISPLAY": ":9876"})
        self.assertEqual(program.wait(20), 254, program.stderr())
        self.assertEqual(program.stderr(), 'Cannot open the screen: the X display ":9876" does not open\n')
        self.assertFalse(os.path.exists(os.path.join(self.session.dir, "torvis.INI")))

    def test_a_wayland_library_without_its_calls_keeps_the_display_shut_naming_it(self):
        # A stand-in library of the soname, first on the search path, that
        # defines none of the calls the Wayland display loads.
        source = write(os.path.join(self.session.dir, "empty.c"), "int torvis_stand_in;\n")
        for soname in ("libwayland-client.so.0", "libxkbcommon.so.0"):
            with self.subTest(soname=soname):
                folder = os.path.join(self.session.dir, soname)
                os.mkdir(folder)
                subprocess.run(["cc", "-shared", "-fPIC", "-o", os.path.join(folder, soname), source], check=True)
                program = self.start({"TORVIS_HARDWARE": "emulated", "TORVIS_DISPLAY": "wayland",
                                      "WAYLAND_DISPLAY": "torvis-none", "LD_LIBRARY_PATH": folder})
                self.assertEqual(program.wait(20), 254, program.stderr())
                self.assertEqual(program.stderr().splitlines()[-1],
                                 "Cannot open the screen: cannot load the Wayland libraries: %s lacks calls the "
                                 "Wayland display needs%s" % (soname, " (version 1.20 or later)"
                                                              if soname.startswith("libwayland") else ""))
                self.assertFalse(os.path.exists(os.path.join(self.session.dir, "torvis.INI")))


if __name__ == "__main__":
    unittest.main()
