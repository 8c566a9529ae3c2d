"""The footprint of torvis idle on the demo board beside conky's, measured
in one run under private Xvfb servers (no window manager), each program
alone on its server so that neither shares the other's pages:

- time from exec to each start-up milestone: libraries loaded and
  relocated, display open, first font face open, window mapped, first
  readings on the screen (the first paint of the window; also when the
  screen first showed the picture it holds at the settle time, which for
  a program whose first readings are preliminary comes later);
- RSS and PSS, threads and the shared libraries mapped;
- over the idle minute, CPU time and wake-ups (voluntary context switches)
  per thread and in all;
- processes the program started (its children, or any process of its
  session or process group);
- over the same minute, the CPU time and wake-ups of wake_floor, which
  makes the refresh's wake-ups with no work in them: the part of the
  program's CPU time that is the machine's price of waking up at all.

Run through bench/footprint.sh.
"""

import argparse
import ctypes
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402
from measure import X11, status_fields  # noqa: E402

# Twelve readings from cheap sources (/proc/stat, /proc/meminfo,
# /proc/loadavg, statfs, the clock), none that scans every process.
CONKY_CONFIG = """conky.config = {
  out_to_x = true, out_to_console = false, background = false,
  own_window = true, own_window_type = 'normal', own_window_title = 'conky-bench',
  own_window_hints = 'undecorated', double_buffer = true,
  update_interval = 2.0, use_xft = true, font = 'DejaVu Sans Condensed:size=9',
  alignment = 'top_left', gap_x = 100, gap_y = 100, minimum_width = 180,
}
conky.text = [[
Voltages
${cpu cpu0} %  ${cpu cpu1} %
${memperc} %  ${mem}
${swapperc} %  ${loadavg 1}
Fans
${loadavg 2}  ${loadavg 3}
${memfree}  ${buffers}
Temperatures
${uptime_short}  ${time %H:%M:%S}
${fs_used_perc /} %  ${cached}
]]
"""


def threads(pid):
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        fields = status_fields("/proc/%d/task/%s/status" % (pid, tid))
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                cpu = int(f.read().split()[0])
        except (FileNotFoundError, IndexError):
            continue
        out[tid] = (fields.get("Name", "?"), int(fields.get("voluntary_ctxt_switches", 0)), cpu)
    return out


def libraries(pid):
    found = set()
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 6 and ".so" in os.path.basename(parts[5]):
                found.add(os.path.basename(parts[5]))
    return sorted(found)


def memory_kb(pid):
    status = status_fields("/proc/%d/status" % pid)
    rollup = status_fields("/proc/%d/smaps_rollup" % pid)
    kb = lambda v: int(v.split()[0]) if v else 0  # noqa: E731
    return kb(status.get("VmRSS")), kb(rollup.get("Pss"))


