"""The program end to end on emulated boards, on the real display under Xvfb
(bare and with openbox): start-up, readings, alarms and their sound, the
popup menu, views, the setup dialog, exit and the profile, the no-chip box,
and the switches."""

import os
import signal
import stat
import unittest

import harness
from harness import SessionTestCase, is_red, wait_for

TORVIS = harness.build_path("shell", "torvis")
SCENARIOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios")
TITLE = "Calvane"
PROFILE = "torvis.INI"

OPT_TITLEBAR, OPT_ALWAYS_ON_TOP, OPT_CELSIUS = 0x0002, 0x0004, 0x0008
OPT_VIEW_FANS = 0x0020
DEFAULT_FLAGS = OPT_TITLEBAR | OPT_CELSIUS


def words(values):
    """Little-endian 16-bit words as the profile's hex bytes."""
    return " ".join("%02X %02X" % (v & 0xFF, (v >> 8) & 0xFF) for v in values)


def options_block(interval=2000, flags=DEFAULT_FLAGS):
    # reserved1, refreshInterval, voltageLimit, rpmLimit, reserved2,
    # temperatureLimit, sliderSelect, optionFlags
    return words([0, interval, 5, 20, 50, 60, 5016, flags])


def checked_block(checked_ids=()):
    entries = []
    for box_id in range(3001, 3013):
        entries.append("%02X %02X %02X" % (box_id & 0xFF, box_id >> 8, 1 if box_id in checked_ids else 0))
    return " ".join(entries)


def profile_text(interval=2000, flags=DEFAULT_FLAGS, checked_ids=(), pos=(100, 100)):
    return ("[Calvane]\nWindowPos=%s\nOptions=%s\nCheckedBoxes=%s\n"
            % (words(pos), options_block(interval, flags), checked_block(checked_ids)))


def read_profile(path):
    """{key: bytes} of the program's group in a profile file."""
    values, group = {}, None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                group = line[1:-1]
            elif group == "Calvane" and "=" in line:
                key, _, text = line.partition("=")
                values[key] = bytes(int(b, 16) for b in text.split())
    return values


def on_screen(geometry):
    """Whether a window of that geometry shows anything on the screen."""
    x, y, w, h = geometry
    return w > 1 and h > 1 and x < harness.SCREEN[0] and y < harness.SCREEN[1] and x + w > 0 and y + h > 0


def word(blob, index):
    return blob[2 * index] | (blob[2 * index + 1] << 8)


BACKGROUND = (204, 204, 204)


def temperature_rows(image, geometry):
    """The pixels of the three rows of the Temperatures box (check box and
    reading), top first, each from its own top-left corner; None while three
    rows cannot be told apart. Two rows showing the same text in the same
    colour, both checked or both not, are equal. The box spans (60, 2) to
    (113, 34) in dialog units of the main dialog (116 wide); the rows are
    what is inked between its title and its lower edge."""
    x, y, w, h = geometry
    unit = w / 116
    left, right = int(x + 62 * unit), int(x + 110 * unit)
    top, bottom = int(y + h - 28 * unit), int(y + h - 3 * unit)
    runs = []
    for row in range(top, bottom):
        if any(image.pixel(col, row) != BACKGROUND for col in range(left, right)):
            if runs and runs[-1][-1] == row - 1:
                runs[-1].append(row)
            else:
                runs.append([row])
    # A row is a check box high (6 units); the title's tails and the box's
    # edge are thin lines.
    runs = [r for r in runs if len(r) >= 2 * unit]
    if len(runs) != 3:
        return None
    return [tuple(image.pixel(col, row) for row in r for col in range(left, right)) for r in runs]


def rows_alike(image, geometry, a, b):
    """Whether temperature rows a and b (0 is Temp1) show the same."""
    rows = temperature_rows(image, geometry)
    return rows is not None and rows[a] == rows[b]


