"""The installed program started as the desktop's menu starts it: the build is
installed into a scratch root, the desktop entry's Exec line is run from
another folder, and the profile written at exit lands in the configuration
folder, not in the folder the menu started it from."""

import os
import shlex
import subprocess
import unittest

import harness
import test_torvis

DESKTOP_ID = "io.github.torvis.Calvane"


def desktop_exec(path):
    """The Exec line of the desktop entry's [Desktop Entry] group, split."""
    group = None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and line.startswith("Exec="):
                return shlex.split(line[len("Exec="):])
    raise AssertionError("no Exec line in " + path)


class DesktopEntryTest(test_torvis.TorvisTestCase):
    def install(self):
        root = os.path.join(self.session.dir, "root")
        subprocess.run(["cmake", "--install", harness.BUILD_DIR, "--prefix", "/usr"],
                       env=dict(os.environ, DESTDIR=root), check=True, capture_output=True)
        return os.path.join(root, "usr")

    def test_menu_start_keeps_the_profile_in_the_configuration_folder(self):
        usr = self.install()
        argv = desktop_exec(os.path.join(usr, "share", "applications", DESKTOP_ID + ".desktop"))
        config = os.path.join(self.session.dir, "config")
        env = {"TORVIS_HARDWARE": "emulated", "TORVIS_BEEP": "off",
               "XDG_CONFIG_HOME": config, "TORVIS": None, "TORVIS_SCENARIO": None,
               "PATH": os.path.join(usr, "bin") + os.pathsep + os.environ.get("PATH", "")}
        self.program = self.session.run(argv, env=env, cwd=self.work, name="menu-start")
        self.window = harness.wait_for(
            lambda: [w for w in self.session.windows(test_torvis.TITLE)
                     if test_torvis.on_screen(self.session.geometry(w))],
            timeout=20, what="the program's window")[0]
        self.geometry = self.session.settled_geometry(self.window)
        self.exit_through_menu()
        profile = os.path.join(config, "torvis", test_torvis.PROFILE)
        values = test_torvis.read_profile(profile)
        self.assertEqual(sorted(values), ["CheckedBoxes", "Options", "WindowPos"])
        self.assertEqual(os.listdir(self.work), [], "nothing in the folder the menu started from")


if __name__ == "__main__":
    unittest.main()
