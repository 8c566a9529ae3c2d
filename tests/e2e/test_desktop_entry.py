"""The installed program started as the desktop's menu starts it, and as the
session starts it at login after `torvis-launch --autostart on`: the build is
installed into a scratch root, the entry's Exec line is run from another
folder, and the profile written at exit lands in the configuration folder, not
in the folder it was started from."""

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

    def start_and_exit(self, argv, env, config):
        """Runs argv from the work folder until its window shows, exits it
        through its menu; the profile's values in the configuration folder."""
        self.program = self.session.run(argv, env=env, cwd=self.work, name="menu-start")
        self.window = harness.wait_for(
            lambda: [w for w in self.session.windows(test_torvis.TITLE)
                     if test_torvis.on_screen(self.session.geometry(w))],
            timeout=20, what="the program's window")[0]
        self.geometry = self.session.settled_geometry(self.window)
        self.exit_through_menu()
        profile = os.path.join(config, "torvis", test_torvis.PROFILE)
        values = test_torvis.read_profile(profile)
        self.assertEqual(os.listdir(self.work), [], "nothing in the folder it was started from")
        return values

    def environment(self, config, path):
        return {"TORVIS_HARDWARE": "emulated", "TORVIS_BEEP": "off",
                "XDG_CONFIG_HOME": config, "TORVIS": None, "TORVIS_SCENARIO": None, "PATH": path}

    def test_menu_start_keeps_the_profile_in_the_configuration_folder(self):
        usr = self.install()
        argv = desktop_exec(os.path.join(usr, "share", "applications", DESKTOP_ID + ".desktop"))
        config = os.path.join(self.session.dir, "config")
        env = self.environment(config, os.path.join(usr, "bin") + os.pathsep + os.environ.get("PATH", ""))
        values = self.start_and_exit(argv, env, config)
        self.assertEqual(sorted(values), ["CheckedBoxes", "Options", "WindowPos"])

    def test_login_start_through_the_autostart_entry(self):
        usr = self.install()
        config = os.path.join(self.session.dir, "config")
        launcher = os.path.join(usr, "bin", "torvis-launch")
        # PATH without the scratch root: the entry names the launcher itself.
        env = self.environment(config, os.environ.get("PATH", ""))
        plain = {k: v for k, v in os.environ.items() if not k.startswith("TORVIS")}
        done = subprocess.run([launcher, "--autostart", "on"], env=dict(plain, XDG_CONFIG_HOME=config),
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        entry = os.path.join(config, "autostart", DESKTOP_ID + ".desktop")
        with open(entry) as f:
            self.assertIn("X-GNOME-Autostart-Delay=10\n", f.read())
        argv = desktop_exec(entry)
        self.assertEqual(argv, [launcher])
        values = self.start_and_exit(argv, env, config)
        self.assertEqual(sorted(values), ["CheckedBoxes", "Options", "WindowPos"])
        done = subprocess.run([launcher, "--autostart", "off"], env=dict(plain, XDG_CONFIG_HOME=config),
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertFalse(os.path.exists(entry))

if __name__ == "__main__":
    unittest.main()
