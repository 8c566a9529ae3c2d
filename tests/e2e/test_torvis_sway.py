"""The program on a compositor that decorates its windows itself: sway, run
headless (no screen; keys only through a virtual keyboard) in a folder of
the build tree. The frame drops its own title bar and edge there, the
compositor's title bar shows the program's title, the frame's own decoration
comes back when the compositor turns to client-side decorations, and closing
the window from the compositor ends the program as Exit does. A frame hidden
there stays on the screen (sway does not minimise), and input to it shows it
again."""

import json
import os
import subprocess
import tempfile
import unittest

import harness
from harness import Program, parse_ppm, wait_for
from test_torvis import PROFILE, TITLE, TORVIS, profile_text, read_profile, word

APP_ID = "io.github.torvis.Calvane"
FACE = (204, 204, 204)
# The compositor's title bar and its background, in colours the program
# never draws.
SWAY_TITLE = (255, 0, 0)
SWAY_BACKGROUND = (0x20, 0x30, 0x40)
# The frame's own edge at scale 1 (the dialog frame's width on every side).
OWN_EDGE = 3
# sway refuses to start as root; it then runs as this user.
NOBODY = 65534


class SwaySession(harness.ProgramsSession):
    """sway on its headless backend: its sockets in a runtime folder of the
    session, a plain background and a red title bar of its own."""

    def __init__(self):
        sessions = os.path.join(harness.BUILD_DIR, "tests", "e2e-sessions")
        os.makedirs(sessions, exist_ok=True)
        self.dir = tempfile.mkdtemp(prefix="torvis-sway-", dir=sessions)
        self.programs = []
        self.runtime_dir = os.path.join(self.dir, "runtime")
        self.ipc = None
        self.wayland_socket = None
        self._shots = 0

    def start(self):
        harness._install_stop_handlers()
        harness._live_sessions.append(self)
        os.mkdir(self.runtime_dir, 0o700)
        home = os.path.join(self.dir, "home")
        os.mkdir(home)
        config = os.path.join(self.dir, "sway.config")
        red = "#%02x%02x%02x" % SWAY_TITLE
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution %dx%d position 0 0 bg #%02x%02x%02x solid_color\n"
                    % (harness.SCREEN + SWAY_BACKGROUND))
            f.write("default_border normal 2\ndefault_floating_border normal 2\n")
            for state in ("focused", "focused_inactive", "unfocused"):
                f.write("client.%s %s %s #ffffff %s %s\n" % (state, red, red, red, red))
        argv = ["sway", "-c", config]
        if os.geteuid() == 0:
            # Run as nobody: its runtime folder and home its own, the way to
            # them and the configuration open to it.
            os.chmod(self.dir, 0o711)
            for path in (self.runtime_dir, home):
                os.chown(path, NOBODY, NOBODY)
            os.chmod(config, 0o644)
            argv = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"] + argv
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK")}
        env.update({"XDG_RUNTIME_DIR": self.runtime_dir, "HOME": home, "WLR_BACKENDS": "headless",
                    "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"})
        self.sway = self._run(argv, env, "sway")

        def sockets():
            names = os.listdir(self.runtime_dir)
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            return (ipc[0], wayland[0]) if ipc and wayland else None
        try:
            ipc, self.wayland_socket = wait_for(sockets, timeout=30, what="sway's sockets")
            self.ipc = os.path.join(self.runtime_dir, ipc)
            wait_for(lambda: self.outputs(), timeout=20, what="sway's output")
        except BaseException:
            self.stop()
            raise
        return self

    def _run(self, argv, env, name, cwd=None):
        index = len(self.programs)
        out_path = os.path.join(self.dir, "%02d-%s.out" % (index, name))
        err_path = os.path.join(self.dir, "%02d-%s.err" % (index, name))
        with open(out_path, "w") as out, open(err_path, "w") as err:
            popen = harness._start(argv, env=env, cwd=cwd or self.dir, stdout=out, stderr=err,
                                   stdin=subprocess.DEVNULL)
        program = Program(popen, name, out_path, err_path)
        self.programs.append(program)
        return program

    def run(self, argv, env=None, cwd=None, name=None):
        """A program on sway's Wayland display, as on a desktop without X11."""
        full = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "TORVIS_DISPLAY")}
        full.update({"XDG_RUNTIME_DIR": self.runtime_dir, "WAYLAND_DISPLAY": self.wayland_socket})
        full.update(env or {})
        return self._run(argv, full, name or os.path.basename(argv[0]), cwd)

    def msg(self, *args):
        """swaymsg's answer, parsed."""
        env = dict(os.environ, SWAYSOCK=self.ipc)
        done = subprocess.run(["swaymsg", "-r"] + list(args), env=env, capture_output=True, timeout=10)
        if done.returncode != 0:
            raise RuntimeError("swaymsg %s: %s %s" % (" ".join(args), done.stdout, done.stderr))
        return json.loads(done.stdout)

    def outputs(self):
        return [o for o in self.msg("-t", "get_outputs") if o.get("active")]

    def window(self, app_id=APP_ID):
        """The tree's node of the window of app_id, or None."""
        def walk(node):
            if node.get("app_id") == app_id:
                return node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = walk(child)
                if found:
                    return found
            return None
        return walk(self.msg("-t", "get_tree"))

    def screenshot(self, name=None):
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime_dir, WAYLAND_DISPLAY=self.wayland_socket)
        blob = subprocess.run(["grim", "-t", "ppm", "-"], env=env, capture_output=True, timeout=20,
                              check=True).stdout
        if name:
            self._shots += 1
            with open(os.path.join(self.dir, "%02d-%s.ppm" % (self._shots, name)), "wb") as f:
                f.write(blob)
        return parse_ppm(blob)


