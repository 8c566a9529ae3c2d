"""The program on the kernel's sensors, end to end: torvis under umockdev with
fake hwmon devices (TORVIS_HARDWARE=kernel) on the real display under Xvfb
shows its window, takes the readings, and alarms on a hot one as it does on
the chips it reads directly."""

import os
import shutil
import sys
import unittest

import harness
from harness import SessionTestCase, is_red, wait_for
from test_torvis import rows_alike

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hwmon"))
import fakehw  # noqa: E402

TORVIS = harness.build_path("shell", "torvis")
TITLE = "Calvane"
TEMP3_BOX = 3012


def checked_boxes(checked=()):
    return " ".join("%02X %02X %02X" % (box & 0xFF, box >> 8, 1 if box in checked else 0)
                    for box in range(3001, 3013))


class KernelSensorsWindowTest(SessionTestCase):
    def setUp(self):
        super().setUp()
        fakehw.require_tools(self)
        self.scratch = fakehw.scratch_dir()
        self.work = os.path.join(self.session.dir, "work")
        os.makedirs(self.work)
        self.beeps = os.path.join(self.session.dir, "beeps.log")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def start(self, devices, checked=()):
        with open(os.path.join(self.work, "torvis.INI"), "w") as f:
            # A one-second refresh; the rest of the options are the defaults
            # (temperature limit 60 degrees Celsius).
            f.write("[Calvane]\nOptions=00 00 E8 03\nCheckedBoxes=%s\n" % checked_boxes(checked))
        env = {"TORVIS_HARDWARE": "kernel", "TORVIS_SENSORS_CONFIG": fakehw.fixture("superio.conf"),
               "TORVIS_BEEP": "log:" + self.beeps, "TMPDIR": self.scratch}
        self.program = self.session.run(fakehw.command(devices, [TORVIS]), env=env, cwd=self.work, name="torvis")
        self.window = wait_for(lambda: [w for w in self.session.windows(TITLE)
                                        if self.session.geometry(w)[2] > 50], timeout=20,
                               what="the program's window")[0]
        self.geometry = self.session.settled_geometry(self.window)

    def beep_lines(self):
        try:
            with open(self.beeps) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def sysfs_attribute(self, relative):
        """The file behind a fake sysfs attribute of the running sandbox."""
        return wait_for(lambda: [os.path.join(self.scratch, d, "sys", relative) for d in os.listdir(self.scratch)
                                 if os.path.exists(os.path.join(self.scratch, d, "sys", relative))],
                        what="the sandbox's sysfs")[0]

    def test_readings_follow_the_kernel_sensor_and_alarm_when_checked(self):
        self.start([fakehw.fixture("superio.umockdev")], checked=(TEMP3_BOX,))
        hwmon = "devices/platform/nct6775.656/hwmon/hwmon2/"
        # Temp2 (the chip's temp1, 35 degrees Celsius) set to what Temp1 (its
        # temp2) reads: once the two read alike, a refresh has passed with
        # Temp3 at 52 degrees.
        with open(self.sysfs_attribute(hwmon + "temp1_input"), "w") as f:
            f.write("45500\n")
        cool = self.session.wait_screen(lambda im: rows_alike(im, self.geometry, 0, 1), timeout=15,
                                        what="Temp2 to read as Temp1")
        self.session.save_png("cool")
        self.assertEqual(cool.count(self.geometry, is_red), 0)
        self.assertEqual(self.beep_lines(), [])
        # Temp3 is the chip's temp7; the next snapshot reads the new value.
        with open(self.sysfs_attribute(hwmon + "temp7_input"), "w") as f:
            f.write("95000\n")
        self.session.wait_screen(lambda im: im.count(self.geometry, is_red) > 10, timeout=15,
                                 what="the hot temperature in red")
        wait_for(lambda: self.beep_lines()[:2] == ["1000 100", "2000 100"], timeout=10,
                 what="the two-tone alarm")
        self.assertTrue(self.program.running(), self.program.stderr())


if __name__ == "__main__":
    unittest.main()
