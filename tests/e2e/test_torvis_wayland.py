"""The program on its Wayland display, under weston nested in Xvfb: it starts
by itself on Wayland when DISPLAY is not set, paints, opens its menu by click
and by keys, opens the setup dialog, hands a drag of its title bar to the
compositor, saves at Exit without taking a position Wayland never gave it,
and ends with status 3, saved, when the compositor goes. Windows are found
on weston's screen by their grey face, since they are no X windows."""

import os
import signal
import unittest

import harness
from harness import SessionTestCase, wait_for
from test_torvis import PROFILE, TORVIS, profile_text, read_profile, word

FACE = (204, 204, 204)
STEP = 2  # the grid the face is looked for on, in pixels


def face_boxes(image, min_cells=40):
    """The bounding boxes (x, y, w, h) of the connected areas of face grey on
    the screen, biggest first; areas under min_cells grid cells are ignored
    (a cursor, a stray pixel)."""
    cols, rows = image.width // STEP, image.height // STEP
    grey = bytearray(cols * rows)
    for r in range(rows):
        for c in range(cols):
            if image.pixel(c * STEP, r * STEP) == FACE:
                grey[r * cols + c] = 1
    seen = bytearray(cols * rows)
    boxes = []
    for start in range(cols * rows):
        if not grey[start] or seen[start]:
            continue
        seen[start] = 1
        stack, cells = [start], 0
        left, top, right, bottom = cols, rows, -1, -1
        while stack:
            i = stack.pop()
            cells += 1
            r, c = divmod(i, cols)
            left, right, top, bottom = min(left, c), max(right, c), min(top, r), max(bottom, r)
            for n in (i - 1 if c > 0 else -1, i + 1 if c + 1 < cols else -1, i - cols, i + cols):
                if 0 <= n < cols * rows and grey[n] and not seen[n]:
                    seen[n] = 1
                    stack.append(n)
        if cells >= min_cells:
            boxes.append((left * STEP, top * STEP, (right - left + 1) * STEP, (bottom - top + 1) * STEP))
    boxes.sort(key=lambda b: b[2] * b[3], reverse=True)
    return boxes


def near(a, b, slack):
    return all(abs(p - q) <= slack for p, q in zip(a, b))