class TorvisTestCase(SessionTestCase):
    def setUp(self):
        super().setUp()
        self.work = os.path.join(self.session.dir, "work")
        os.makedirs(self.work)
        self.beeps = os.path.join(self.session.dir, "beeps.log")

    def write_profile(self, text):
        with open(os.path.join(self.work, PROFILE), "w") as f:
            f.write(text)

    def start(self, scenario=None, args=(), switches=None, wait=True):
        env = {"TORVIS_HARDWARE": "emulated", "TORVIS_BEEP": "log:" + self.beeps}
        if scenario:
            env["TORVIS_SCENARIO"] = os.path.join(SCENARIOS, scenario)
        if switches is not None:
            env["TORVIS"] = switches
        self.program = self.session.run([TORVIS] + list(args), env=env, cwd=self.work, name="torvis")
        if wait:
            self.window = wait_for(lambda: [w for w in self.session.windows(TITLE)
                                            if on_screen(self.session.geometry(w))],
                                   timeout=20, what="the program's window")[0]
            self.geometry = self.session.settled_geometry(self.window)
        return self.program

    def beep_lines(self):
        try:
            with open(self.beeps) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def red_pixels(self, image=None):
        image = image or self.session.screenshot()
        return image.count(self.session.geometry(self.window), is_red)

    def open_menu(self):
        """Right click in the window, away from the check boxes; the popup's id."""
        x, y, w, h = self.session.geometry(self.window)
        before = set(self.session.windows_of(self.program.pid))
        screen = self.session.screenshot()
        self.session.click(x + w // 2, y + h - 4, button=3)
        popup = wait_for(lambda: set(self.session.windows_of(self.program.pid)) - before,
                         what="the popup menu").pop()
        wait_for(lambda: self.session.map_state(popup) == "IsViewable", what="the popup menu mapped")
        self.session.settled_geometry(popup, quiet=0.1)
        self.session.wait_drawn(popup, screen, what="the popup menu on the screen")
        return popup

    def exit_through_menu(self):
        self.open_menu()
        self.session.key("x")  # E~xit
        self.assertEqual(self.program.wait(15), 0)

    def menu_keys(self, *keys):
        """Opens the popup menu and types keys into it; the popup's id. The
        pointer leaves the menu first, so no item is under it; the first Down
        selects the first item."""
        popup = self.open_menu()
        self.session.move_and_wait(harness.SCREEN[0] - 10, 10)
        self.session.key(*keys)
        return popup

    def choose_view(self, position):
        """The view at position (0 "All" .. 4 "Fans & Temp") of the Views submenu;
        the frame's geometry once it has settled."""
        before = self.session.geometry(self.window)
        self.menu_keys("Down", "Down", "Down", "Right", *(["Down"] * position), "Return")  # Views
        if position != 0:
            self.session.wait_geometry(self.window, lambda g: g != before, what="the view to change")
        return self.session.settled_geometry(self.window)

    def profile(self):
        return read_profile(os.path.join(self.work, PROFILE))


class StartTest(TorvisTestCase):
    def test_window_at_the_default_place_with_changing_readings(self):
        self.start()
        x, y, w, h = self.geometry
        # 100, 100 from the screen's lower-left corner.
        self.assertEqual((x, y + h), (100, harness.SCREEN[1] - 100))
        self.assertGreater(w, 50)
        self.assertGreater(h, 30)
        # The lively demo board changes its readings; the labels follow.
        first = self.session.screenshot("first").region(self.geometry)
        self.session.wait_screen(lambda im: im.region(self.geometry) != first, timeout=10,
                                 what="the readings to change")

    def test_exit_through_the_menu_writes_the_three_values(self):
        self.start(scenario="steady.scn")
        self.exit_through_menu()
        values = self.profile()
        self.assertEqual(sorted(values), ["CheckedBoxes", "Options", "WindowPos"])
        self.assertEqual(values["WindowPos"], bytes([100, 0, 100, 0]))
        self.assertEqual(len(values["Options"]), 16)
        self.assertEqual(word(values["Options"], 1), 2000)
        self.assertEqual(word(values["Options"], 7), DEFAULT_FLAGS)
        self.assertEqual(values["CheckedBoxes"], bytes.fromhex(checked_block().replace(" ", "")))

    def test_moved_window_is_stored_at_its_new_place(self):
        self.start(scenario="steady.scn")
        x, y, w, h = self.geometry
        start = (x + w // 2, y + h - 4)  # the lowest pixels: inside, below every check box
        self.session.drag(start, (start[0] + 60, start[1] - 40))
        self.session.wait_geometry(self.window, lambda g: g[:2] != (x, y),
                                   what="the window to follow the drag")
        moved = self.session.settled_geometry(self.window)
        self.exit_through_menu()
        pos = self.profile()["WindowPos"]
        # The lower-left corner where the window ended up, from the screen's lower-left.
        self.assertEqual((word(pos, 0), word(pos, 1)),
                         (moved[0], harness.SCREEN[1] - moved[1] - moved[3]))
        self.assertNotEqual((word(pos, 0), word(pos, 1)), (100, 100))

    def test_session_signals_end_as_exit_does_and_save(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name):
                profile = os.path.join(self.work, PROFILE)
                if os.path.exists(profile):
                    os.remove(profile)
                self.write_profile(profile_text(pos=(150, 120)))
                self.start(scenario="steady.scn")
                x, y, w, h = self.geometry
                unit = w / 116  # the main dialog is 116 dialog units wide
                # CHK_TEMP1 spans (64, 20) to (108, 26) in dialog units: checked now, stored at the end.
                box = (int(x + 64 * unit), int(y + h - 27 * unit), int(8 * unit), int(8 * unit))
                before = self.session.screenshot().region(box)
                self.session.click(int(x + 86 * unit), int(y + h - 23 * unit))
                self.session.wait_screen(lambda im: im.region(box) != before, timeout=10,
                                         what="the box to show its check")
                os.kill(self.program.pid, sig)
                self.assertEqual(self.program.wait(15), 0, self.program.stderr())
                values = self.profile()
                self.assertEqual(values["WindowPos"], bytes([150, 0, 120, 0]))
                self.assertEqual(values["CheckedBoxes"], bytes.fromhex(checked_block((3010,)).replace(" ", "")))
                self.assertEqual(word(values["Options"], 1), 2000)

    def test_a_profile_that_is_a_fifo_gives_the_defaults_and_stays(self):
        profile = os.path.join(self.work, PROFILE)
        if os.path.exists(profile):
            os.remove(profile)
        os.mkfifo(profile)  # without a writer: reading it would hang the start
        self.start(scenario="steady.scn")
        x, y, w, h = self.geometry
        self.assertEqual((x, y + h), (100, harness.SCREEN[1] - 100))
        os.kill(self.program.pid, signal.SIGTERM)
        self.assertEqual(self.program.wait(15), 0, self.program.stderr())
        self.assertTrue(stat.S_ISFIFO(os.lstat(profile).st_mode))
        self.assertEqual(self.program.stderr(),
                         "torvis: the settings in %s are not used: it is a FIFO, not a regular file; "
                         "it is left as it is\n" % os.path.realpath(profile))
        os.remove(profile)

    def test_a_lost_display_saves_and_ends_with_status_3(self):
        self.write_profile(profile_text(pos=(150, 120), interval=3000))
        self.start(scenario="steady.scn")
        xvfb = self.session.programs[0]
        xvfb.popen.kill()
        xvfb.wait(10)
        self.assertEqual(self.program.wait(15), 3, self.program.stderr())
        lines = self.program.stderr().splitlines()
        self.assertEqual([l for l in lines if "display" in l],
                         ["torvis: lost the connection to the display (the X server closed the connection); "
                          "saving the settings, then ending with status 3"])
        values = self.profile()
        self.assertEqual(values["WindowPos"], bytes([150, 0, 120, 0]))
        self.assertEqual(word(values["Options"], 1), 3000)
        self.assertEqual(len(values["CheckedBoxes"]), 36)

    def test_no_chip_shows_one_box_and_ends_with_status_0(self):
        self.start(scenario="no_chip.scn", wait=False)
        # What a person sees: windows of that title with an area on the screen.
        shown = lambda: [w for w in self.session.windows(TITLE)  # noqa: E731
                         if on_screen(self.session.geometry(w))]
        box = wait_for(shown, timeout=20, what="the message box")[0]
        # Once the box has its picture, a main window shown before it or
        # with it would be on the screen too.
        x, y, w, h = self.session.geometry(box)
        self.session.wait_screen(lambda im: im.count((x, y, w, h), lambda rgb: rgb == BACKGROUND) > w * h // 2,
                                 what="the message box's picture")
        self.assertEqual(shown(), [box])
        x, y, w, h = self.session.geometry(box)
        self.assertGreater(w, 100)
        self.session.move(*self.centre(box))
        self.session.key("Return")
        self.assertEqual(self.program.wait(15), 0)
        self.assertFalse(os.path.exists(os.path.join(self.work, PROFILE)))

    def centre(self, window):
        x, y, w, h = self.session.geometry(window)
        return x + w // 2, y + h // 2


    def test_lost_x_server_ends_with_one_clear_line(self):
        self.start(scenario="steady.scn")
        xvfb = self.session.programs[0]
        os.killpg(xvfb.pid, 9)
        xvfb.wait(10)
        status = self.program.wait(15)
        self.assertGreater(status, 0)  # an orderly end with a failure status, not a signal
        lines = [line for line in self.program.stderr().splitlines() if "lost" in line]
        self.assertEqual(len(lines), 1, self.program.stderr())
        self.assertIn("X server", lines[0])


class AlarmTest(TorvisTestCase):
    def test_hot_temperature_turns_red_and_sounds_when_checked(self):
        self.write_profile(profile_text(interval=1000, checked_ids=(3010,)))
        self.start(scenario="hot_later.scn")
        # Temp2 reads as Temp3 after a second: a refresh or more after the start.
        cool = self.session.wait_screen(lambda im: rows_alike(im, self.geometry, 1, 2),
                                        what="Temp2 to read as Temp3")
        self.session.save_png("cool")
        self.assertEqual(self.red_pixels(cool), 0)
        self.assertEqual(self.beep_lines(), [])
        self.session.wait_screen(lambda im: im.count(self.geometry, is_red) > 10, timeout=15,
                                 what="the hot temperature in red")
        wait_for(lambda: self.beep_lines()[:2] == ["1000 100", "2000 100"], timeout=10,
                 what="the two-tone alarm")
        self.assertTrue(all(line in ("1000 100", "2000 100") for line in self.beep_lines()))

    def test_checking_a_box_by_pointer_arms_its_alarm_and_is_stored(self):
        self.write_profile(profile_text(interval=1000))
        self.start(scenario="hot_later.scn")
        x, y, w, h = self.geometry
        unit = w / 116  # the main dialog is 116 dialog units wide
        # CHK_TEMP1 spans (64, 20) to (108, 26) in dialog units.
        self.session.click(int(x + 86 * unit), int(y + h - 23 * unit))
        self.session.wait_screen(lambda im: im.count(self.geometry, is_red) > 10, timeout=15,
                                 what="the hot temperature in red")
        wait_for(lambda: self.beep_lines()[:2] == ["1000 100", "2000 100"], timeout=10,
                 what="the two-tone alarm")
        self.exit_through_menu()
        boxes = self.profile()["CheckedBoxes"]
        self.assertEqual(boxes, bytes.fromhex(checked_block((3010,)).replace(" ", "")))

    def test_alarm_of_an_unchecked_channel_is_red_but_silent(self):
        self.write_profile(profile_text(interval=1000))
        self.start(scenario="hot_later.scn")
        self.session.wait_screen(lambda im: im.count(self.geometry, is_red) > 10, timeout=15,
                                 what="the hot temperature in red")
        # Two seconds after Temp1, Temp2 turns as hot: refreshes with the
        # alarm on have passed once both read alike.
        self.session.wait_screen(lambda im: rows_alike(im, self.geometry, 0, 1), timeout=15,
                                 what="Temp2 to read as the hot Temp1")
        self.assertEqual(self.beep_lines(), [])

    def test_stalled_fan_turns_red_and_sounds(self):
        self.write_profile(profile_text(interval=1000, checked_ids=(3001,)))
        self.start(scenario="fan_stall.scn")
        # Temp2 reads as Temp3 after two seconds, while the baseline is still learnt.
        early = self.session.wait_screen(lambda im: rows_alike(im, self.geometry, 1, 2),
                                         what="Temp2 to read as Temp3")
        self.assertEqual(self.red_pixels(early), 0)
        self.session.wait_screen(lambda im: im.count(self.geometry, is_red) > 10, timeout=30,
                                 what="the stalled fan in red")
        wait_for(lambda: self.beep_lines()[:2] == ["1000 100", "2000 100"], timeout=10,
                 what="the two-tone alarm")


def lower_left(geometry):
    x, y, w, h = geometry
    return x, y + h


class ViewTest(TorvisTestCase):
    def test_views_resize_the_frame_around_their_groups(self):
        self.start(scenario="steady.scn")
        full = self.geometry
        views = {name: self.choose_view(i) for i, name in
                 [(3, "fans"), (1, "voltages"), (2, "temperatures"), (4, "fans_temp")]}
        for name, g in views.items():
            self.assertEqual(lower_left(g), lower_left(full), name)
            self.assertLess(g[2], full[2], name)
            self.assertLess(g[3], full[3], name)
        # Fans and Temperatures are boxes of the same height; "Fans & Temp" is
        # as high as they are and as wide as the Voltages box.
        self.assertEqual(views["fans"][3], views["temperatures"][3])
        self.assertEqual(views["fans_temp"][3], views["fans"][3])
        self.assertEqual(views["fans_temp"][2], views["voltages"][2])
        self.assertLess(views["voltages"][3], views["fans"][3])
        self.assertGreater(views["fans"][2], views["temperatures"][2])
        # "All" gives back the start size at the same corner.
        self.assertEqual(self.choose_view(0), full)

    def test_view_is_stored_and_comes_back(self):
        self.start(scenario="steady.scn")
        fans = self.choose_view(3)
        self.exit_through_menu()
        self.assertEqual(word(self.profile()["Options"], 7) & 0x00F0, OPT_VIEW_FANS)
        self.start(scenario="steady.scn")
        self.assertEqual(self.geometry, fans)


class WindowOptionTest(TorvisTestCase):
    def test_double_click_outside_the_groups_takes_the_title_bar_off_and_back(self):
        self.start(scenario="steady.scn")
        x, y, w, h = full = self.geometry
        point = (x + w // 2, y + h - 4)  # below the group boxes
        self.session.double_click(*point)
        self.session.wait_geometry(self.window, lambda g: g != full, what="the title bar to go")
        bare = self.session.settled_geometry(self.window)
        self.assertEqual(bare[2], w)
        self.assertLess(bare[3], h)
        self.assertEqual(lower_left(bare), lower_left(full))
        self.session.wait_out_double_click()  # a double click of its own, not a third click
        self.session.double_click(bare[0] + w // 2, bare[1] + bare[3] - 4)
        self.session.wait_geometry(self.window, lambda g: g == full, what="the title bar to come back")

    def test_hidden_window_comes_back_from_the_window_list(self):
        self.start(scenario="steady.scn")
        self.menu_keys("h")  # ~Hidden
        self.session.wait_no_window(TITLE)
        if self.session.wm == "none":
            self.assertNotEqual(self.session.map_state(self.window), "IsViewable")
            return
        self.assertIn(self.window, self.session.client_list())
        self.session.activate(self.window)
        self.session.wait_window(TITLE)
        self.assertEqual(self.session.settled_geometry(self.window), self.geometry)

    def test_always_on_top_keeps_the_window_over_another(self):
        self.start(scenario="steady.scn")
        x, y, w, h = self.geometry
        body = (x, y + 30, w, h - 30)  # below the title bar, whose colour follows activation
        alone = self.session.screenshot().region(body)
        popup = self.menu_keys("p")  # Always on to~p
        # The menu posts its command as it closes; the option is on from there.
        wait_for(lambda: popup not in self.session.windows_of(self.program.pid), what="the menu to close")
        if harness.WM == "openbox":
            wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.session.property(self.window, "_NET_WM_STATE"),
                     what="the window manager to keep the window above")
        # Another program's window over it.
        demo = self.session.run([harness.build_path("tests", "e2e", "pm_demo"), "--at", str(x - 20),
                                 str(harness.SCREEN[1] - (y + h) - 20)], name="pm_demo")
        other = self.session.wait_window("PM Demo")
        if harness.WM == "openbox":
            # The window manager stacks the other window below it from the start.
            self.session.settled_geometry(other)
            ox, oy, ow, oh = self.session.geometry(other)
            beside = (ox + 5, oy + oh - 15, 10, 10)  # inside the other window's lower-left corner, clear of the program
            self.session.wait_screen(lambda im: im.count(beside, lambda rgb: rgb == BACKGROUND) > 50,
                                     what="the other window drawn")
            self.assertEqual(self.session.screenshot().region(body), alone)
            stacking = self.session.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
            ids = [int(v, 16) for v in stacking.split("#", 1)[1].replace(",", " ").split()]
            self.assertLess(ids.index(other), ids.index(self.window))
        else:
            # Without a window manager the next refresh raises it again.
            self.session.wait_screen(lambda im: im.region(body) != alone, timeout=5,
                                     what="the other window over the program")
            self.session.wait_screen(lambda im: im.region(body) == alone, timeout=6,
                                     what="the program raised over it")
        self.assertTrue(demo.running())


class SetupTest(TorvisTestCase):
    def open_setup(self):
        self.menu_keys("Down", "Return")  # ~Setup...
        dialog = self.session.wait_window("Setup Dialog")
        x, y, w, h = self.session.settled_geometry(dialog)
        # Both windows are a dialog template (main 116 x 60, setup 190 x 77
        # dialog units) inside the same border and title bar, so their
        # difference gives the size of a dialog unit, and then the border.
        main_w, main_h = self.geometry[2], self.geometry[3]
        sx, sy = (w - main_w) / (190 - 116), (h - main_h) / (77 - 60)
        border = (main_w - 116 * sx) / 2
        return lambda dx, dy: (int(x + border + dx * sx), int(y + h - border - dy * sy))

    def click_for_a_new_interval(self, at, point):
        """Clicks point and waits until the interval's text below the scroll
        bar, (12, 28) to (86, 36), shows the change."""
        (left, top), (right, bottom) = at(12, 36), at(86, 28)
        text = (left, top, right - left, bottom - top)
        before = self.session.screenshot().region(text)
        self.session.click(*point)
        self.session.wait_screen(lambda im: im.region(text) != before, what="the new interval")

    def test_interval_change_with_ok_is_kept(self):
        self.start(scenario="steady.scn")
        at = self.open_setup()
        right_arrow = at(89 - 4, 40)  # the scroll bar spans (10, 36) to (89, 44)
        for _ in range(2):
            self.click_for_a_new_interval(at, right_arrow)
        self.session.click(*at(35 + 19, 7 + 6))  # OK
        self.session.wait_no_window("Setup Dialog")
        self.exit_through_menu()
        self.assertEqual(word(self.profile()["Options"], 1), 2200)

    def test_the_keyboard_reaches_the_slider(self):
        self.start(scenario="steady.scn")
        at = self.open_setup()
        (left, top), (right, bottom) = at(12, 36), at(86, 28)
        text = (left, top, right - left, bottom - top)
        before = self.session.screenshot().region(text)
        # From OK, where the dialog opens: Cancel, the unit, then the slider.
        self.session.key("Tab", "Tab", "Tab", "Right")
        self.session.wait_screen(lambda im: im.region(text) != before, what="the new interval")
        self.session.key("Return")  # OK, the default button
        self.session.wait_no_window("Setup Dialog")
        self.exit_through_menu()
        self.assertEqual(word(self.profile()["Options"], 1), 2100)

    def test_cancel_keeps_the_interval(self):
        self.start(scenario="steady.scn")
        at = self.open_setup()
        self.click_for_a_new_interval(at, at(89 - 4, 40))
        self.session.click(*at(120 + 19, 7 + 6))  # Cancel
        self.session.wait_no_window("Setup Dialog")
        self.exit_through_menu()
        self.assertEqual(word(self.profile()["Options"], 1), 2000)


class SwitchTest(TorvisTestCase):
    def test_switch_from_the_environment_applies_and_is_saved(self):
        self.start(scenario="steady.scn")
        with_title = self.geometry
        self.exit_through_menu()
        os.remove(os.path.join(self.work, PROFILE))

        self.start(scenario="steady.scn", switches="I-")
        without = self.geometry
        self.assertEqual(without[2], with_title[2])
        self.assertLess(without[3], with_title[3])
        # Same lower-left corner.
        self.assertEqual(without[1] + without[3], with_title[1] + with_title[3])
        self.exit_through_menu()
        self.assertFalse(word(self.profile()["Options"], 7) & OPT_TITLEBAR)

    def test_hidden_start_switch_keeps_the_window_off_the_screen_until_chosen(self):
        self.write_profile(profile_text(interval=1000, checked_ids=(3010,)))
        self.start(scenario="hot_later.scn", args=["-H+"], wait=False)
        listed = lambda: [w for w in self.session.windows(TITLE, visible=False)  # noqa: E731
                          if w in self.session.client_list()]
        if self.session.wm == "none":
            # The alarm sounds from the refreshes of a started program, whose
            # window would be on the screen by then.
            wait_for(lambda: self.beep_lines()[:2] == ["1000 100", "2000 100"], timeout=15,
                     what="the alarm of the hidden program")
            self.assertEqual([w for w in self.session.windows(TITLE) if on_screen(self.session.geometry(w))], [])
            self.assertTrue(self.program.running())
            return
        window = wait_for(listed, timeout=20, what="the hidden window in the window list")[0]
        self.assertEqual(self.session.windows(TITLE), [])
        self.session.activate(window)
        self.session.wait_window(TITLE)
        x, y, w, h = self.session.settled_geometry(window)
        self.assertEqual((x, y + h), (100, harness.SCREEN[1] - 100))

    def test_hidden_start_mapped_from_outside_paints_and_works(self):
        """Without a window manager there is no window list: a hidden frame
        mapped by another client counts as chosen there. It must show its
        readings and take the pointer, and the menu's Exit must end it."""
        if self.session.wm != "none":
            self.skipTest("a window manager lists the hidden frame instead")
        self.start(scenario="steady.scn", args=["-H+"], wait=False)
        window = wait_for(lambda: self.session.windows(TITLE, visible=False), timeout=20,
                          what="the hidden window")[0]
        self.session.x("xdotool", "windowmap", str(window))
        self.window = self.session.wait_window(TITLE)
        self.geometry = self.session.settled_geometry(self.window)
        x, y, w, h = self.geometry
        dark = lambda rgb: max(rgb) < 40  # noqa: E731
        self.session.wait_screen(lambda im: im.count(self.geometry, dark) < w * h // 2, timeout=10,
                                 what="the mapped window to show its picture")
        self.exit_through_menu()

    def test_switch_on_the_command_line_applies_and_leaves_the_profile_alone(self):
        stored = profile_text(pos=(200, 150))
        self.write_profile(stored)
        self.start(scenario="steady.scn", args=["/I-"])
        x, y, w, h = self.geometry
        self.assertEqual((x, y + h), (200, harness.SCREEN[1] - 150))
        self.exit_through_menu()
        with open(os.path.join(self.work, PROFILE)) as f:
            self.assertEqual(f.read(), stored)


if __name__ == "__main__":
    unittest.main()
