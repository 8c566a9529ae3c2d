"""torvis-read and a running torvis on the kernel's real drivers: Debian's own
kernel boots in QEMU (TCG, no network) with a busybox initramfs made here; the
guest (the init script beside this file) binds lm87, w83781d, lm75 and emc1403
on i2c-stub, and has QEMU's NVMe device, an ATK0110 board interface and a
thermal zone from the ACPI table board.asl. What the program reads is compared
with `sensors -u` in the same guest, and the host changes the thermal zone's
temperature through QMP while torvis runs there.

Everything is made in TORVIS_VM_DIR (the build tree); the test fails, naming
what is missing, when the machine cannot be built or booted."""

import glob
import gzip
import json
import lzma
import math
import os
import re
import selectors
import shutil
import socket
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import sensors_u  # noqa: E402

WORK = os.environ.get("TORVIS_VM_DIR", "")
PROGRAMS = {"torvis-read": os.environ.get("TORVIS_READ", ""), "torvis": os.environ.get("TORVIS_PROGRAM", "")}
SLOTS = ["Fan1", "Fan2", "Fan3", "Temp1", "Temp2", "Temp3", "VCore", "3_3V", "5V", "M5V", "12V", "M12V"]
# Modules the guest loads (with what they need), and their parameters.
MODULES = [
    ("i2c-stub", "chip_addr=0x2d,0x2e,0x48,0x4a,0x4b,0x4c"),
    ("i2c-dev", ""), ("lm87", ""), ("w83781d", ""), ("lm75", ""), ("emc1403", ""),
    ("crc64_rocksoft_generic", ""), ("nvme", ""), ("asus_atk0110", ""),
]
# Loaded where the kernel has it: the CRC that nvme's t10-pi asks the crypto
# layer for (no modprobe in the guest loads it on demand).
OPTIONAL_MODULES = {"crc64_rocksoft_generic"}
# The thermal zone's temperatures the host sets: at boot, while torvis runs
# (above the default limit of 60 degrees and above the 120 that the legacy
# chips show at most), after that, and below zero at the end.
COOL, HOT, FROST = 40, 130, -5
def config_labels():
    """(chip pattern prefix, feature) of every label line in the guest's sensors.conf."""
    labels, chip = set(), None
    with open(os.path.join(HERE, "sensors.conf")) as f:
        for line in f:
            words = line.split()
            if words[:1] == ["chip"]:
                chip = words[1].strip('"').rstrip("*")
            elif words[:1] == ["label"] and chip is not None:
                labels.add((chip, words[1]))
    return labels


BOOT_DEADLINE = 240  # seconds for the whole run; TCG boots in about ten

# Each slot's source, as the sensors configuration and the board settle it.
ATK, LM87, W83781D = "atk0110-acpi-0", "lm87-i2c-0-2e", "w83781d-i2c-0-2d"
EXPECTED_SOURCES = {
    "Fan1": (ATK, "fan1"), "Fan2": (ATK, "fan2"), "Fan3": (W83781D, "fan3"),
    "Temp1": ("acpitz-acpi-0", "temp1"), "Temp2": (LM87, "temp1"), "Temp3": (W83781D, "temp1"),
    "VCore": (ATK, "in0"), "3_3V": (ATK, "in1"), "5V": (ATK, "in2"), "12V": (ATK, "in3"),
    "M5V": (W83781D, "in6"), "M12V": (W83781D, "in5"),
}
# The temperatures the guest gives lm87 (Temp2) and w83781d (Temp3) after
# they swapped their hwmon numbers.
SWAPPED_TEMPERATURES = {"Temp2": 71, "Temp3": 72}


def need(condition, what, where="scripts/setup installs it"):
    if not condition:
        raise RuntimeError("the emulated machine needs %s (%s)" % (what, where))


def kernel():
    """(vmlinuz, modules folder) of the newest kernel whose image is readable."""
    found = []
    for image in glob.glob("/boot/vmlinuz-*"):
        version = image[len("/boot/vmlinuz-"):]
        modules = "/lib/modules/" + version
        if os.access(image, os.R_OK) and os.path.isfile(modules + "/modules.dep"):
            found.append((version, image, modules))
    need(found, "a readable /boot/vmlinuz-* with its /lib/modules (linux-image-amd64)")
    found.sort(key=lambda f: [int(p) if p.isdigit() else p for p in re.split(r"[.-]", f[0])])
    return found[-1][1:]


