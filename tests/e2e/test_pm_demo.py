"""The window system on the real display: the demo program driven with the
pointer and the keyboard under Xvfb, bare and with openbox."""

import unittest

import harness
from harness import SessionTestCase, is_red, wait_for

DEMO = harness.build_path("tests", "e2e", "pm_demo")
TITLE = "PM Demo"

# Command and control ids of the demo program.
CMD_DIALOG, CMD_MSGBOX, CMD_HIDE, CMD_EXIT = 501, 502, 503, 505
FRAME_CHECK = 103
CHK_SOUND, CHK_LIGHT, RAD_SLOW, RAD_MEDIUM, RAD_FAST = 611, 612, 621, 622, 623
SWP_MINIMIZE, SWP_RESTORE = 0x0400, 0x1000
DID_OK, DID_CANCEL = 1, 2
MBID_YES = 6


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


class Demo:
    """One running demo program and what it has written so far."""

    def __init__(self, session, *args):
        self.session = session
        self.program = session.run([DEMO] + list(args), name="pm_demo")
        self.title = TITLE
        if "--title" in args:
            self.title = args[list(args).index("--title") + 1]
        self.window = session.wait_window(self.title)
        wait_for(lambda: "rect check" in self.program.stdout(), what="the demo's control rectangles")
        session.settled_geometry(self.window)  # placed for good (a window manager may still move it)
        self.mark = 0

    def lines(self):
        return self.program.stdout().splitlines()

    def rects(self):
        found = {}
        for line in self.lines():
            parts = line.split()
            if len(parts) == 6 and parts[0] == "rect":
                found[parts[1]] = tuple(int(v) for v in parts[2:])  # the latest one counts
        return found

    def rect(self, name, timeout=10):
        return wait_for(lambda: self.rects().get(name), timeout=timeout, what="rect " + name)

    def events(self, prefix):
        """Event lines starting with prefix written since the last mark."""
        return [line for line in self.lines()[self.mark:] if line.startswith(prefix)]

    def expect(self, prefix, timeout=10):
        """Waits for an event line starting with prefix after the mark; returns it."""
        found = wait_for(lambda: self.events(prefix), timeout=timeout, what="event %r" % prefix)
        return found[0]

    def set_mark(self):
        self.mark = len(self.lines())


class DemoTestCase(SessionTestCase):
    def start_demo(self, *args):
        return Demo(self.session, *args)

    def open_menu(self, demo):
        """Right click in the client; the popup's id and the point, once the
        menu is on the screen (as a person sees it before the next key)."""
        client = demo.rect("client")
        point = (client[0] + client[2] - 40, client[1] + 30)
        demo.set_mark()
        before = set(self.session.windows_of(demo.program.pid))
        screen = self.session.screenshot()
        self.session.click(*point, button=3)
        demo.expect("button2down")
        popup = wait_for(lambda: set(self.session.windows_of(demo.program.pid)) - before,
                         what="the popup menu").pop()
        self.session.settled_geometry(popup, quiet=0.1)
        self.session.wait_drawn(popup, screen, what="the popup menu on the screen")
        return popup, point


