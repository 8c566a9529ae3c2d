"""The harness ends everything it started when it is itself ended: killed
outright, or told to terminate or interrupted."""

import json
import os
import shutil
import signal
import subprocess
import sys
import unittest

import harness
from harness import wait_for

DEMO = harness.build_path("tests", "e2e", "pm_demo")

# A harness run that starts a session (and its window manager, if any) and the
# demo, says what it started on one line, and waits for its input to end.
RUN = """
import json, os, sys
import harness
session = harness.XSession().start()
demo = session.run([sys.argv[1]], name="pm_demo")
session.wait_window("PM Demo")
print(json.dumps({"pids": [p.pid for p in session.programs], "names": [p.name for p in session.programs],
                  "dir": session.dir}), flush=True)
sys.stdin.read()
"""


def stat(pid):
    """(state, process group) of pid, or None when there is no such process."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None
    return fields[0], int(fields[2])


def gone(pid):
    """True once pid is no process, or only a zombie awaiting its reaper."""
    s = stat(pid)
    return s is None or s[0] == "Z"


def live_in_groups(groups):
    """Live processes whose process group is one of groups."""
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            s = stat(int(name))
            if s and s[0] != "Z" and s[1] in groups:
                found.append(int(name))
    return found


class HarnessEndsTest(unittest.TestCase):
    def run_and_end(self, signum):
        run = subprocess.Popen([sys.executable, "-c", RUN, DEMO], cwd=os.path.dirname(os.path.abspath(__file__)),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(run.stdin.close)
        self.addCleanup(run.stdout.close)
        line = run.stdout.readline()
        if not line:
            run.wait(30)
            self.fail("the harness run ended before its session started")
        started = json.loads(line)
        self.addCleanup(shutil.rmtree, started["dir"], True)
        expected = {"Xvfb", "pm_demo"} | ({"openbox"} if harness.WM == "openbox" else set())
        self.assertEqual(set(started["names"]), expected)
        for pid in started["pids"]:
            self.assertFalse(gone(pid))
        run.send_signal(signum)
        self.assertEqual(run.wait(30), -signum)
        left = lambda: [n for n, p in zip(started["names"], started["pids"]) if not gone(p)]
        wait_for(lambda: not left(), timeout=20, what="the harness's processes to end")
        # Nothing else in the process groups it started lingers either.
        wait_for(lambda: not live_in_groups(set(started["pids"])), timeout=20,
                 what="the harness's process groups to empty")

    def test_killed(self):
        self.run_and_end(signal.SIGKILL)

    def test_terminated(self):
        self.run_and_end(signal.SIGTERM)

    def test_interrupted(self):
        self.run_and_end(signal.SIGINT)


if __name__ == "__main__":
    unittest.main()