def module_files(modules):
    """The .ko paths (relative to the modules folder) in load order, each with
    its parameters; built-in modules are left out."""
    def key(path):
        return re.sub(r"\.ko(\.\w+)?$", "", os.path.basename(path)).replace("-", "_")
    deps = {}
    with open(modules + "/modules.dep") as f:
        for line in f:
            path, _, rest = line.partition(":")
            deps[key(path)] = (path, rest.split())
    builtin = set()
    if os.path.exists(modules + "/modules.builtin"):
        with open(modules + "/modules.builtin") as f:
            builtin = {key(line.strip()) for line in f}
    order, seen = [], set()
    for name, params in MODULES:
        name = name.replace("-", "_")
        if name in builtin or (name in OPTIONAL_MODULES and name not in deps):
            continue
        need(name in deps, "the kernel module " + name)
        path, needed = deps[name]
        # modules.dep lists a module's dependencies with the deepest last.
        for p in list(reversed(needed)) + [path]:
            if p not in seen:
                seen.add(p)
                order.append((p, params if p == path else ""))
    return order


def module_bytes(path):
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".xz"):
        return lzma.decompress(data)
    if path.endswith(".gz"):
        return gzip.decompress(data)
    need(path.endswith(".ko"), "kernel modules busybox's insmod can load, not " + path,
         "it unpacks .ko.xz and .ko.gz itself")
    return data


def libraries(program):
    """The shared libraries program loads, the dynamic loader included; none
    for a static program."""
    done = subprocess.run(["ldd", program], capture_output=True, text=True)
    if "not a dynamic executable" in done.stdout + done.stderr:
        return []
    need(done.returncode == 0, "ldd to list the libraries of " + program, done.stderr.strip())
    return re.findall(r"(/\S+) \(0x", done.stdout)


class Cpio:
    """An initramfs in the cpio "newc" format the kernel unpacks."""

    def __init__(self):
        self.out = bytearray()
        self.inode = 1
        self.names = set()

    def entry(self, name, mode, data=b"", rdev=(0, 0)):
        """One entry, after the folders above it; a name already there is kept."""
        name = name.lstrip("/")
        if name in self.names:
            return
        parent = os.path.dirname(name)
        if parent and parent not in self.names:
            self.entry(parent, 0o40755)
        self.names.add(name)
        self.record(name, mode, data, rdev)

    def record(self, name, mode, data=b"", rdev=(0, 0)):
        encoded = name.encode() + b"\0"
        fields = (self.inode, mode, 0, 0, 1, 0, len(data), 0, 0, rdev[0], rdev[1], len(encoded), 0)
        self.inode += 1
        self.out += b"070701" + "".join("%08X" % v for v in fields).encode() + encoded
        self.out += b"\0" * (-len(self.out) % 4) + data
        self.out += b"\0" * (-len(self.out) % 4)

    def file(self, name, data, mode=0o644):
        self.entry(name, 0o100000 | mode, data)

    def copy(self, source, name=None, mode=0o755):
        with open(source, "rb") as f:
            self.file(name or source, f.read(), mode)

    def finish(self):
        self.record("TRAILER!!!", 0)
        return bytes(self.out)


def build_initramfs(path, modules):
    cpio = Cpio()
    cpio.entry("dev", 0o40755)
    cpio.entry("dev/console", 0o20600, rdev=(5, 1))  # the first console, opened before /dev is mounted
    busybox = shutil.which("busybox") or "/bin/busybox"
    need(os.path.exists(busybox) and not libraries(busybox), "a static busybox (busybox-static)")
    cpio.copy(busybox, "bin/busybox")
    cpio.copy(os.path.join(HERE, "init"), "init")
    cpio.copy(os.path.join(HERE, "sensors.conf"), "etc/sensors-vm.conf", 0o644)
    sensors = shutil.which("sensors")
    need(sensors, "sensors (lm-sensors)")
    binaries = {"sensors": sensors}
    for name, program in PROGRAMS.items():
        need(program and os.access(program, os.X_OK), "the built " + name,
             "TORVIS_READ and TORVIS_PROGRAM name them; ctest sets them")
        binaries[name] = program
    for name, program in binaries.items():
        cpio.copy(program, "bin/" + name)
        for library in libraries(program):
            cpio.copy(os.path.realpath(library), library)
    order = []
    for rel, params in module_files(modules):
        name = re.sub(r"\.ko(\.\w+)?$", ".ko", os.path.basename(rel))
        cpio.file("lib/modules/" + name, module_bytes(os.path.join(modules, rel)))
        order.append((name + " " + params).strip())
    cpio.file("lib/modules/order", ("\n".join(order) + "\n").encode())
    with open(path, "wb") as f:
        f.write(cpio.finish())


