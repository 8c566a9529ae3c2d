"""scripts/check-layers on the project's tree and on one-file trees of faults."""

import os
import pathlib
import shutil
import subprocess
import sys
import unittest

SOURCE = pathlib.Path(os.environ["TORVIS_SOURCE_DIR"])
WORK = pathlib.Path(os.environ["TORVIS_WORK_DIR"])
SCRIPT = SOURCE / "scripts" / "check-layers"

# (file, its text, the fault's words on the output, or None where it passes)
CASES = [
    ("sensors/a.cpp", "#include <SDL2/SDL.h>\n", "sensors/a.cpp:1: <SDL2/SDL.h> above the platform line: SDL"),
    ("monitor/a.cpp", "#include <cstdio>\n#include <X11/Xlib.h>\n", "monitor/a.cpp:2: <X11/Xlib.h> above the platform line: X11"),
    ("shell/a.h", "#include <ft2build.h>\n", "<ft2build.h> above the platform line: FreeType"),
    ("shell/b.cpp", "#include FT_FREETYPE_H\n", "shell/b.cpp:1: #include FT_FREETYPE_H: a computed include"),
    ("resources/a.cpp", "#include <fontconfig/fontconfig.h>\n", "above the platform line: fontconfig"),
    ("settings/a.cpp", "#include <sensors/sensors.h>\n", "<sensors/sensors.h> above the platform line: libsensors"),
    ("tools/a.cpp", "  #  include <sys/io.h>\n", "tools/a.cpp:1: <sys/io.h> above the platform line: a POSIX system header"),
    ("sensors/b.cpp", "#include <linux/input.h>\n", "above the platform line: a Linux header"),
    ("sensors/c.cpp", "#include <unistd.h>\n", "<unistd.h> above the platform line: a C or POSIX header"),
    ("monitor/b.cpp", "#include <fcntl.h>\n", "<fcntl.h> above the platform line"),
    ("monitor/c.cpp", "#include <boost/asio.hpp>\n", "not of the C++ standard library"),
    ("tools/main/a.cpp", "#include <dlfcn.h>\n", "tools/main/a.cpp:1: <dlfcn.h>"),
    ("platform/hw/a.cpp", '#include "sensors/sensor_readings.h"\n', "platform/hw/a.cpp:1: sensors/sensor_readings.h is above the platform line"),
    ("platform/pm/display/a.cpp", '#include "monitor/main_dialog.h"\n', "monitor/main_dialog.h is above the platform line"),
    ("platform/os/a.cpp", "#if __has_include(<SDL.h>)\n#endif\n", "platform/os/a.cpp:1: __has_include"),
    # Above the line, a folder includes only those below it (not those beside it).
    ("monitor/d.cpp", '#include "monitor/main_dialog.h"\n#include "shell/start_up.h"\n', "monitor/d.cpp:2: shell/start_up.h is not below monitor/"),
    ("settings/b.cpp", '#include "shell/monitor_app.h"\n', "settings/b.cpp:1: shell/monitor_app.h is not below settings/"),
    ("settings/c.h", '#include "monitor/reading_text.h"\n', "settings/c.h:1: monitor/reading_text.h is not below settings/"),
    ("appbase/a.cpp", '#include "shell/monitor_frame.h"\n', "appbase/a.cpp:1: shell/monitor_frame.h is not below appbase/"),
    ("appbase/b.h", '#include "monitor/main_dialog.h"\n', "appbase/b.h:1: monitor/main_dialog.h is not below appbase/"),
    ("appbase/c.cpp", '#include "settings/settings.h"\n', "appbase/c.cpp:1: settings/settings.h is not below appbase/"),
    ("appbase/d.cpp", '#include "resources/resources.h"\n', "appbase/d.cpp:1: resources/resources.h is not below appbase/"),
    ("sensors/d.cpp", '#include "appbase/program_values.h"\n', "sensors/d.cpp:1: appbase/program_values.h is not below sensors/"),
    ("resources/b.cpp", '#include "settings/settings.h"\n', "resources/b.cpp:1: settings/settings.h is not below resources/"),
    ("tools/b.cpp", '#include "shell/start_up.h"\n', "tools/b.cpp:1: shell/start_up.h is not below tools/"),
    # What is allowed on each side.
    ("sensors/ok.cpp", '#include <cstdint>\n#include <string_view>\n#include "platform/hw/port_bus.h"\n', None),
    ("monitor/ok.cpp", '#include "sensors/sensor_readings.h"\n// #include <unistd.h> is only a comment\n', None),
    ("monitor/ok2.cpp", '#include "appbase/control_helpers.h"\n#include "settings/settings.h"\n#include "resources/resources.h"\n', None),
    ("settings/ok.cpp", '#include "appbase/program_values.h"\n#include "sensors/chip_select.h"\n', None),
    ("appbase/ok.cpp", '#include "appbase/window.h"\n#include "sensors/sensor_readings.h"\n', None),
    ("shell/ok.cpp", '#include "monitor/main_dialog.h"\n#include "appbase/window.h"\n#include "settings/profile.h"\n', None),
    ("tools/ok.cpp", '#include "monitor/reading_text.h"\n#include "settings/settings.h"\n', None),
    ("platform/hw/ok.cpp", "#include <sensors/sensors.h>\n#include <sys/io.h>\n#include <X11/Xlib.h>\n", None),
    ("tests/ok.cpp", "#include <unistd.h>\n", None),
]


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        WORK.mkdir(parents=True)
        self.addCleanup(shutil.rmtree, WORK, True)

    def run_check(self, root):
        return subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True, timeout=30)

    def test_project_tree_passes(self):
        r = self.run_check(SOURCE)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout, "")

    def test_each_case_on_its_own(self):
        for n, (name, text, fault) in enumerate(CASES):
            with self.subTest(file=name):
                root = WORK / f"case{n}"
                path = root / name
                path.parent.mkdir(parents=True)
                path.write_text(text)
                r = self.run_check(root)
                if fault is None:
                    self.assertEqual((r.returncode, r.stdout), (0, ""), r.stderr)
                else:
                    self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                    self.assertIn(fault, r.stdout)
                    self.assertEqual(len(r.stdout.splitlines()), 1, r.stdout)

    def test_all_faults_of_one_tree_are_listed(self):
        root = WORK / "all"
        for name, text, _ in CASES:
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        # The libsensors header passes below the line because the tree has no
        # sensors/sensors.h of its own; one that has makes it a project header.
        r = self.run_check(root)
        self.assertEqual(r.returncode, 1)
        faults = [f for _, _, f in CASES if f]
        self.assertEqual(len(r.stdout.splitlines()), len(faults), r.stdout)
        (root / "sensors" / "sensors.h").write_text("")
        r = self.run_check(root)
        self.assertIn("platform/hw/ok.cpp:1: sensors/sensors.h is above the platform line", r.stdout)

    def test_what_a_platform_header_brings_is_followed(self):
        # (files of the tree, the fault's words, or None where it passes)
        trees = [
            (
                {
                    "monitor/sem.h": '#include <cstdint>\n#include "platform/os/sem.h"\n',
                    "platform/os/sem.h": '#include "platform/os/types.h"\n',
                    "platform/os/types.h": "#include <pthread.h>\n",
                },
                "monitor/sem.h:2: platform/os/sem.h brings <pthread.h> above the platform line"
                " (through platform/os/sem.h -> platform/os/types.h)",
            ),
            (
                {
                    "shell/a.cpp": '#include "shell/a.h"\n',
                    "shell/a.h": '#include "platform/pm/pm.h"\n',
                    "platform/pm/pm.h": "#include <X11/Xlib.h>\n",
                },
                "shell/a.h:1: platform/pm/pm.h brings <X11/Xlib.h> above the platform line",
            ),
            # Include cycles end; a platform header of standard ones only passes.
            (
                {
                    "sensors/a.cpp": '#include "platform/hw/a.h"\n',
                    "platform/hw/a.h": '#include <cstdint>\n#include "platform/hw/b.h"\n',
                    "platform/hw/b.h": '#include <vector>\n#include "platform/hw/a.h"\n',
                },
                None,
            ),
        ]
        for n, (files, fault) in enumerate(trees):
            with self.subTest(tree=n):
                root = WORK / f"brought{n}"
                for name, text in files.items():
                    path = root / name
                    path.parent.mkdir(parents=True, exist_ok=True)
                    path.write_text(text)
                r = self.run_check(root)
                if fault is None:
                    self.assertEqual((r.returncode, r.stdout), (0, ""), r.stderr)
                else:
                    self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                    self.assertIn(fault, r.stdout)
                    self.assertEqual(len(r.stdout.splitlines()), 1, r.stdout)

    def test_bad_arguments(self):
        r = self.run_check(WORK / "missing")
        self.assertEqual(r.returncode, 2)
        self.assertIn("is not a folder", r.stderr)


if __name__ == "__main__":
    unittest.main()