@unittest.skipUnless(harness.DISPLAY_KIND == "wayland", "runs on the Wayland display")
class WaylandTest(SessionTestCase):
    def setUp(self):
        super().setUp()
        self.work = os.path.join(self.session.dir, "work")
        os.makedirs(self.work)
        with open(os.path.join(self.work, PROFILE), "w") as f:
            f.write(profile_text(pos=(100, 100)))

    def start(self):
        self.program = self.session.run([TORVIS], env={"TORVIS_HARDWARE": "emulated", "TORVIS_BEEP": "off"},
                                        cwd=self.work, name="torvis")
        # Out of the way of the pictures: weston draws the pointer itself.
        self.session.move(harness.SCREEN[0] - 3, harness.SCREEN[1] - 3)
        self.frame = wait_for(lambda: self.frame_box(), timeout=20, what="the program's window on weston")
        return self.frame

    def frame_box(self, image=None):
        """The frame's box: the only grey area of its size (238 x 146 at
        scale 1, give or take its edges)."""
        boxes = [b for b in face_boxes(image or self.session.screenshot()) if 200 <= b[2] <= 260 and
                 120 <= b[3] <= 160]
        return boxes[0] if len(boxes) == 1 else None

    def title_row(self, image):
        """The first row of the frame's title bar (a band of dark blue or
        grey across the frame's middle), None when there is none."""
        x, y, w, h = self.frame
        for row in range(y, y + h // 2):
            if all(image.pixel(x + w // 2 + d, row) not in (FACE, harness.WESTON_BACKGROUND) and
                   image.pixel(x + w // 2 + d, row)[2] >= image.pixel(x + w // 2 + d, row)[0]
                   for d in range(-20, 21, 5)):
                return row
        return None

    def wait_boxes(self, predicate, what):
        return wait_for(lambda: (lambda b: b if predicate(b) else None)(face_boxes(self.session.screenshot())),
                        timeout=10, interval=0.1, what=what)

    def new_boxes(self, before, boxes):
        return [b for b in boxes if not any(near(b, o, 4) for o in before)]

    def open_menu_by_click(self):
        x, y, w, h = self.frame
        before = face_boxes(self.session.screenshot())
        at = (x + w // 2, y + h - 6)
        self.session.click(*at, button=3)
        menu = self.wait_boxes(lambda b: self.new_boxes(before, b), "the popup menu")
        return self.new_boxes(before, menu)[0], at

    def saved(self):
        return read_profile(os.path.join(self.work, PROFILE))

    def test_start_paint_menu_by_click_and_exit_keeps_the_stored_position(self):
        x, y, w, h = self.start()
        image = self.session.screenshot("started")
        # Drawn: the readings' text is ink on the face, the title bar a band
        # of another colour above the boxes.
        ink = image.count((x, y, w, h), lambda rgb: sum(rgb) < 150)
        self.assertGreater(ink, 500)
        title = self.title_row(image)
        self.assertIsNotNone(title)
        self.assertLess(title - y, 30)
        # The readings change, and only the window's area does.
        first = image.region((x, y, w, h))
        self.session.wait_screen(lambda im: im.region((x, y, w, h)) != first, what="the readings to change")

        menu, at = self.open_menu_by_click()
        self.session.save_png("menu")
        # Placed where the click was, relative to the frame.
        self.assertTrue(near(menu[:2], at, 6), (menu, at))
        self.assertGreater(menu[3], 100)
        self.session.key("x")  # E~xit
        self.assertEqual(self.program.wait(15), 0)
        values = self.saved()
        self.assertEqual(sorted(values), ["CheckedBoxes", "Options", "WindowPos"])
        # Wayland gave no position: the stored one stays for the next X11 run.
        self.assertEqual((word(values["WindowPos"], 0), word(values["WindowPos"], 1)), (100, 100))

    def test_menu_dismissed_by_a_click_outside_and_opened_by_keys(self):
        x, y, w, h = self.start()
        alone = len(face_boxes(self.session.screenshot()))
        menu, _ = self.open_menu_by_click()
        # A click on weston's background closes it (the compositor ends the
        # popup's grab); the program lives on.
        self.session.click(20, 20)
        self.wait_boxes(lambda b: len(b) == alone, "the menu to close")
        self.assertTrue(self.program.running())
        # Shift+F10 in the focused frame opens it with the keyboard's serial.
        self.session.click(x + w // 2, y + h - 6)
        self.session.key("shift+F10")
        self.wait_boxes(lambda b: len(b) == alone + 1, "the popup menu by keys")
        self.session.key("Escape")
        self.wait_boxes(lambda b: len(b) == alone, "the menu to close by Escape")
        self.assertTrue(self.program.running())

    def test_setup_dialog_opens_and_closes(self):
        x, y, w, h = self.start()
        before = face_boxes(self.session.screenshot())
        self.open_menu_by_click()
        self.session.key("s")  # ~Setup...
        # The dialog: a new toplevel, bigger than the menu.
        boxes = self.wait_boxes(lambda b: any(n[2] > 150 and n[3] > 100 for n in self.new_boxes(before, b)),
                                "the setup dialog")
        self.session.save_png("setup")
        dialog = [n for n in self.new_boxes(before, boxes) if n[2] > 150][0]
        self.assertNotEqual(dialog, self.frame)
        self.session.key("Escape")
        self.wait_boxes(lambda b: len(b) == len(before), "the setup dialog to close")
        self.assertTrue(self.program.running())

    def test_drag_of_the_title_bar_moves_the_window(self):
        x, y, w, h = self.start()
        grip = (x + w // 2, self.title_row(self.session.screenshot()) + 4)  # the program's own title bar
        self.session.drag(grip, (grip[0] - 300, grip[1] + 150), steps=12)
        moved = wait_for(lambda: (lambda f: f if f and near(f, (x - 300, y + 150, w, h), 8) else None)(
            self.frame_box()), timeout=10, what="the window at the drag's end")
        self.assertEqual(moved[2:], (w, h))
        # Still answering: the menu opens at its new place.
        self.frame = moved
        self.open_menu_by_click()
        self.session.key("x")
        self.assertEqual(self.program.wait(15), 0)
        values = self.saved()
        self.assertEqual((word(values["WindowPos"], 0), word(values["WindowPos"], 1)), (100, 100))

    def test_hidden_minimises_the_frame(self):
        self.start()
        alone = len(face_boxes(self.session.screenshot()))
        self.open_menu_by_click()
        self.session.key("h")  # ~Hidden
        # Minimised by the compositor: off the screen, the program running.
        wait_for(lambda: len(face_boxes(self.session.screenshot())) < alone and self.frame_box() is None,
                 what="the frame to be minimised")
        self.assertTrue(self.program.running())

    def test_a_held_key_repeats(self):
        # The compositor leaves a held key's repeat to the program: the
        # slider of the setup dialog moves on while Right is held.
        self.start()
        before = face_boxes(self.session.screenshot())
        self.open_menu_by_click()
        self.session.key("s")  # ~Setup...
        boxes = self.wait_boxes(lambda b: any(n[2] > 150 and n[3] > 100 for n in self.new_boxes(before, b)),
                                "the setup dialog")
        dialog = [n for n in self.new_boxes(before, boxes) if n[2] > 150][0]
        # From OK, where the dialog opens: Cancel, the unit, then the slider.
        self.session.key("Tab", "Tab", "Tab")
        pictures = [self.session.screenshot().region(dialog)]

        def moved_again():
            picture = self.session.screenshot().region(dialog)
            if picture not in pictures:
                pictures.append(picture)
            return len(pictures) >= 4  # the press and at least two repeats
        self.session.x("xdotool", "keydown", "Right")
        try:
            wait_for(moved_again, timeout=10, interval=0.05, what="the slider to move on while Right is held")
        finally:
            self.session.x("xdotool", "keyup", "Right")
        self.session.key("Return")  # OK, the default button
        self.wait_boxes(lambda b: len(b) == len(before), "the setup dialog to close")
        self.open_menu_by_click()
        self.session.key("x")
        self.assertEqual(self.program.wait(15), 0)
        # One press is a step of 100 ms; the repeats made more of them.
        self.assertGreaterEqual(word(self.saved()["Options"], 1), 2300)

    def test_hidden_frame_restored_by_the_compositors_window_switcher(self):
        # weston's switcher (Super+Tab) shows minimised windows and activates
        # the one chosen: the program takes that as the user restoring it.
        self.start()
        self.open_menu_by_click()
        self.session.key("h")  # ~Hidden
        wait_for(lambda: self.frame_box() is None, what="the frame to be minimised")
        self.session.x("xdotool", "keydown", "super", "key", "Tab", "keyup", "super")
        back = wait_for(lambda: self.frame_box(), timeout=10, what="the frame back on the screen")
        self.assertEqual(back[2:], self.frame[2:])
        # It answers again: the menu opens on it, and Exit saves.
        self.frame = back
        self.open_menu_by_click()
        self.session.key("x")
        self.assertEqual(self.program.wait(15), 0)
        self.assertEqual(sorted(self.saved()), ["CheckedBoxes", "Options", "WindowPos"])

    def test_lost_compositor_saves_and_ends_with_status_3(self):
        self.start()
        os.remove(os.path.join(self.work, PROFILE))
        os.killpg(self.session.weston.pid, signal.SIGKILL)
        self.session.weston.wait(10)
        self.assertEqual(self.program.wait(15), 3)
        lines = [line for line in self.program.stderr().splitlines() if line.strip()]
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("Wayland", lines[0])
        self.assertEqual(sorted(self.saved()), ["CheckedBoxes", "Options", "WindowPos"])


if __name__ == "__main__":
    unittest.main()


def non_uniform_blocks(image, box, dx, dy):
    """How many 2 x 2 blocks of the box, aligned at (dx, dy), are not of one
    colour."""
    x, y, w, h = box
    n = 0
    for by in range(y + dy, y + h - 1, 2):
        for bx in range(x + dx, x + w - 1, 2):
            if len({image.pixel(bx, by), image.pixel(bx + 1, by), image.pixel(bx, by + 1),
                    image.pixel(bx + 1, by + 1)}) > 1:
                n += 1
    return n


@unittest.skipUnless(harness.DISPLAY_KIND == "wayland", "runs on the Wayland display")
class ScaledOutputTest(WaylandTest):
    """weston announcing an output scale of 2 (as on a high-DPI screen)."""
    weston_scale = 2

    def frame_box(self, image=None):
        boxes = [b for b in face_boxes(image or self.session.screenshot()) if 400 <= b[2] <= 560 and
                 240 <= b[3] <= 320]
        return boxes[0] if len(boxes) == 1 else None

    def test_window_twice_the_size_with_crisp_text(self):
        box = self.start()
        image = self.session.screenshot("scaled")
        # Twice the size of the window at scale 1 (frame_box at scale 1 takes
        # 200..260 x 120..160).
        self.assertTrue(400 <= box[2] <= 560 and 240 <= box[3] <= 320, box)
        # Drawn at the scale, not a picture of half the size doubled: at
        # either alignment, many 2 x 2 blocks hold more than one colour.
        self.assertGreater(min(non_uniform_blocks(image, box, 0, 0), non_uniform_blocks(image, box, 1, 1)), 300)
        # Not resampled: no blend of the face and the check boxes' white.
        blends = image.count(box, lambda rgb: rgb[0] == rgb[1] == rgb[2] and 205 <= rgb[0] <= 254)
        self.assertLess(blends, 20)
        self.open_menu_by_click()
        self.session.key("x")
        self.assertEqual(self.program.wait(15), 0)