class Qmp:
    """QEMU's machine protocol on a Unix socket: the monitor's `o` command
    writes the I/O port the thermal zone reads."""

    def __init__(self, path, proc, deadline):
        """Connects to QEMU (proc) as soon as its socket listens."""
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if proc.poll() is not None:
                    raise RuntimeError("QEMU ended at start: " + proc.stdout.read().decode(errors="replace"))
                if time.monotonic() > deadline:
                    raise RuntimeError("QEMU's QMP socket did not open")
                time.sleep(0.05)
        self.sock.settimeout(30)
        self.file = self.sock.makefile("rwb")
        self.reply()  # the greeting
        self.command("qmp_capabilities")

    def reply(self):
        while True:
            line = self.file.readline()
            if not line:
                raise RuntimeError("QEMU closed the QMP socket")
            message = json.loads(line)
            if "event" not in message:
                return message

    def command(self, name, **arguments):
        self.file.write(json.dumps({"execute": name, "arguments": arguments}).encode() + b"\n")
        self.file.flush()
        answer = self.reply()
        if "error" in answer:
            raise RuntimeError("QMP %s: %s" % (name, answer["error"]))
        return answer["return"]

    def port_word(self, port, value):
        """Writes value (negative ones as two's complement) as a 16-bit word."""
        self.command("human-monitor-command", **{"command-line": "o /w 0x%x %d" % (port, value & 0xFFFF)})

    def close(self):
        self.file.close()
        self.sock.close()


