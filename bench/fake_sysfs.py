"""Builds the devices of a umockdev device file as plain files in a folder
that bench/kernel_snapshot.sh mounts as /sys/class:

  CLASS/.devices/...            one folder per device (P: below /devices), its
                                attributes (A:, H:) as regular files, its links
                                (L:) as symlinks
  CLASS/.devices/.../subsystem  -> CLASS/SUBSYSTEM (E: SUBSYSTEM=...)
  CLASS/SUBSYSTEM/NAME          -> the device's folder

All links are relative and stay inside CLASS, as those of sysfs stay inside
/sys, so a path is resolved in as many steps as on a real /sys.

libsensors tells the bus from the last part of `device/subsystem`, the chip's
address from the device folder's name, and reads the attributes below
/sys/class/hwmon/hwmonN, so this is all it looks at.

Usage: python3 bench/fake_sysfs.py DEVICE_FILE CLASS"""

import codecs
import os
import sys


def devices(text):
    """The device file's records: [(path, {property}, [(kind, name, value)])]."""
    found = []
    for block in text.split("\n\n"):
        path, props, entries = None, {}, []
        for line in block.splitlines():
            if not line.strip() or line.startswith("#"):
                continue
            kind, _, rest = line.partition(": ")
            if kind == "P":
                path = rest
            elif kind == "E":
                key, _, value = rest.partition("=")
                props[key] = value
            elif kind in ("A", "H", "L"):
                name, _, value = rest.partition("=")
                entries.append((kind, name, value))
            elif kind not in ("N", "S"):
                raise SystemExit("unknown record %r" % line)
        if path:
            if not path.startswith("/devices/"):
                raise SystemExit("device outside /devices: %s" % path)
            found.append((path, props, entries))
    return found


def build(device_file, class_dir):
    with open(device_file) as f:
        records = devices(f.read())
    for path, props, entries in records:
        folder = os.path.join(class_dir, ".devices", path[len("/devices/"):])
        os.makedirs(folder, exist_ok=True)
        for kind, name, value in entries:
            target = os.path.join(folder, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if kind == "L":
                os.symlink(value, target)
            else:
                data = bytes.fromhex(value) if kind == "H" else codecs.escape_decode(value.encode())[0]
                with open(target, "wb") as out:
                    out.write(data)
        subsystem = props.get("SUBSYSTEM")
        if subsystem:
            cls = os.path.join(class_dir, subsystem)
            os.makedirs(cls, exist_ok=True)
            os.symlink(os.path.relpath(cls, folder), os.path.join(folder, "subsystem"))
            os.symlink(os.path.relpath(folder, cls), os.path.join(cls, os.path.basename(path)))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.rsplit("\n\n", 1)[1])
    build(sys.argv[1], sys.argv[2])