def box(rect):
    return (rect["x"], rect["y"], rect["width"], rect["height"])


def column_runs(image, x, top, bottom, predicate):
    """The runs of consecutive rows from top to bottom whose pixel at x
    satisfies predicate: (first row, row count) each."""
    runs, start = [], None
    for row in range(top, bottom):
        if predicate(image.pixel(x, row)):
            start = row if start is None else start
        elif start is not None:
            runs.append((start, row - start))
            start = None
    if start is not None:
        runs.append((start, bottom - start))
    return runs


def own_title_colour(rgb):
    """The program's own title bar: neither face nor background nor the
    compositor's red, blue at least as strong as red (its dark blue or grey)."""
    return rgb not in (FACE, SWAY_BACKGROUND, SWAY_TITLE) and rgb[2] >= rgb[0] and sum(rgb) < 600


class SwayTest(unittest.TestCase):
    def setUp(self):
        self._failures = self._problem_count()
        self.session = SwaySession().start()
        self.work = os.path.join(self.session.dir, "work")
        os.makedirs(self.work)
        with open(os.path.join(self.work, PROFILE), "w") as f:
            f.write(profile_text(pos=(100, 100)))

    def _problem_count(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        return len(getattr(result, "errors", [])) + len(getattr(result, "failures", []))

    def tearDown(self):
        failed = self._problem_count() > self._failures
        if failed:
            for program in self.session.programs:
                err = program.stderr().strip()
                if err and program.name != "sway":
                    print("--- %s stderr:\n%s" % (program.name, err[-4000:]))
        self.session.cleanup(keep=failed)

    def start(self):
        self.program = self.session.run([TORVIS], env={"TORVIS_HARDWARE": "emulated", "TORVIS_BEEP": "off"},
                                        cwd=self.work, name="torvis")
        return wait_for(lambda: (lambda n: n if n and n["window_rect"]["width"] > 0 else None)(
            self.session.window()), timeout=20, what="the program's window in sway's tree")

    def settled(self, predicate, what):
        """The window's node once predicate holds for it and its picture is
        drawn (face grey in its middle)."""
        def check():
            node = self.session.window()
            if not node or not predicate(node):
                return None
            x, y, w, h = self.content(node)
            image = self.session.screenshot()
            return (node, image) if image.pixel(x + w // 2, y + h - 4) == FACE else None
        return wait_for(check, timeout=15, interval=0.1, what=what)

    def content(self, node):
        """The window's surface on the screen."""
        rect, inner = node["rect"], node["window_rect"]
        return (rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"])

    def test_decorated_by_sway_then_by_itself_and_closed_by_sway(self):
        node = self.start()
        self.assertEqual(node["name"], TITLE)
        self.assertEqual(node["type"], "floating_con")  # one fixed size: the compositor floats it
        self.assertEqual(self.program.stderr().strip(), "")

        # Server-side decorations: the surface is the frame's inside alone.
        # It may first come at the size with the frame's own decoration,
        # before the compositor's answer reaches the frame.
        node, _ = self.settled(lambda n: n["border"] == "normal", "the window decorated by sway")
        image = self.session.screenshot("server-side")
        server = self.content(node)
        x, y, w, h = server
        # One title bar above the window, the compositor's, with the
        # program's title; none of the program's own inside the surface.
        middle = x + w // 2
        sway_bars = column_runs(image, middle, max(0, y - 60), y + h, lambda rgb: rgb == SWAY_TITLE)
        self.assertEqual(len(sway_bars), 1, (sway_bars, node))
        self.assertLessEqual(sway_bars[0][0] + sway_bars[0][1], y + 2)
        self.assertEqual([r for r in column_runs(image, middle, y, y + h // 2, own_title_colour) if r[1] >= 10], [])
        self.assertEqual(image.pixel(middle, y + 1), FACE)

        # The compositor turns to client-side decorations: the frame's own
        # title bar and edge come back around the same inside.
        self.session.msg('[app_id="%s"] border csd' % APP_ID)
        node, _ = self.settled(lambda n: n["window_rect"]["width"] > w, "the frame's own decoration back")
        image = self.session.screenshot("client-side")
        own = self.content(node)
        self.assertEqual(own[2], w + 2 * OWN_EDGE)
        title_bar = own[3] - h - 2 * OWN_EDGE
        self.assertGreaterEqual(title_bar, 18)
        self.assertEqual(column_runs(image, own[0] + own[2] // 2, max(0, own[1] - 60), own[1] + own[3],
                                     lambda rgb: rgb == SWAY_TITLE), [])
        bars = [r for r in column_runs(image, own[0] + own[2] // 2, own[1], own[1] + own[3] // 2, own_title_colour)
                if r[1] >= 10]
        self.assertEqual(len(bars), 1, bars)
        self.assertLess(bars[0][0] - own[1], 2 * OWN_EDGE)
        self.assertGreaterEqual(bars[0][1], title_bar - 2)

        # And back to the compositor's.
        self.session.msg('[app_id="%s"] border normal' % APP_ID)
        node, _ = self.settled(lambda n: n["window_rect"]["width"] == w, "sway's decoration again")
        self.assertEqual(self.content(node)[2:], server[2:])

        # Closed from the compositor: ended as by Exit, saved, status 0,
        # and the stored position Wayland never gave kept.
        os.remove(os.path.join(self.work, PROFILE))
        self.session.msg('[app_id="%s"] kill' % APP_ID)
        self.assertEqual(self.program.wait(15), 0)
        values = read_profile(os.path.join(self.work, PROFILE))
        self.assertEqual(sorted(values), ["CheckedBoxes", "Options", "WindowPos"])
        self.assertEqual((word(values["WindowPos"], 0), word(values["WindowPos"], 1)), (100, 100))
        wait_for(lambda: self.session.window() is None, timeout=10, what="the window gone from sway's tree")

    def type_keys(self, *argv):
        """Keys through a virtual keyboard of the compositor's (wtype): the
        seat has a keyboard while it types."""
        env = dict(os.environ, XDG_RUNTIME_DIR=self.session.runtime_dir, WAYLAND_DISPLAY=self.session.wayland_socket)
        subprocess.run(["wtype"] + list(argv), env=env, check=True, timeout=10)

    def test_hidden_on_a_compositor_that_does_not_minimise(self):
        # sway ignores set_minimized: the frame stays on the screen. The
        # next input it gets tells the program it is shown again, so that it
        # goes on drawing its readings and answering; Exit saves.
        self.start()
        node, _ = self.settled(lambda n: n["border"] == "normal", "the window decorated by sway")
        area = self.content(node)
        self.type_keys("-M", "shift", "-k", "F10", "-m", "shift", "h")  # the menu, ~Hidden
        self.assertTrue(self.session.window()["visible"])
        self.type_keys("-k", "Shift_L")  # input to the window
        first = self.session.screenshot().region(area)
        wait_for(lambda: self.session.screenshot().region(area) != first, timeout=10, interval=0.2,
                 what="the readings drawn again")
        os.remove(os.path.join(self.work, PROFILE))
        self.type_keys("-M", "shift", "-k", "F10", "-m", "shift", "x")  # the menu, E~xit
        self.assertEqual(self.program.wait(15), 0)
        self.assertEqual(sorted(read_profile(os.path.join(self.work, PROFILE))),
                         ["CheckedBoxes", "Options", "WindowPos"])

if __name__ == "__main__":
    unittest.main()