class FrameTest(DemoTestCase):
    def test_frame_appears_where_and_as_large_as_asked(self):
        demo = self.start_demo("--at", "100", "300")
        x, y, w, h = self.session.geometry(demo.window)
        self.assertEqual((w, h), (300, 160))
        # 300 pixels above the screen's lower edge, converted to a top-left origin.
        self.assertEqual((x, y), (100, harness.SCREEN[1] - 300 - 160))
        self.assertEqual(demo.rect("frame"), (x, y, w, h))

    def test_red_label_is_red_on_the_screen(self):
        demo = self.start_demo()
        red, black = demo.rect("red"), demo.rect("black")
        image = self.session.wait_screen(lambda im: im.count(red, is_red) > 20,
                                         what="red text in the red label")
        self.assertEqual(image.count(black, is_red), 0)
        dark = lambda rgb: max(rgb) < 80  # noqa: E731
        self.assertGreater(image.count(black, dark), 20, "the black label shows no text")
        self.assertEqual(image.count(red, dark), 0)

    def test_click_toggles_a_check_box_and_repaints_it(self):
        demo = self.start_demo()
        check = demo.rect("check")
        before = self.session.screenshot().region(check)
        self.session.click(*centre(check))
        self.assertEqual(demo.expect("control %d" % FRAME_CHECK), "control %d 1" % FRAME_CHECK)
        checked = self.session.wait_screen(lambda im: im.region(check) != before,
                                           what="the check mark").region(check)
        demo.set_mark()
        self.session.wait_out_double_click()  # a second click, not a double click
        self.session.click(*centre(check))
        self.assertEqual(demo.expect("control %d" % FRAME_CHECK), "control %d 0" % FRAME_CHECK)
        self.session.wait_screen(lambda im: im.region(check) != checked, what="the check mark to go")

    def test_drag_moves_the_frame_by_the_pointer_offset(self):
        demo = self.start_demo("--at", "100", "300")
        x, y, w, h = self.session.geometry(demo.window)
        client = demo.rect("client")
        # A point of the client away from its controls.
        start = (client[0] + client[2] - 20, client[1] + client[3] - 15)
        self.session.drag(start, (start[0] + 150, start[1] + 90), steps=12)
        demo.expect("button1down")
        moved = self.session.wait_geometry(demo.window, lambda g: g[:2] != (x, y),
                                           what="the frame to move")
        self.assertEqual(moved, (x + 150, y + 90, w, h))

    def test_drag_goes_on_when_the_pointer_leaves_the_window(self):
        demo = self.start_demo("--at", "100", "300")
        x, y, w, h = self.session.geometry(demo.window)
        client = demo.rect("client")
        start = (client[0] + client[2] - 20, client[1] + client[3] - 15)
        # Two big steps: the pointer is far outside the frame before the frame follows.
        self.session.drag(start, (start[0] + 400, start[1] - 200), steps=2)
        moved = self.session.wait_geometry(demo.window, lambda g: g[:2] == (x + 400, y - 200),
                                           what="the frame to follow the pointer")
        self.assertEqual(moved[2:], (w, h))

    def test_double_click_is_reported_once(self):
        demo = self.start_demo()
        client = demo.rect("client")
        point = (client[0] + client[2] - 20, client[1] + client[3] - 15)
        self.session.double_click(*point)
        demo.expect("button1dblclk")
        # Two clicks further apart than the double-click time are no double click.
        self.session.wait_out_double_click()
        self.session.click(*point)
        wait_for(lambda: len(demo.events("button1down")) == 2, what="the first single click")
        self.session.wait_out_double_click()
        self.session.click(*point)
        # A key after the clicks: once it is reported, so is all that the
        # clicks gave.
        self.session.key("a")
        demo.expect("char")
        reported = [line.split()[0] for line in demo.lines()[demo.mark:]
                    if line.startswith(("button1", "char"))]
        self.assertEqual(reported, ["button1down", "button1dblclk", "button1down", "button1down", "char"])

    def test_keys_reach_the_focused_window(self):
        demo = self.start_demo()
        self.session.move(*centre(demo.rect("client")))
        self.session.click(*centre(demo.rect("client")))
        demo.set_mark()
        self.session.key("a")
        self.assertEqual(demo.expect("char"), "char 0 97")

    def test_raise_puts_the_frame_over_another_window(self):
        a = self.start_demo("--title", "Demo A", "--at", "100", "300", "--raise-every", "3000")
        # The client only: the title bar changes colour with activation.
        frame_a = a.rect("client")
        alone = self.session.screenshot().region(frame_a)
        # Start the other window right after a raise, so it covers A for a while.
        a.expect("timer", timeout=10)
        a.set_mark()
        self.start_demo("--title", "Demo B", "--at", "180", "260")
        self.session.wait_screen(lambda im: im.region(frame_a) != alone, timeout=5,
                                 what="Demo B to cover Demo A")
        a.expect("timer", timeout=10)
        self.session.wait_screen(lambda im: im.region(frame_a) == alone, timeout=5,
                                 what="Demo A to be raised over Demo B")


