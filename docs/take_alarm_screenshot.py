#!/usr/bin/env python3
"""Takes docs/alarm.png and docs/alarm_grey.png: build/shell/torvis on an
emulated board with Temp1 over its limit (an alarm) and Fan3 stalled from
the start (a disabled box), on a private X server, cropped to its window;
the second picture in shades of grey, as a reader who cannot tell red from
green sees the difference. Run from the project root after a build; needs
Xvfb, xdotool and ImageMagick (scripts/setup installs them)."""

import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402

SCENARIO = """board winbond
jitter off
Fan1 3000
Fan2 3000
Fan3 stalled
Temp1 75
Temp2 42
Temp3 38
"""


def main():
    program = os.path.join(os.environ.get("TORVIS_BUILD_DIR", os.path.join(ROOT, "build")),
                           "shell", "torvis")
    session = harness.XSession(wm="none").start()
    try:
        with tempfile.TemporaryDirectory() as home:
            scenario = os.path.join(home, "alarm.scn")
            with open(scenario, "w") as f:
                f.write(SCENARIO)
            session.run([program], env={"TORVIS_HARDWARE": "emulated", "TORVIS_BEEP": "off",
                                        "TORVIS_SCENARIO": scenario}, cwd=home, name="torvis")
            window = session.wait_window("Calvane", timeout=20)
            geometry = session.settled_geometry(window)
            # The alarm's red label on its dark face.
            session.wait_screen(lambda im: im.count(geometry, harness.is_red) > 20, timeout=20,
                                what="the alarm drawn")
            x, y, w, h = session.geometry(window)
            full = session.save_png("screen")
            crop = ["-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-strip"]
            for name, extra in (("alarm.png", []), ("alarm_grey.png", ["-grayscale", "Rec709Luminance"])):
                out = os.path.join(ROOT, "docs", name)
                subprocess.run(["convert", full] + crop + extra + [out], check=True)
                print("wrote", out)
    finally:
        session.cleanup()


if __name__ == "__main__":
    main()