def boot():
    """Boots the machine, answers its requests, and returns the transcript
    parsed: ({section: (lines, status)}, {event: line}, raw console text)."""
    need(WORK, "a folder of its own in the build tree", "TORVIS_VM_DIR names it; ctest sets it")
    os.makedirs(WORK, exist_ok=True)
    qemu = shutil.which("qemu-system-x86_64")
    need(qemu, "qemu-system-x86_64 (qemu-system-x86)")
    need(shutil.which("iasl"), "iasl (acpica-tools)")
    image, modules = kernel()
    initramfs = os.path.join(WORK, "initramfs.cpio")
    build_initramfs(initramfs, modules)
    table = os.path.join(WORK, "board")
    done = subprocess.run(["iasl", "-p", table, os.path.join(HERE, "board.asl")], capture_output=True, text=True)
    need(done.returncode == 0, "board.asl to compile", done.stdout + done.stderr)
    drive = os.path.join(WORK, "nvme.img")
    with open(drive, "wb") as f:
        f.truncate(1 << 20)
    sock = "qmp.sock"  # relative to WORK: a socket's path is short
    if os.path.exists(os.path.join(WORK, sock)):
        os.unlink(os.path.join(WORK, sock))
    argv = [qemu, "-M", "q35", "-accel", "tcg", "-nic", "none", "-nographic", "-no-reboot", "-m", "384",
            "-kernel", image, "-initrd", initramfs,
            "-append", "console=ttyS0 panic=-1 loglevel=4 rdinit=/init LM87_TEMP=%d W83781D_TEMP=%d"
            % (SWAPPED_TEMPERATURES["Temp2"], SWAPPED_TEMPERATURES["Temp3"]),
            "-acpitable", "file=" + table + ".aml", "-device", "pc-testdev",
            "-drive", "file=" + drive + ",if=none,format=raw,id=nvm", "-device", "nvme,serial=torvisvm,drive=nvm",
            "-qmp", "unix:" + sock + ",server=on,wait=off", "-S"]
    deadline = time.monotonic() + BOOT_DEADLINE
    proc = subprocess.Popen(argv, cwd=WORK, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    console = bytearray()
    qmp = None
    try:
        old = os.getcwd()
        os.chdir(WORK)
        try:
            qmp = Qmp(sock, proc, deadline)
        finally:
            os.chdir(old)
        qmp.port_word(0xE0, COOL)
        qmp.command("cont")
        answers = {"hot": HOT, "cool": COOL, "frost": FROST}
        selector = selectors.DefaultSelector()
        selector.register(proc.stdout, selectors.EVENT_READ)
        pending = b""
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("the emulated machine did not finish in %d s" % BOOT_DEADLINE)
            if not selector.select(timeout=left):
                continue
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                break
            console += chunk
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                m = re.search(rb"@@WAIT (\w+)", line)
                if m:
                    qmp.port_word(0xE0, answers[m.group(1).decode()])
        proc.wait(timeout=max(1, deadline - time.monotonic()))
    finally:
        if qmp:
            qmp.close()
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        with open(os.path.join(WORK, "console.log"), "wb") as f:
            f.write(console)
    return parse_console(console.decode("utf-8", "replace"))


def parse_console(text):
    sections, events, current = {}, {}, None
    for line in text.replace("\r", "").split("\n"):
        # The firmware's terminal codes may come first on the first line.
        marker = re.search(r"@@(BEGIN|END|SEEN|FAIL|WAIT|DONE)\b.*", line)
        if marker:
            line = marker.group(0)
        if line.startswith("@@BEGIN "):
            current = (line.split()[1], [])
        elif line.startswith("@@END ") and current:
            name, status = line.split()[1:3]
            sections[name] = (current[1], int(status))
            current = None
        elif current:
            current[1].append(line)
        elif line.startswith("@@"):
            word, _, rest = line[2:].partition(" ")
            events.setdefault(word, []).append(rest)
    return sections, events, text


ORIGINS = {}


def parse_raw(lines):
    """torvis-read --raw --sources: (kind, {slot: value}, {slot: (chip, feature, label)}); each
    source line's origin (chosen, labelled, automatic) in ORIGINS."""
    kind, values, sources = None, {}, {}
    ORIGINS.clear()
    for line in lines:
        parts = line.split("\t")
        if parts[0] == "chip":
            kind = parts[1]
        elif len(parts) == 2:
            values[parts[0]] = parts[1]
        elif len(parts) == 5:
            sources[parts[0]] = tuple(parts[1:4])
            ORIGINS[parts[0]] = parts[4]
        elif line:
            raise AssertionError("unexpected line %r" % line)
    return kind, values, sources


def round_half_up(value):
    return int(math.floor(value + 0.5))


class RealDriversTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sections, cls.events, cls.console = boot()

    def section(self, name):
        self.assertIn(name, self.sections, "no %s readout (the guest: %s); the whole console is in %s/console.log"
                      % (name, self.events.get("FAIL", "no failure"), WORK))
        lines, status = self.sections[name]
        self.assertEqual(status, 0, "\n".join(lines))
        return lines

    def seen(self):
        """{what the guest waited for: the alarm log's line without its time}."""
        return {line.split()[0]: line.split(None, 2)[2] for line in self.events.get("SEEN", []) if line.count(" ") >= 2}

    def oracle(self):
        return sensors_u.parse(self.section("sensors"))

    def test_every_driver_gives_its_hwmon_device(self):
        names = sorted(line.split()[1] for line in self.section("hwmon") if line.strip())
        self.assertEqual(names, sorted(["acpitz", "atk0110", "nvme", "lm87", "w83781d", "lm75", "emc1403"]))
        chips = self.oracle()
        self.assertEqual(chips["atk0110-acpi-0"]["in1"][0], " +3.3 Voltage", "the board's label, blank and all")
        self.assertEqual(chips["acpitz-acpi-0"]["temp1"][1]["temp1_input"], COOL, "the host's value through ACPI")
        nvme = next(c for c in chips if c.startswith("nvme-pci-"))
        self.assertEqual(chips[nvme]["temp1"][0], "Composite")

    def check_against_sensors(self, raw, sensors):
        """torvis-read --raw --sources against `sensors -u` of the same moment;
        returns the slots' values."""
        kind, values, sources = parse_raw(self.section(raw))
        self.assertEqual(kind, "kernel")
        self.assertEqual(list(values), SLOTS)
        self.assertEqual({s: source[:2] for s, source in sources.items()}, EXPECTED_SOURCES)
        peer = sensors_u.parse(self.section(sensors))
        for slot, (chip, feature, label) in sources.items():
            with self.subTest(readout=raw, slot=slot):
                self.assertIn(chip, peer)
                self.assertIn(feature, peer[chip])
                peer_label, subfeatures = peer[chip][feature]
                self.assertEqual(label, peer_label)
                value = subfeatures[feature + "_input"]
                if slot.startswith("Fan"):
                    self.assertEqual(int(values[slot]), round_half_up(value) if 0 <= value <= 65534 else 65535)
                elif slot.startswith("Temp"):
                    self.assertLessEqual(abs(value), 32767)
                    self.assertEqual(int(values[slot]), round_half_up(value) & 0xFFFF)
                else:
                    self.assertAlmostEqual(float(values[slot]), value, delta=0.0005)
        return values

    def test_raw_readout_agrees_with_sensors(self):
        values = self.check_against_sensors("raw", "sensors")
        self.assertEqual(values["Temp1"], str(COOL), "the host's value through the thermal zone")
        self.assertEqual(values["Fan3"], "0", "a fan that stands still")

    def test_json_carries_the_same_sources_and_values(self):
        _, values, sources = parse_raw(self.section("raw"))
        document = json.loads("\n".join(self.section("json")))
        self.assertEqual(document["chip"], "kernel")
        peer = self.oracle()
        for slot in document["slots"]:
            with self.subTest(slot=slot["name"]):
                if slot["name"] not in sources:
                    self.assertIsNone(slot["source"])
                    continue
                chip, feature, label = sources[slot["name"]]
                labelled = any(chip.startswith(prefix) and feature == name for prefix, name in config_labels())
                origin = "labelled" if labelled else "automatic"
                self.assertEqual(ORIGINS[slot["name"]], origin, "--sources names the same origin")
                self.assertEqual(slot["source"], {"chip": chip, "feature": feature, "label": label, "origin": origin})
                value = peer[chip][feature][1][feature + "_input"]
                self.assertIsNotNone(slot["value"])
                self.assertAlmostEqual(slot["value"], value, delta=0.5 if slot["kind"] != "voltage" else 0.0005)

    def test_running_program_shows_the_hosts_change(self):
        log = [line.split(None, 1)[1] for line in self.section("torvis") if re.match(r"\d{4}-\d\d-\d\dT", line)]
        seen = self.seen()
        self.assertEqual(seen.get("hot"), "Temp1 alarm %d \u00b0C" % HOT)
        self.assertEqual(seen.get("cool"), "Temp1 clear %d \u00b0C" % COOL)
        self.assertEqual(log[:2], [seen["hot"], seen["cool"]], "nothing else before the renumbering")
        self.assertEqual([line for line in log if line.startswith("Fan3 ")], [],
                         "a fan that stood still at the baseline and still does is not in alarm")

    def test_temperature_below_zero_is_shown_as_the_kernel_gives_it(self):
        values = self.check_against_sensors("raw-frost", "sensors-frost")
        self.assertEqual(values["Temp1"], str(FROST & 0xFFFF), "the signed word")
        text = self.section("text-frost")
        self.assertIn("Temp1\t%d \u00b0C" % FROST, text)
        self.assertIn("Fan3\t0 rpm", text, "a fan that stands still")

    def test_running_program_keeps_each_slot_on_its_chip_when_hwmon_numbers_swap(self):
        before = dict(reversed(line.split()) for line in self.section("hwmon") if line.strip())
        after = dict(reversed(line.split()) for line in self.section("hwmon-swapped") if line.strip())
        self.assertEqual((after["lm87"], after["w83781d"]), (before["w83781d"], before["lm87"]),
                         "the two chips took each other's numbers")
        seen = self.seen()
        self.assertEqual(seen.get("lm87"), "Temp2 alarm %d \u00b0C" % SWAPPED_TEMPERATURES["Temp2"])
        self.assertEqual(seen.get("w83781d"), "Temp3 alarm %d \u00b0C" % SWAPPED_TEMPERATURES["Temp3"])
        # Nothing else in the log after the swap shows a number: a slot may
        # read n/a while its device is away, and clear again at the value it had.
        texts = {slot["name"]: slot["text"] for slot in json.loads("\n".join(self.section("json")))["slots"]}
        allowed = {tuple(seen[chip].split(None, 2)) for chip in ("lm87", "w83781d")}
        for line in self.section("swap-log"):
            if not line.strip():
                continue
            _, slot, state, text = line.split(None, 3)
            with self.subTest(line=line):
                self.assertTrue((slot, state, text) in allowed or text == "n/a"
                                or (state == "clear" and text == texts[slot]), "a reading from another device")
        values = self.check_against_sensors("raw-swapped", "sensors-swapped")
        for slot, celsius in SWAPPED_TEMPERATURES.items():
            self.assertEqual(values[slot], str(celsius))


if __name__ == "__main__":
    unittest.main()