class NoDisplayTest(DemoTestCase):
    def test_without_an_x_display_the_program_ends_with_a_clear_message(self):
        program = self.session.run([DEMO], env={"DISPLAY": None}, name="pm_demo")
        self.assertNotEqual(program.wait(15), 0)
        self.assertIn("DISPLAY", program.stderr())

    def test_without_any_display_chosen_or_set_the_program_says_none_is_available(self):
        program = self.session.run([DEMO], env={"DISPLAY": None, "TORVIS_DISPLAY": None}, name="pm_demo")
        self.assertNotEqual(program.wait(15), 0)
        self.assertIn("no screen to show the windows on: DISPLAY is not set", program.stderr())


class PopupMenuTest(DemoTestCase):
    def assert_closed_without_a_command(self, demo, popup):
        wait_for(lambda: popup not in self.session.windows_of(demo.program.pid),
                 what="the popup menu to close")
        # The frame takes the pointer again afterwards; a command the menu
        # gave as it closed comes before this click's report.
        self.session.click(*centre(demo.rect("check")))
        demo.expect("control %d 1" % FRAME_CHECK)
        self.assertEqual(demo.events("command"), [])

    def test_outside_click_closes_the_menu_without_a_command(self):
        demo = self.start_demo()
        popup, _ = self.open_menu(demo)
        self.session.click(900, 700)
        self.assert_closed_without_a_command(demo, popup)

    def test_escape_closes_the_menu_without_a_command(self):
        demo = self.start_demo()
        popup, _ = self.open_menu(demo)
        self.session.key("Escape")
        self.assert_closed_without_a_command(demo, popup)

    def test_clicking_an_item_sends_its_command(self):
        demo = self.start_demo()
        popup, _ = self.open_menu(demo)
        x, y, w, h = self.session.geometry(popup)
        # The first of five rows is "~Dialog...".
        self.session.click(x + w // 2, y + h // 10)
        self.assertEqual(demo.expect("command"), "command %d" % CMD_DIALOG)
        self.session.wait_window("Demo Dialog")
        self.session.key("Escape")
        self.assertEqual(demo.expect("dialog"), "dialog %d" % DID_CANCEL)

    def test_mnemonic_and_arrow_keys_choose_items(self):
        demo = self.start_demo()
        self.open_menu(demo)
        self.session.key("m")
        self.assertEqual(demo.expect("command"), "command %d" % CMD_MSGBOX)
        box = self.session.wait_window("Demo Box")
        self.session.move(*centre(self.session.geometry(box)))
        self.session.key("Return")
        self.assertEqual(demo.expect("msgbox"), "msgbox %d" % MBID_YES)
        self.session.wait_no_window("Demo Box")
        # Nothing is selected as the menu opens: Down three times, then Enter: "~Hide".
        self.open_menu(demo)
        self.session.key("Down", "Down", "Down", "Return")
        self.assertEqual(demo.expect("command"), "command %d" % CMD_HIDE)

    def test_exit_ends_the_program(self):
        demo = self.start_demo()
        self.open_menu(demo)
        self.session.key("x")
        demo.expect("exit")
        self.assertEqual(demo.program.wait(10), 0)


class HideMinimiseTest(DemoTestCase):
    def hide(self, demo):
        self.open_menu(demo)
        self.session.key("h")
        demo.expect("command %d" % CMD_HIDE)
        self.session.wait_no_window(demo.title)

    def test_hidden_frame_stays_listed_and_comes_back_when_activated(self):
        demo = self.start_demo()
        self.hide(demo)
        if self.session.wm == "none":
            # No window list without a window manager: hiding takes it off the screen.
            self.assertNotEqual(self.session.map_state(demo.window), "IsViewable")
            return
        # Still in the window manager's list, so a person can choose it there.
        self.assertIn(demo.window, self.session.client_list())
        demo.set_mark()
        self.session.activate(demo.window)
        demo.expect("activate 1")
        self.session.wait_window(demo.title)

    def test_minimise_button_and_restore(self):
        demo = self.start_demo()
        x, y, w, h = demo.rect("minmax")
        # The minimise button is the left one of the pair.
        self.session.click(x + w // 4, y + h // 2)
        line = demo.expect("minmax")
        self.assertTrue(int(line.split()[1]) & SWP_MINIMIZE, line)
        self.session.wait_no_window(demo.title)
        if self.session.wm == "none":
            return  # nothing but a window manager gives an iconified window back
        demo.set_mark()
        self.session.activate(demo.window)
        self.session.wait_window(demo.title)
        line = demo.expect("minmax")
        self.assertTrue(int(line.split()[1]) & SWP_RESTORE, line)


class DialogTest(DemoTestCase):
    def open_dialog(self):
        demo = self.start_demo("--dialog")
        dialog = self.session.wait_window("Demo Dialog")
        demo.rect("cancel")
        self.session.move(*centre(demo.rect("dialog")))
        return demo, dialog

    def test_pointer_on_check_boxes_radio_buttons_and_push_buttons(self):
        demo, _ = self.open_dialog()
        self.session.click(*centre(demo.rect("sound")))
        self.assertEqual(demo.expect("control %d" % CHK_SOUND), "control %d 1" % CHK_SOUND)
        self.session.click(*centre(demo.rect("fast")))
        self.assertEqual(demo.expect("control %d" % RAD_FAST), "control %d 1" % RAD_FAST)
        # Clicking a group box does nothing: by the time the OK click that
        # follows has ended the dialog, nothing came of it.
        options = demo.rect("options")
        demo.set_mark()
        self.session.click(options[0] + 3, options[1] + options[3] - 3)
        self.session.click(*centre(demo.rect("ok")))
        self.assertEqual(demo.expect("dialog"), "dialog %d" % DID_OK)
        self.assertEqual(demo.events("control"), [])
        self.session.wait_no_window("Demo Dialog")

    def test_scroll_bar_arrows_and_page_areas(self):
        demo, _ = self.open_dialog()
        x, y, w, h = demo.rect("scroll")
        demo.set_mark()
        clicks = [((x + w - h // 2 - 1, y + h // 2), "scroll 4"),  # right arrow
                  ((x + h // 2, y + h // 2), "scroll 3"),          # left arrow
                  ((x + w - h - 3, y + h // 2), "scroll 6")]       # right of the thumb
        for i, (point, _) in enumerate(clicks):
            self.session.click(*point)
            wait_for(lambda: len(demo.events("scroll")) > i, what="the scroll of click %d" % (i + 1))
        # Once Escape has ended the dialog, every scroll the clicks gave is in:
        # one step each.
        self.session.key("Escape")
        self.assertEqual(demo.expect("dialog"), "dialog %d" % DID_CANCEL)
        self.assertEqual(demo.events("scroll"), [report for _, report in clicks])

    def test_keyboard_tab_space_arrows_and_escape(self):
        demo, _ = self.open_dialog()
        self.session.key("space")                # focus starts on the first tab stop
        self.assertEqual(demo.expect("control %d" % CHK_SOUND), "control %d 1" % CHK_SOUND)
        self.session.key("Tab", "space")
        self.assertEqual(demo.expect("control %d" % CHK_LIGHT), "control %d 1" % CHK_LIGHT)
        self.session.key("shift+Tab", "space")
        self.assertEqual(demo.expect("control %d 0" % CHK_SOUND), "control %d 0" % CHK_SOUND)
        demo.set_mark()
        self.session.key("Tab", "Tab", "Down")   # into the radio group, then the next button
        self.assertEqual(demo.expect("control %d" % RAD_MEDIUM), "control %d 1" % RAD_MEDIUM)
        self.session.key("Escape")
        self.assertEqual(demo.expect("dialog"), "dialog %d" % DID_CANCEL)

    def test_enter_presses_the_default_button(self):
        demo, _ = self.open_dialog()
        self.session.key("Return")
        self.assertEqual(demo.expect("dialog"), "dialog %d" % DID_OK)

    def test_owner_takes_no_pointer_input_while_the_dialog_runs(self):
        demo, _ = self.open_dialog()
        demo.set_mark()
        check = demo.rect("check")
        dialog = demo.rect("dialog")
        overlap = (check[0] < dialog[0] + dialog[2] and dialog[0] < check[0] + check[2]
                   and check[1] < dialog[1] + dialog[3] and dialog[1] < check[1] + check[3])
        if overlap:
            self.skipTest("the dialog covers the frame's check box")
        self.session.click(*centre(check))
        # A click in the dialog after it: once that is reported, the click
        # on the owner has been dealt with.
        self.session.click(*centre(demo.rect("sound")))
        demo.expect("control %d" % CHK_SOUND)
        self.assertEqual(demo.events("control %d" % FRAME_CHECK), [])


if __name__ == "__main__":
    unittest.main()
