#!/usr/bin/env python3
"""Takes docs/tip.png: build/shell/torvis on the fake hwmon devices of the
tests (a super-I/O board), on a private X server, with the pointer resting on
Temp1 until its tip shows, cropped to the window and the tip. Run from the
project root after a build; needs Xvfb, xdotool, ImageMagick and umockdev
(scripts/setup installs them)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tests", "hwmon"))
import fakehw  # noqa: E402
import harness  # noqa: E402

TIP_BACKGROUND = (255, 255, 225)
TEMP1_INPUT = "devices/platform/nct6775.656/hwmon/hwmon2/temp2_input"
COURSE = [44, 45, 47, 49, 48, 46, 45, 47, 51, 53, 52, 50, 48, 47]


def tip_box(image):
    """(left, top, right, bottom) of the tip's pixels on the screen, or None."""
    xs, ys = [], []
    for y in range(image.height):
        for x in range(image.width):
            if image.pixel(x, y) == TIP_BACKGROUND:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def main():
    build = os.environ.get("TORVIS_BUILD_DIR", os.path.join(ROOT, "build"))
    program = os.path.join(build, "shell", "torvis")
    session = harness.XSession(wm="none").start()
    scratch = fakehw.scratch_dir()
    try:
        with tempfile.TemporaryDirectory(dir=scratch) as home:
            with open(os.path.join(home, "torvis.INI"), "w") as f:
                f.write("[Calvane]\nWindowPos=C8 00 2C 01\nOptions=00 00 E8 03\n")  # at 200, 300; 1 s refresh
            env = {"TORVIS_HARDWARE": "kernel", "TORVIS_SENSORS_CONFIG": fakehw.fixture("superio.conf"),
                   "TORVIS_BEEP": "off", "TMPDIR": scratch}
            session.run(fakehw.command([fakehw.fixture("superio.umockdev")], [program]), env=env, cwd=home,
                        name="torvis")
            window = harness.wait_for(lambda: [w for w in session.windows("Calvane")
                                               if session.geometry(w)[2] > 50], timeout=20,
                                      what="the program's window")[0]
            x, y, w, h = session.settled_geometry(window)
            # A few refreshes of a changing Temp1 (the chip's temp2), for the graph.
            attribute = harness.wait_for(lambda: [
                os.path.join(scratch, d, "sys", TEMP1_INPUT) for d in os.listdir(scratch)
                if os.path.exists(os.path.join(scratch, d, "sys", TEMP1_INPUT))], what="the sandbox's sysfs")[0]
            for celsius in COURSE:
                with open(attribute, "w") as f:
                    f.write("%d\n" % (celsius * 1000))
                time.sleep(1.1)
            unit = w / 116
            session.move_and_wait(int(x + 80 * unit), int(y + h - 24 * unit))
            shown = session.wait_screen(lambda im: tip_box(im) is not None, timeout=10, what="the tip")
            left, top, right, bottom = tip_box(shown)
            full = session.save_png("tip")
            x0, y0 = min(x, left) - 8, min(y, top) - 8
            x1, y1 = max(x + w, right) + 8, max(y + h, bottom) + 8
            out = os.path.join(ROOT, "docs", "tip.png")
            subprocess.run(["convert", full, "-crop", "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0), "+repage",
                            "-strip", out], check=True)
            print("wrote", out)
    finally:
        session.cleanup()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
