#!/usr/bin/env python3
"""Takes docs/screenshot.png: build/shell/torvis on the demo board, on a
private X server, cropped to its window. Run from the project root after a
build; needs Xvfb, xdotool and ImageMagick (scripts/setup installs them)."""

import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402

SETTLE_SECONDS = 6  # the first readings and a few refreshes


def main():
    program = os.path.join(os.environ.get("TORVIS_BUILD_DIR", os.path.join(ROOT, "build")),
                           "shell", "torvis")
    session = harness.XSession(wm="none").start()
    try:
        with tempfile.TemporaryDirectory() as home:
            session.run([program], env={"TORVIS_HARDWARE": "emulated", "TORVIS_BEEP": "off"},
                        cwd=home, name="torvis")
            window = session.wait_window("Calvane", timeout=20)
            time.sleep(SETTLE_SECONDS)
            x, y, w, h = session.geometry(window)
            full = session.save_png("screen")
            out = os.path.join(ROOT, "docs", "screenshot.png")
            subprocess.run(["convert", full, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                            "-strip", out], check=True)
            print("wrote", out)
    finally:
        session.cleanup()


if __name__ == "__main__":
    main()
