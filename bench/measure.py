"""Whole-process figures of a program of the project running on a private X
server (Xvfb, no window manager): resident and proportional memory, threads,
CPU time per minute, idle wake-ups per second (voluntary context switches
of all threads), time from start to the first stable picture of its window, and
time from a pointer click to the repainted pixels.

Run through bench/measure_pm_demo.sh or bench/measure_torvis.sh.
Pixels are read with XGetImage and the click is sent with XTEST, both
through ctypes, so the timings are not those of spawning xdotool or import.
"""

import argparse
import ctypes
import ctypes.util
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class X11:
    """Just enough Xlib and XTEST for grabbing pixels and clicking."""

    def __init__(self, display):
        self.xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XGetImage.restype = ctypes.POINTER(XImage)
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.xlib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.xlib.XFlush.argtypes = [ctypes.c_void_p]
        self.xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.xlib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        self.root = self.xlib.XDefaultRootWindow(self.display)

    def grab(self, rect):
        x, y, w, h = rect
        image = self.xlib.XGetImage(self.display, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
        self.xlib.XDestroyImage(image)
        return data

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.xlib.XSync(self.display, 0)

    def click(self, x, y, button=1):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.display, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, button, 0, 0)
        self.xlib.XSync(self.display, 0)

    def close(self):
        self.xlib.XCloseDisplay(self.display)


# ---- /proc readings ----

def tasks(pid):
    try:
        return os.listdir("/proc/%d/task" % pid)
    except FileNotFoundError:
        return []


def status_fields(path):
    fields = {}
    try:
        with open(path) as f:
            for line in f:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
    except FileNotFoundError:
        pass
    return fields


def context_switches(pid):
    """(voluntary, involuntary) switches summed over the live threads. A
    voluntary switch is a thread going to sleep, so each wake-up makes one;
    involuntary ones are preemptions by other work on the machine."""
    voluntary = involuntary = 0
    for tid in tasks(pid):
        fields = status_fields("/proc/%d/task/%s/status" % (pid, tid))
        voluntary += int(fields.get("voluntary_ctxt_switches", 0))
        involuntary += int(fields.get("nonvoluntary_ctxt_switches", 0))
    return voluntary, involuntary


def cpu_ns(pid):
    """Nanoseconds on the CPU summed over the live threads (schedstat)."""
    total = 0
    for tid in tasks(pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, IndexError):
            pass
    return total