def started_by(pid):
    """Processes other than pid that are its children or share its session
    or process group (the program leads both: it is started in a session of
    its own)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == pid:
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except (FileNotFoundError, ProcessLookupError):
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        ppid, pgrp, session = int(fields[1]), int(fields[2]), int(fields[3])
        if pid in (ppid, pgrp, session):
            found.append("%s[%s]" % (name, entry))
    return found


CHECKED_INPUT_ONLY = set()
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)


def window_rect(x11, window):
    """Screen rectangle of a picture window, None for input-only or tiny
    ones (the grab helper) and for one the server does not know yet (the
    program's request to make it may still be on its way)."""
    xlib = x11.xlib
    xlib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    xlib.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))
    xlib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    xlib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                           ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
    root, child = ctypes.c_ulong(), ctypes.c_ulong()
    x, y, rx, ry = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    if not xlib.XGetGeometry(x11.display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                             ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
        return None
    if depth.value == 0:
        CHECKED_INPUT_ONLY.add(window)
        return None
    if w.value < 8 or h.value < 8:
        return None
    xlib.XTranslateCoordinates(x11.display, window, x11.root, 0, 0, ctypes.byref(rx), ctypes.byref(ry),
                               ctypes.byref(child))
    return (rx.value, ry.value, w.value, h.value)


def first_pictures(x11, marks, start, settle):
    """Seconds from start until the program's window first showed anything
    (its first paint, with the readings), and until it first showed the
    picture it shows at settle seconds (None when that came later). The
    window is the first picture window the program maps."""
    rect, checked = None, CHECKED_INPUT_ONLY
    while rect is None and time.monotonic() - start < settle:
        try:
            with open(marks) as f:
                windows = [int(line.split()[2]) for line in f if line.startswith("map ")]
        except FileNotFoundError:
            windows = []
        for window in windows:
            if window not in checked and rect is None:
                rect = window_rect(x11, window)
    if rect is None:
        return None, None
    seen, last = [], None
    while time.monotonic() - start < settle:
        picture = x11.grab(rect)
        if picture != last:
            seen.append((time.monotonic() - start, picture))
            last = picture
    final = x11.grab(rect)
    # Before its first paint the window shows the black root behind it.
    blank = lambda picture: not picture.strip(b"\0")  # noqa: E731
    painted = next((t for t, picture in seen if not blank(picture)), None)
    stable = next((t for t, picture in seen if picture == final and not blank(picture)), None)
    return painted, stable


def totals(pid):
    """CPU nanoseconds and voluntary switches over all threads of pid."""
    cpu = wake = 0
    for _, vol, ns in threads(pid).values():
        cpu += ns
        wake += vol
    return cpu, wake


def measure(label, argv, env, bench_dir, seconds, settle, warmup, floor):
    session = harness.XSession(wm="none").start()
    try:
        work = os.path.join(session.dir, "work")
        os.makedirs(work)
        marks = os.path.join(session.dir, "milestones")
        env = dict(env, BENCH_MILESTONES=marks, BENCH_PRELOAD=os.path.join(bench_dir, "milestones.so"))
        x11 = X11(session.display)
        x11.grab((0, 0, 1, 1))
        # The X server's root starts black; a window before its first paint
        # shows that too, so the first change in its area is the first paint.
        start = time.monotonic()
        program = session.run([os.path.join(bench_dir, "stamp-exec")] + argv, env=env, cwd=work, name=label)
        first, stable = first_pictures(x11, marks, start, settle)
        time.sleep(max(0.0, warmup - (time.monotonic() - start)))
        if not program.running():
            raise RuntimeError("%s ended early: %s" % (label, program.stderr()))
        figures = {"label": label}
        with open(marks) as f:
            lines = [line.split() for line in f]
        t = {}
        maps = []
        for name, ns, window in lines:
            if name == "map":
                maps.append(int(ns) / 1e9)
            else:
                t.setdefault(name, int(ns) / 1e9)
        exec_t = t["exec"]
        # The frame's map is the last one before its picture (helper and
        # input-only windows come earlier).
        first_abs = start + first if first is not None else None
        mapped = [m for m in maps if first_abs is None or m <= first_abs]
        ms = lambda v: round((v - exec_t) * 1000, 1) if v is not None else None  # noqa: E731
        figures["ms_libraries"] = ms(t.get("libraries"))
        figures["ms_display"] = ms(t.get("display"))
        figures["ms_fonts"] = ms(t.get("fonts"))
        figures["ms_mapped"] = ms(mapped[-1] if mapped else None)
        figures["ms_first_readings"] = ms(first_abs)
        figures["ms_picture_final"] = ms(start + stable) if stable is not None else None
        before = threads(program.pid)
        floor_before = totals(floor.pid)
        t0 = time.monotonic()
        time.sleep(seconds)
        after = threads(program.pid)
        floor_after = totals(floor.pid)
        elapsed = time.monotonic() - t0
        figures["floor_cpu_ms_per_min"] = round((floor_after[0] - floor_before[0]) / 1e6 / elapsed * 60, 1)
        figures["floor_wakeups_per_s"] = round((floor_after[1] - floor_before[1]) / elapsed, 2)
        per_thread = []
        total_cpu = total_wake = 0
        for tid, (name, vol1, cpu1) in sorted(after.items(), key=lambda kv: int(kv[0])):
            _, vol0, cpu0 = before.get(tid, (name, 0, 0))
            wake = (vol1 - vol0) / elapsed
            cpu = (cpu1 - cpu0) / 1e6 / elapsed * 60
            total_cpu += cpu
            total_wake += wake
            per_thread.append("%s/%s: %.2f wake-ups/s, %.1f ms CPU/min" % (name, tid, wake, cpu))
        figures["threads"] = len(after)
        figures["wakeups_per_s"] = round(total_wake, 2)
        figures["cpu_ms_per_min"] = round(total_cpu, 1)
        rss, pss = memory_kb(program.pid)
        figures["rss_mb"] = round(rss / 1024, 2)
        figures["pss_mb"] = round(pss / 1024, 2)
        libs = [lib for lib in libraries(program.pid) if lib != "milestones.so"]
        figures["libraries"] = len(libs)
        figures["processes_started"] = started_by(program.pid)
        x11.close()
        return figures, per_thread, libs
    finally:
        session.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("torvis")
    parser.add_argument("--bench-dir", required=True, help="where milestones.so and stamp-exec are")
    parser.add_argument("--seconds", type=float, default=float(os.environ.get("MEASURE_SECONDS", 60)))
    parser.add_argument("--settle", type=float, default=1.5)
    parser.add_argument("--warmup", type=float, default=5.0)
    args = parser.parse_args()
    args.bench_dir = os.path.abspath(args.bench_dir)
    args.torvis = os.path.abspath(args.torvis)

    torvis_env = {"TORVIS_HARDWARE": "emulated", "TORVIS_BEEP": "off", "TORVIS_DISPLAY": "x11"}
    conky_dir = os.path.join(args.bench_dir, "conky")
    os.makedirs(conky_dir, exist_ok=True)
    conky_config = os.path.join(conky_dir, "conky.conf")
    with open(conky_config, "w") as f:
        f.write(CONKY_CONFIG)
    runs = [("torvis", [args.torvis], torvis_env),
            ("conky", ["conky", "-q", "-c", conky_config], {"HOME": conky_dir})]
    results = {}
    # The floor runs through both measurements, so each is set beside it.
    floor = subprocess.Popen([os.path.join(args.bench_dir, "wake_floor"), "2000"])
    try:
        for label, argv, env in runs:
            figures, per_thread, libs = measure(label, argv, env, args.bench_dir, args.seconds, args.settle,
                                                args.warmup, floor)
            results[label] = figures
            print("== %s" % label)
            print(" ".join("%s=%s" % kv for kv in figures.items() if kv[0] != "label"))
            for line in per_thread:
                print("  " + line)
            print("  libraries: " + " ".join(libs))
    finally:
        floor.kill()
        floor.wait()

    t, c = results["torvis"], results["conky"]
    print("== torvis / conky")
    for key in ("ms_first_readings", "rss_mb", "pss_mb", "wakeups_per_s", "cpu_ms_per_min", "libraries"):
        if t.get(key) is not None and c.get(key):
            print("%s: %s / %s = %.2f" % (key, t[key], c[key], t[key] / c[key]))
    targets = [("exec to first readings < 25 ms", t["ms_first_readings"] is not None and t["ms_first_readings"] < 25),
               ("RSS < 8 MB", t["rss_mb"] < 8), ("PSS < 6 MB", t["pss_mb"] < 6),
               ("<= 1.5 wake-ups/s", t["wakeups_per_s"] <= 1.5), ("CPU < 5 ms/min", t["cpu_ms_per_min"] < 5),
               ("no process started", not t["processes_started"])]
    print("torvis CPU over the wake-up floor beside it: %s - %s = %.1f ms/min" % (
        t["cpu_ms_per_min"], t["floor_cpu_ms_per_min"], t["cpu_ms_per_min"] - t["floor_cpu_ms_per_min"]))
    print("== targets")
    for what, met in targets:
        print("%s: %s" % (what, "met" if met else "NOT met"))


if __name__ == "__main__":
    main()
