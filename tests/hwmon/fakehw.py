"""Fake hwmon devices for whole-program runs: programs run under umockdev with
a device file from this folder (so libsensors sees a /sys of our making, and
optionally a /proc/ioports of our making), the `sensors -u` output of the same
devices parsed as the oracle, and device files renumbered as after a reboot.

Scratch files go into a folder of their own that the caller removes. It lies
in the system's temporary folder, not the build tree, because umockdev puts its
sockets into it and a socket's path is limited to 107 bytes."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import sensors_u  # noqa: E402

BUILD_DIR = os.environ.get("TORVIS_BUILD_DIR", os.path.join(HERE, "..", "..", "build"))

# Prepares the sandbox's /proc/ioports, if one is given, then runs the program.
_PREPARE = 'if [ -n "$1" ]; then mkdir -p "$UMOCKDEV_DIR/proc" && cp "$1" "$UMOCKDEV_DIR/proc/ioports" || exit 99; fi; ' \
           'shift; exec "$@"'


def fixture(name):
    return os.path.join(HERE, name)


def require_tools(test):
    for tool in ("umockdev-run", "sensors"):
        if not shutil.which(tool):
            test.fail("%s is missing: scripts/setup installs it" % tool)


def scratch_dir():
    """A fresh folder for one test's files; the caller removes it."""
    return tempfile.mkdtemp(prefix="torvis-hwmon-")


def command(devices, argv, ioports=None):
    """The argv that runs argv under umockdev with the given device files."""
    cmd = ["umockdev-run"]
    for device in devices:
        cmd += ["--device", device]
    return cmd + ["--", "sh", "-c", _PREPARE, "sh", ioports or ""] + list(argv)


def run(devices, argv, env=None, ioports=None, scratch=None, timeout=60, cwd=None):
    """Runs argv under umockdev (in cwd when given); the completed process (text output)."""
    full = {k: v for k, v in os.environ.items()
            if not k.startswith("TORVIS_HARDWARE") and k not in ("TORVIS_SCENARIO", "TORVIS_SENSORS_CONFIG")}
    if scratch:
        full["TMPDIR"] = scratch  # umockdev's own sandbox folder goes there too
    full.update(env or {})
    # umockdev preloads its library before everything else; an ASan build
    # would refuse to start unless told that its runtime need not come first.
    asan = full.get("ASAN_OPTIONS", "")
    full["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    return subprocess.run(command(devices, argv, ioports), env=full, capture_output=True, text=True,
                          timeout=timeout, cwd=cwd)


def oracle(devices, config=None, scratch=None):
    """`sensors -u` of the devices: {chip: {feature: (label, {subfeature: value})}}."""
    argv = ["sensors", "-u"] + (["-c", config] if config else [])
    done = run(devices, argv, scratch=scratch)
    if done.returncode != 0:
        raise AssertionError("sensors -u failed: " + done.stderr)
    return sensors_u.parse(done.stdout.splitlines())


def renumbered(path, out_dir, mapping):
    """The device file with its hwmonN numbers changed by mapping and its
    devices in reverse order, as another boot may find them."""
    with open(path) as f:
        blocks = [b for b in f.read().split("\n\n") if b.strip()]
    text = "\n\n".join(reversed(blocks))
    text = re.sub(r"hwmon(\d+)", lambda m: "hwmon%d" % mapping.get(int(m.group(1)), int(m.group(1))), text)
    out = os.path.join(out_dir, "renumbered-" + os.path.basename(path))
    with open(out, "w") as f:
        f.write(text.rstrip("\n") + "\n")
    return out