def cpu_ticks_ms(pid):
    """utime + stime of the whole process (exited threads included), in ms."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def memory(pid):
    status = status_fields("/proc/%d/status" % pid)
    rollup = status_fields("/proc/%d/smaps_rollup" % pid)
    kb = lambda v: int(v.split()[0]) if v else 0  # noqa: E731
    return {"rss_kb": kb(status.get("VmRSS")), "pss_kb": kb(rollup.get("Pss")),
            "threads": int(status.get("Threads", 0))}


# ---- measurements ----

def first_stable_picture(x11, rect, start, settle):
    """Seconds from start until the window area first showed the picture it
    shows after settle seconds (the first complete paint)."""
    seen = []  # (time, picture) of every change
    last = None
    while time.monotonic() - start < settle:
        picture = x11.grab(rect)
        if picture != last:
            seen.append((time.monotonic() - start, picture))
            last = picture
        time.sleep(0.002)
    final = x11.grab(rect)
    for t, picture in seen:
        if picture == final:
            return t
    return None


def idle_figures(pid, seconds):
    switches0, cpu0, ticks0, t0 = context_switches(pid), cpu_ns(pid), cpu_ticks_ms(pid), time.monotonic()
    time.sleep(seconds)
    switches1, cpu1, ticks1, t1 = context_switches(pid), cpu_ns(pid), cpu_ticks_ms(pid), time.monotonic()
    elapsed = t1 - t0
    return {"seconds": round(elapsed, 1),
            "wakeups_per_s": round((switches1[0] - switches0[0]) / elapsed, 2),
            "preemptions_per_s": round((switches1[1] - switches0[1]) / elapsed, 2),
            "cpu_ms_per_min": round((cpu1 - cpu0) / 1e6 / elapsed * 60, 1),
            "cpu_ms_per_min_ticks": round((ticks1 - ticks0) / elapsed * 60, 1)}


def click_to_repaint(x11, target, rounds=15, gap=0.7, timeout=2.0):
    """Milliseconds from a click at the centre of target (x, y, w, h) until
    the pixels of target change; one figure per round."""
    x, y, w, h = target
    cx, cy = x + w // 2, y + h // 2
    times = []
    for _ in range(rounds):
        x11.move(cx + w, cy + h * 3)  # away, so hovering changes nothing
        time.sleep(gap)
        before = x11.grab(target)
        t0 = time.monotonic()
        x11.click(cx, cy)
        while time.monotonic() - t0 < timeout:
            if x11.grab(target) != before:
                times.append((time.monotonic() - t0) * 1000)
                break
    return times


def parse_rects(program):
    rects = {}
    for line in program.stdout().splitlines():
        parts = line.split()
        if len(parts) == 6 and parts[0] == "rect":
            rects[parts[1]] = tuple(int(v) for v in parts[2:])
    return rects


def run_case(args, env, label, profile_text=None, startup=True):
    session = harness.XSession(wm="none").start()
    try:
        workdir = os.path.join(session.dir, "work")
        os.makedirs(workdir)
        if profile_text is not None:
            with open(os.path.join(workdir, "torvis.INI"), "w") as f:
                f.write(profile_text)
        x11 = X11(session.display)
        start = time.monotonic()
        program = session.run([args.program] + args.program_args, env=env, cwd=workdir)
        window = session.wait_window(args.title, timeout=30)
        shown = time.monotonic() - start
        rect = session.geometry(window)
        first = first_stable_picture(x11, rect, start, args.settle) if startup else None
        time.sleep(max(0.0, args.warmup - (time.monotonic() - start)))
        figures = {"case": label, "window_mapped_ms": round(shown * 1000)}
        if startup:
            figures["first_picture_ms"] = round(first * 1000) if first is not None else None
        figures.update(memory(program.pid))
        figures.update(idle_figures(program.pid, args.seconds))
        if args.click:
            target = parse_rects(program).get(args.click)
            if target:
                times = click_to_repaint(x11, target)
                if times:
                    figures["click_to_pixels_ms_median"] = round(statistics.median(times), 1)
                    figures["click_to_pixels_ms_max"] = round(max(times), 1)
                    figures["clicks"] = len(times)
        x11.close()
        return figures
    finally:
        session.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("program_args", nargs="*")
    parser.add_argument("--title", required=True, help="title of the window to wait for")
    parser.add_argument("--seconds", type=float, default=float(os.environ.get("MEASURE_SECONDS", 60)),
                        help="length of the idle window (default 60, or MEASURE_SECONDS)")
    parser.add_argument("--warmup", type=float, default=5.0, help="seconds after start before measuring")
    parser.add_argument("--settle", type=float, default=1.5,
                        help="seconds after start at which the window's picture counts as complete")
    parser.add_argument("--click", help="name of a 'rect' line in the program's output to click")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program")
    parser.add_argument("--interval-profile", action="append", default=[],
                        help="LABEL=TEXT: also run with this profile file (torvis.INI) in the work folder")
    args = parser.parse_args()
    env = dict(item.split("=", 1) for item in args.env)
    results = [run_case(args, env, "default")]
    for item in args.interval_profile:
        label, text = item.split("=", 1)
        # The start-up figure needs the picture to hold still until the
        # settle time, which a shorter refresh interval does not promise.
        results.append(run_case(args, env, label, text.replace("\\n", "\n"), startup=False))
    for figures in results:
        print(" ".join("%s=%s" % kv for kv in figures.items()))


if __name__ == "__main__":
    main()
