"""Whole-program test harness: a private X server (Xvfb, optionally with
openbox), the project's programs run against it, pointer and keyboard input
through xdotool (XTEST, as a person's input arrives), window lookup and
geometry, and screenshots. Everything started here is stopped by process id,
also when the harness is ended: each child gets a parent-death signal, and a
SIGTERM or SIGINT stops every session before the harness goes.

Environment: TORVIS_BUILD_DIR (the build tree), TORVIS_SOURCE_DIR (the
project root), TORVIS_E2E_WM ("none" or "openbox"), TORVIS_E2E_DISPLAY ("x11",
the default, or "wayland": the programs then run on weston nested in the X
server, with DISPLAY unset, and xdotool drives weston's own X window),
TORVIS_E2E_KEEP (keep the
session folder with logs and screenshots, in tests/e2e-sessions of the build
tree, as a failed run keeps it).
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BUILD_DIR = os.environ.get("TORVIS_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE_DIR = os.environ.get("TORVIS_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
WM = os.environ.get("TORVIS_E2E_WM", "none")
# The display the programs use: "x11" (their default on X) or "wayland"
# (weston in the X server, filling it).
DISPLAY_KIND = os.environ.get("TORVIS_E2E_DISPLAY", "x11")
# The colour weston is told to fill its screen with, behind every window.
WESTON_BACKGROUND = (0x20, 0x30, 0x40)
SCREEN = (1024, 768)
# The programs' double-click time (DOUBLE_CLICK_MS of the X11 display in
# platform/pm/display): two presses further apart are two clicks.
DOUBLE_CLICK_MS = 500


PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _child_setup(parent):
    """Runs in each child before exec: it is killed when the harness ends, and
    ends at once when the harness already has (it then has a new parent)."""
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    if os.getppid() != parent:
        os._exit(1)


def _start(argv, **kwargs):
    """Popen in a session of its own, ended with the harness."""
    parent = os.getpid()
    return subprocess.Popen(argv, start_new_session=True, preexec_fn=lambda: _child_setup(parent), **kwargs)


# Every session started and not yet stopped, for the signal handlers.
_live_sessions = []


def _stop_all_and_end(signum, frame):
    for session in list(_live_sessions):
        session.stop()
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)


def _install_stop_handlers():
    """SIGTERM and SIGINT stop every session, then end the harness as they
    would have; a handler someone else installed is left alone."""
    for signum, default in ((signal.SIGTERM, signal.SIG_DFL), (signal.SIGINT, signal.default_int_handler)):
        if signal.getsignal(signum) is default:
            signal.signal(signum, _stop_all_and_end)


def wait_for(predicate, timeout=10.0, interval=0.05, what="a condition"):
    """Calls predicate until it returns something true and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Image:
    """An RGB screenshot; (0, 0) is the screen's top-left pixel."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def count(self, rect, predicate):
        """How many pixels inside rect (x, y, w, h) satisfy predicate(rgb)."""
        x0, y0, w, h = rect
        n = 0
        for y in range(max(0, y0), min(self.height, y0 + h)):
            for x in range(max(0, x0), min(self.width, x0 + w)):
                if predicate(self.pixel(x, y)):
                    n += 1
        return n

    def region(self, rect):
        """The raw bytes of rect, for comparing two screenshots."""
        x0, y0, w, h = rect
        rows = []
        for y in range(max(0, y0), min(self.height, y0 + h)):
            start = 3 * (y * self.width + max(0, x0))
            end = 3 * (y * self.width + min(self.width, x0 + w))
            rows.append(self.data[start:end])
        return b"".join(rows)


def parse_ppm(blob):
    """Reads a binary PPM (P6, maxval 255) as ImageMagick writes it."""
    fields, pos = [], 0
    while len(fields) < 4:
        while blob[pos:pos + 1].isspace():
            pos += 1
        if blob[pos:pos + 1] == b"#":
            pos = blob.index(b"\n", pos) + 1
            continue
        end = pos
        while not blob[end:end + 1].isspace():
            end += 1
        fields.append(blob[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    data = blob[pos + 1:pos + 1 + 3 * width * height]
    if len(data) != 3 * width * height:
        raise ValueError("short PPM")
    return Image(width, height, data)


def ere_escape(text):
    """text as a POSIX extended regular expression that matches only itself."""
    return "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in text)


def is_red(rgb):
    r, g, b = rgb
    return r >= 160 and g <= 90 and b <= 90


class Program:
    """A process started in a session; its output goes to files in the session folder."""

    def __init__(self, popen, name, out_path, err_path):
        self.popen, self.name, self.out_path, self.err_path = popen, name, out_path, err_path

    @property
    def pid(self):
        return self.popen.pid

    def wait(self, timeout=10.0):
        return self.popen.wait(timeout=timeout)

    def running(self):
        return self.popen.poll() is None

    def stderr(self):
        with open(self.err_path, errors="replace") as f:
            return f.read()

    def stdout(self):
        with open(self.out_path, errors="replace") as f:
            return f.read()


class ProgramsSession:
    """What every session does with the programs it started (self.programs)
    and its folder (self.dir) at its end."""

    def stop(self):
        for program in reversed(self.programs):
            if program.running():
                try:
                    os.killpg(program.pid, 15)
                except ProcessLookupError:
                    pass
                try:
                    program.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(program.pid, 9)
                    program.wait(5)
        self.programs = []
        if self in _live_sessions:
            _live_sessions.remove(self)

    def cleanup(self, keep=False):
        self.stop()
        if keep or os.environ.get("TORVIS_E2E_KEEP"):
            print("session files kept in", self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)


class XSession(ProgramsSession):
    """A private X display with an optional window manager."""

    def __init__(self, wm=WM, screens=None, weston_scale=1):
        """screens: the sizes of the monitors, (width, height) each, side by
        side as one screen through Xinerama when there are several (default:
        one of SCREEN); weston_scale: the output scale weston announces on the
        Wayland display."""
        self.wm = wm
        self.screens = list(screens or [SCREEN])
        self.weston_scale = weston_scale
        # Below the build tree, so that a session kept for a failed run (or
        # one whose test was killed) never lingers in /tmp.
        sessions = os.path.join(BUILD_DIR, "tests", "e2e-sessions")
        os.makedirs(sessions, exist_ok=True)
        self.dir = tempfile.mkdtemp(prefix="torvis-e2e-", dir=sessions)
        self.programs = []
        self.display = None
        self._shots = 0

    # ---- life cycle ----

    def _start_server(self, argv, name):
        """Starts an X server that names its display on a pipe; its display."""
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.dir, name + ".log"), "w")
        # -displayfd lets the server take the first free display number itself.
        with log:
            server = _start(argv[:1] + ["-displayfd", str(write_end)] + argv[1:],
                            pass_fds=(write_end,), stdout=log, stderr=log,
                            env=self.environment() if self.display else None)
        os.close(write_end)
        self.programs.append(Program(server, name, log.name, log.name))
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([read_end], [], [], max(0.0, left))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                self.stop()
                raise RuntimeError(name + " did not start: " + open(log.name).read())
            number += chunk
        os.close(read_end)
        return ":" + number.decode().strip()

    def start(self):
        _install_stop_handlers()
        _live_sessions.append(self)
        if len(self.screens) == 1:
            w, h = self.screens[0]
            self.display = self._start_server(
                ["Xvfb", "-screen", "0", "%dx%dx24" % (w, h), "-nolisten", "tcp", "-noreset"], "Xvfb")
        else:
            # Several monitors side by side as one screen: Xephyr with
            # Xinerama, nested in an Xvfb large enough to hold its windows.
            width = sum(w for w, _ in self.screens)
            height = max(h for _, h in self.screens)
            self.display = self._start_server(
                ["Xvfb", "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp", "-noreset"], "Xvfb")
            screens = []
            for w, h in self.screens:
                screens += ["-screen", "%dx%d" % (w, h)]
            self.display = self._start_server(["Xephyr"] + screens + ["+xinerama", "-nolisten", "tcp", "-noreset"],
                                              "Xephyr")
        if self.wm == "openbox":
            home = os.path.join(self.dir, "home")
            os.makedirs(home)
            self.run(["openbox", "--sm-disable"], name="openbox", x_client=True,
                     env={"XDG_CONFIG_HOME": home, "XDG_CACHE_HOME": home, "HOME": home})
            wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.x("xprop", "-root", check=False),
                     timeout=20, what="openbox to manage the screen")
            self.wait_until_managing()
        elif self.wm != "none":
            raise ValueError("unknown window manager " + self.wm)
        if DISPLAY_KIND == "wayland":
            try:
                self.start_weston()
            except BaseException:
                self.stop()  # nothing outlives a session that did not start
                raise
        return self

    def start_weston(self):
        """weston on this X server, as one window covering the screen: its
        socket in a 0700 runtime folder of the session, no panel, no
        animations, a plain background."""
        self.runtime_dir = os.path.abspath(os.path.join(self.dir, "runtime"))
        os.mkdir(self.runtime_dir, 0o700)
        config = os.path.abspath(os.path.join(self.dir, "weston.ini"))
        with open(config, "w") as f:
            f.write("[core]\nidle-time=0\n[shell]\nbackground-color=0xff%02x%02x%02x\npanel-position=none\n"
                    "locking=false\nanimation=none\nclose-animation=none\nstartup-animation=none\n"
                    "focus-animation=none\n" % WESTON_BACKGROUND)
        self.wayland_socket = "wayland-torvis"
        # weston follows the X pointer from the moment it enters weston's
        # window; one already inside when the window maps goes unseen. So
        # the window leaves the screen's last column free, where the pointer
        # waits, and the first move into it is an entry.
        self.move(SCREEN[0] - 1, SCREEN[1] - 1)
        self.weston = self.run(["weston", "--backend=x11-backend.so", "--socket=" + self.wayland_socket,
                                # weston's size is in its logical units
                                "--width=%d" % ((SCREEN[0] - 1) // self.weston_scale),
                                "--height=%d" % (SCREEN[1] // self.weston_scale), "--config=" + config,
                                "--idle-time=0", "--scale=%d" % self.weston_scale],
                               name="weston", x_client=True)
        socket = os.path.join(self.runtime_dir, self.wayland_socket)
        wait_for(lambda: os.path.exists(socket), timeout=30, what="weston's socket")
        # The background is painted once its shell client runs.
        self.wait_screen(lambda im: im.pixel(SCREEN[0] // 2, SCREEN[1] // 2) == WESTON_BACKGROUND,
                         timeout=30, what="weston's background")

    def wait_until_managing(self, timeout=20):
        """The check window comes early in the window manager's start, and a
        window mapped just then is never managed: probe windows, a fresh one
        every second and a half, show when it has begun to manage them."""
        deadline = time.monotonic() + timeout
        while True:
            probe = self.run(["xmessage", "-title", "wm-probe", "probe"], name="wm-probe", x_client=True)
            try:
                wait_for(lambda: any(w in self.client_list() for w in self.windows("wm-probe", visible=False)),
                         timeout=1.5, what="the probe window to be managed")
                return
            except TimeoutError:
                if time.monotonic() >= deadline:
                    raise TimeoutError("the window manager does not manage windows")
            finally:
                os.killpg(probe.pid, 15)
                probe.wait(5)
                self.programs.remove(probe)
                wait_for(lambda: not self.windows("wm-probe", visible=False), timeout=5,
                         what="the probe window to go")

    # ---- programs ----

    def environment(self, extra=None, x_client=True):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        env["TORVIS_DISPLAY"] = DISPLAY_KIND
        if DISPLAY_KIND == "wayland" and getattr(self, "runtime_dir", None):
            env["XDG_RUNTIME_DIR"] = self.runtime_dir
            if not x_client:
                # As on a desktop without X11: the programs choose the
                # Wayland display themselves.
                env["WAYLAND_DISPLAY"] = self.wayland_socket
                env.pop("DISPLAY", None)
                env.pop("TORVIS_DISPLAY", None)
        for name, value in (extra or {}).items():
            if value is None:
                env.pop(name, None)  # None unsets a variable
            else:
                env[name] = value
        return env

    def run(self, argv, env=None, cwd=None, name=None, x_client=False):
        """Starts argv in its own process group on this display (on the
        Wayland display a program runs under weston, unless it is an X
        client such as weston itself)."""
        name = name or os.path.basename(argv[0])
        index = len(self.programs)
        out_path = os.path.join(self.dir, "%02d-%s.out" % (index, name))
        err_path = os.path.join(self.dir, "%02d-%s.err" % (index, name))
        with open(out_path, "w") as out, open(err_path, "w") as err:
            popen = _start(argv, env=self.environment(env, x_client=x_client), cwd=cwd or self.dir,
                           stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        program = Program(popen, name, out_path, err_path)
        self.programs.append(program)
        return program

    def x(self, *argv, check=True, timeout=10):
        """Runs an X client (xdotool, xprop, ...) on this display; its output."""
        result = subprocess.run(list(argv), env=self.environment(), capture_output=True,
                                text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), result.returncode, result.stderr))
        return result.stdout

    # ---- windows ----

    def windows(self, title, visible=True, pid=None):
        """Ids of the windows whose title is exactly title."""
        argv = ["xdotool", "search"]
        if visible:
            argv.append("--onlyvisible")
        if pid is not None:
            argv += ["--pid", str(pid)]
        argv += ["--name", "^%s$" % ere_escape(title)]
        return [int(w) for w in self.x(*argv, check=False).split()]

    def windows_of(self, pid, visible=True):
        """Ids of the windows of a process (its _NET_WM_PID)."""
        argv = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--pid", str(pid)]
        return [int(w) for w in self.x(*argv, check=False).split()]

    def client_list(self):
        """The window manager's list of managed windows (its task list)."""
        out = self.x("xprop", "-root", "_NET_CLIENT_LIST", check=False)
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def wait_window(self, title, timeout=15, visible=True, pid=None):
        found = wait_for(lambda: self.windows(title, visible, pid), timeout=timeout,
                         what="a window titled %r" % title)
        return found[0]

    def wait_no_window(self, title, timeout=10):
        wait_for(lambda: not self.windows(title), timeout=timeout, what="%r to go away" % title)

    def geometry(self, window):
        """(x, y, width, height) of the window's content, screen top-left origin."""
        def read():
            out = self.x("xdotool", "getwindowgeometry", "--shell", str(window), check=False)
            values = dict(line.split("=", 1) for line in out.split() if "=" in line)
            if all(k in values for k in ("X", "Y", "WIDTH", "HEIGHT")):
                return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            return None
        return wait_for(read, timeout=5, what="the geometry of window %d" % window)

    def settled_geometry(self, window, quiet=0.4, timeout=10):
        """The geometry once it has stayed the same for quiet seconds (a
        window manager may place and move a window after it is mapped)."""
        last, since = self.geometry(window), time.monotonic()
        deadline = since + timeout
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = self.geometry(window)
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return now
        raise TimeoutError("the geometry of window %d did not settle" % window)

    def wait_geometry(self, window, predicate, timeout=5, what="a window geometry"):
        return wait_for(lambda: (lambda g: g if predicate(g) else None)(self.geometry(window)),
                        timeout=timeout, what=what)

    def map_state(self, window):
        out = self.x("xwininfo", "-id", str(window), check=False)
        match = re.search(r"Map State:\s*(\w+)", out)
        return match.group(1) if match else None

    def property(self, window, name):
        return self.x("xprop", "-id", str(window), name, check=False)

    # ---- input ----

    def move(self, x, y):
        self.x("xdotool", "mousemove", str(x), str(y))

    def pointer(self):
        """Where the pointer is, screen top-left origin."""
        out = self.x("xdotool", "getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def move_and_wait(self, x, y):
        """Moves the pointer and waits until the server has it there."""
        self.move(x, y)
        wait_for(lambda: self.pointer() == (x, y), what="the pointer at %d, %d" % (x, y))

    def wait_out_double_click(self):
        """Lets the double-click time pass, so that the next press is judged
        a click of its own. The program measures that time itself and reports
        nothing when it ends, so this is a pause, not a wait for an event.
        Call it once the program has handled the last press: its clock may
        start late under load, never early."""
        time.sleep(DOUBLE_CLICK_MS / 1000 * 1.2)

    def click(self, x, y, button=1):
        self.move(x, y)
        time.sleep(0.05)
        self.x("xdotool", "click", str(button))

    def double_click(self, x, y, button=1):
        self.move(x, y)
        time.sleep(0.05)
        self.x("xdotool", "click", "--repeat", "2", "--delay", "60", str(button))

    def drag(self, start, end, steps=8, button=1):
        x0, y0 = start
        x1, y1 = end
        self.move(x0, y0)
        time.sleep(0.05)
        self.x("xdotool", "mousedown", str(button))
        for i in range(1, steps + 1):
            time.sleep(0.02)
            self.move(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        time.sleep(0.05)
        self.x("xdotool", "mouseup", str(button))

    def key(self, *keys):
        """Presses keys (X keysym names: Tab, shift+Tab, space, Return, Escape, a)."""
        self.x("xdotool", "key", "--delay", "40", *keys)

    def activate(self, window):
        """Asks the window manager to activate the window (the task list's choice)."""
        self.x("xdotool", "windowactivate", str(window), check=False)

    # ---- screen ----

    def screenshot(self, name=None):
        """The whole screen now; also kept as PNG in the session folder when named."""
        blob = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                              capture_output=True, timeout=20, check=True).stdout
        image = parse_ppm(blob)
        if name:
            self.save_png(name)
        return image

    def save_png(self, name):
        self._shots += 1
        path = os.path.join(self.dir, "%02d-%s.png" % (self._shots, name))
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       capture_output=True, timeout=20, check=True)
        return path

    def wait_drawn(self, window, before, background=(204, 204, 204), what="the window's picture"):
        """Waits until a newly shown window's area holds its own picture: no
        longer what the screenshot before had there (an X window shows what
        was below until its first picture comes) and mostly its background
        colour. Returns that screenshot."""
        x, y, w, h = self.geometry(window)
        return self.wait_screen(lambda im: im.region((x, y, w, h)) != before.region((x, y, w, h))
                                and im.count((x, y, w, h), lambda rgb: rgb == background) > w * h // 2,
                                what=what)

    def wait_screen(self, predicate, timeout=10, what="the screen to change"):
        """Takes screenshots until predicate(image) holds; returns that image."""
        return wait_for(lambda: (lambda im: im if predicate(im) else None)(self.screenshot()),
                        timeout=timeout, interval=0.1, what=what)


def build_path(*parts):
    return os.path.join(BUILD_DIR, *parts)


class SessionTestCase(unittest.TestCase):
    """One X session per test; it stops everything at the end and keeps the
    session folder (logs, screenshots) when the test failed."""

    # The X server's screens for the tests of the class (None: one of SCREEN),
    # and the output scale of weston on the Wayland display.
    screens = None
    weston_scale = 1

    def setUp(self):
        self._problems_before = self._problem_count()
        self.session = XSession(screens=self.screens, weston_scale=self.weston_scale).start()

    def _problem_count(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        return len(getattr(result, "errors", [])) + len(getattr(result, "failures", []))

    def tearDown(self):
        outcome = getattr(self, "_outcome", None)
        failed = (outcome is not None and not getattr(outcome, "success", True)) \
            or self._problem_count() > self._problems_before
        if failed:
            try:
                self.session.save_png("failure")
            except Exception:
                pass
            for program in self.session.programs:
                err = program.stderr().strip()
                if err and program.name not in ("Xvfb", "Xephyr", "openbox", "weston"):
                    print("--- %s stderr:\n%s" % (program.name, err[-4000:]))
        self.session.cleanup(keep=failed)
