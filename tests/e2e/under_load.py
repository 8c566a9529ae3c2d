"""Runs a command on one CPU shared with busy loops, as on a loaded desktop.

Usage: python3 under_load.py LOOPS COMMAND...

Picks the last CPU this process may use, starts LOOPS shell loops that spin
on it, runs COMMAND pinned to the same CPU (the X server, the window manager
and the program it starts inherit that), and ends the loops by their process
ids when COMMAND ends. The loops also die with this process (a time-out of
the test runner), so nothing is left spinning. Exits with COMMAND's status.
"""

import ctypes
import os
import signal
import subprocess
import sys

PR_SET_PDEATHSIG = 1


def die_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    loops = int(sys.argv[1])
    command = sys.argv[2:]
    cpu = max(os.sched_getaffinity(0))

    def pinned():
        die_with_parent()
        os.sched_setaffinity(0, {cpu})

    busy = []
    try:
        for _ in range(loops):
            busy.append(subprocess.Popen(["sh", "-c", "while :; do :; done"], preexec_fn=pinned))
        print("under_load: %d busy loops on CPU %d" % (loops, cpu), flush=True)
        return subprocess.call(command, preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))
    finally:
        for loop in busy:
            loop.kill()
        for loop in busy:
            loop.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
