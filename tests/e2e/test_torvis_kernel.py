"""The program on the kernel's sensors, end to end: torvis under umockdev with
fake hwmon devices (TORVIS_HARDWARE=kernel) on the real display under Xvfb
shows its window, takes the readings, and alarms on a hot one as it does on
the chips it reads directly; when the kernel renumbers its devices, or one
goes and comes back, each slot keeps reading its own device."""

import os
import re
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

    def start(self, devices, checked=(), config="superio.conf", alarm_log=None):
        with open(os.path.join(self.work, "torvis.INI"), "w") as f:
            # A one-second refresh; the rest of the options are the defaults
            # (temperature limit 60 degrees Celsius).
            f.write("[Calvane]\nOptions=00 00 E8 03\nCheckedBoxes=%s\n" % checked_boxes(checked))
        env = {"TORVIS_HARDWARE": "kernel", "TORVIS_SENSORS_CONFIG": fakehw.fixture(config),
               "TORVIS_BEEP": "log:" + self.beeps, "TORVIS_DISPLAY": "sdl", "TMPDIR": self.scratch}
        if alarm_log:
            env["TORVIS_ALARM_LOG"] = alarm_log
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

    def sandbox_sys(self):
        """The running sandbox's /sys."""
        return wait_for(lambda: [os.path.join(self.scratch, d, "sys") for d in os.listdir(self.scratch)
                                 if os.path.isdir(os.path.join(self.scratch, d, "sys", "class", "hwmon"))],
                        what="the sandbox's sysfs")[0]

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


    def test_each_slot_keeps_its_device_when_devices_are_renumbered_or_go(self):
        # Two chips: the fans' chip gives Temp1..Temp3 (its temp1..temp3, 30
        # to 40 degrees Celsius); the other holds no slot and reads 95 to 97.
        # Only the temperature boxes are checked, so every alarm is in the log.
        log = os.path.join(self.session.dir, "alarms.log")
        self.start([fakehw.fixture("twochips.umockdev")], checked=(3010, 3011, 3012), config="empty.conf",
                   alarm_log=log)
        sys_dir = self.sandbox_sys()
        board = os.path.join(sys_dir, "devices", "platform", "nct6775.656", "hwmon")
        other = os.path.join(sys_dir, "devices", "platform", "it87.552", "hwmon")
        links = os.path.join(sys_dir, "class", "hwmon")

        def events():
            try:
                with open(log) as f:
                    return [m.groups() for m in (re.search(r" (\S+) (alarm|clear) (.*)$", line) for line in f)
                            if m]
            except FileNotFoundError:
                return []

        def set_temp3(hwmon, celsius):
            with open(os.path.join(board, hwmon, "temp3_input"), "w") as f:
                f.write("%d\n" % (celsius * 1000))

        expected = [("Temp3", "alarm", "70 \u00b0C"), ("Temp3", "clear", "40 \u00b0C"),
                    ("Temp3", "alarm", "75 \u00b0C"), ("Temp3", "clear", "40 \u00b0C"),
                    ("Temp3", "alarm", "80 \u00b0C"), ("Temp3", "clear", "n/a"),
                    ("Temp3", "alarm", "80 \u00b0C")]

        def wait_events(count, what):
            got = wait_for(lambda: len(events()) >= count and events(), timeout=20, what=what)
            self.assertEqual(got, expected[:len(got)], "no reading of the other chip under the slots' names")

        def link(number, device_dir):
            path = os.path.join(links, "hwmon%d" % number)
            if os.path.lexists(path):
                os.remove(path)
            os.symlink(os.path.relpath(device_dir, links), path)

        set_temp3("hwmon1", 70)
        wait_events(1, "Temp3 in alarm")
        set_temp3("hwmon1", 40)
        wait_events(2, "Temp3 clear")

        # The kernel gives the two chips each other's numbers.
        os.rename(os.path.join(board, "hwmon1"), os.path.join(board, "hwmon2"))
        os.rename(os.path.join(other, "hwmon2"), os.path.join(other, "hwmon1"))
        link(1, os.path.join(other, "hwmon1"))
        link(2, os.path.join(board, "hwmon2"))
        set_temp3("hwmon2", 75)
        wait_events(3, "Temp3 in alarm from the chip's new number")
        set_temp3("hwmon2", 40)
        wait_events(4, "Temp3 clear again")

        # The chip goes while hot: its slots show nothing (the alarm clears), and
        # read it again when it is back.
        set_temp3("hwmon2", 80)
        wait_events(5, "Temp3 in alarm before the chip goes")
        os.remove(os.path.join(links, "hwmon2"))
        wait_events(6, "Temp3 to clear while its chip is gone")
        link(2, os.path.join(board, "hwmon2"))
        wait_events(7, "Temp3 in alarm when its chip is back")
        self.assertTrue(self.program.running(), self.program.stderr())


if __name__ == "__main__":
    unittest.main()
