"""The program's scale on a high-density screen, as the desktop sets it: the
X server's Xft.dpi resource or GDK_SCALE make the window twice as large,
with its text rendered at that size (crisp edges, not a picture blown up)."""

import os
import unittest

import harness
import test_torvis
from harness import wait_for

GREY = 204


def grey(rgb):
    return rgb[0] == rgb[1] == rgb[2]


def edge_profile(image, geometry):
    """How the window's black text meets the grey face, row by row: the mean
    count of in-between pixels on a way from a fully inked pixel (below 40)
    to the face (204), and the share of pixels equal to their neighbour in
    the same two-pixel column pair (1.0 for a picture doubled pixel by pixel)."""
    x0, y0, w, h = geometry
    ramps, edges, same, pairs = 0, 0, 0, 0
    for y in range(y0 + h // 4, y0 + h - 4):
        row = [image.pixel(x, y) for x in range(x0 + 4, x0 + w - 4)]
        for i in range(0, len(row) - 1, 2):
            if row[i] != (GREY,) * 3 or row[i + 1] != (GREY,) * 3:
                pairs += 1
                same += row[i] == row[i + 1]
        i = 0
        while i < len(row):
            # From a face pixel across in-between ones to an inked one.
            if row[i] == (GREY,) * 3:
                j = i + 1
                while j < len(row) and grey(row[j]) and 40 <= row[j][0] < GREY:
                    j += 1
                if j < len(row) and grey(row[j]) and row[j][0] < 40 and j > i:
                    ramps += j - i - 1
                    edges += 1
                i = j
            else:
                i += 1
    return (ramps / edges if edges else None), (same / pairs if pairs else None), edges


def icon_sizes(session, window):
    """The sizes _NET_WM_ICON holds, in order, as (width, height)."""
    out = session.x("xprop", "-notype", "-f", "_NET_WM_ICON", "32c", "-id", str(window), "_NET_WM_ICON",
                    check=False)
    if "=" not in out:
        return []
    items = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    sizes, at = [], 0
    while at + 2 <= len(items):
        w, h = items[at], items[at + 1]
        sizes.append((w, h))
        at += 2 + w * h
    return sizes


class ScaleTest(test_torvis.TorvisTestCase):
    def start_with(self, env=None, resources=None):
        if resources:
            path = os.path.join(self.session.dir, "resources")
            with open(path, "w") as f:
                f.write(resources)
            self.session.x("xrdb", "-merge", path)
        self.write_profile(test_torvis.profile_text())
        environment = {"TORVIS_HARDWARE": "emulated", "TORVIS_BEEP": "log:" + self.beeps,
                       "TORVIS_SCENARIO": os.path.join(test_torvis.SCENARIOS, "steady.scn"),
                       "GDK_SCALE": None, "TORVIS_SCALE": None}
        environment.update(env or {})
        self.program = self.session.run([test_torvis.TORVIS], env=environment, cwd=self.work, name="torvis")
        self.window = wait_for(lambda: [w for w in self.session.windows(test_torvis.TITLE)
                                        if test_torvis.on_screen(self.session.geometry(w))],
                               timeout=20, what="the program's window")[0]
        self.geometry = self.session.settled_geometry(self.window)
        image = self.session.wait_screen(
            lambda im: im.count(self.geometry, lambda rgb: rgb == (GREY,) * 3) > self.geometry[2] * self.geometry[3] // 2,
            what="the window drawn")
        # The readings of the steady board come with the first cycle.
        image = self.session.wait_screen(lambda im: edge_profile(im, self.geometry)[2] > 20, what="text drawn")
        return self.geometry, image

    def stop_program(self):
        os.killpg(self.program.pid, 15)
        self.program.wait(15)

    def check_scaled(self, env=None, resources=None):
        base, base_image = self.start_with()
        ramp1, _, _ = edge_profile(base_image, base)
        self.assertEqual(icon_sizes(self.session, self.window), [(s, s) for s in (16, 32, 48, 64)])
        self.stop_program()
        self.session.wait_no_window(test_torvis.TITLE)
        scaled, image = self.start_with(env, resources)
        # The icon's sizes follow the scale too.
        self.assertEqual(icon_sizes(self.session, self.window), [(s, s) for s in (32, 64, 96, 128)])
        # Sizes in dialog units follow the font's metrics at the size, which
        # grow a little faster than the scale.
        for i in (2, 3):
            self.assertTrue(1.9 <= scaled[i] / base[i] <= 2.2, "size %s at scale 2 against %s" % (scaled, base))
        ramp, doubled, edges = edge_profile(image, scaled)
        self.assertGreater(edges, 40)
        # Text rendered at the size: edges as sharp as at scale 1, and not
        # pairs of equal pixels as a doubled picture has them.
        self.assertLessEqual(ramp, max(1.2, ramp1 + 0.3), "blurred edges: %.2f pixels against %.2f" % (ramp, ramp1))
        self.assertLess(doubled, 0.9, "the text is a doubled picture")

    def test_xft_dpi_192_doubles_the_window_and_renders_the_text_at_size(self):
        self.check_scaled(resources="Xft.dpi:\t192\n")

    def test_gdk_scale_2_doubles_the_window_and_renders_the_text_at_size(self):
        self.check_scaled(env={"GDK_SCALE": "2"})


if __name__ == "__main__":
    unittest.main()
