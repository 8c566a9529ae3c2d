"""torvis-read on fake hwmon devices (umockdev): the slots each machine's
features fill, their values against `sensors -u` of the same devices and
configuration, the same assignment after renumbering, the selection order on
the host, and what happens without any sensors."""

import json
import math
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hwmon"))
import fakehw  # noqa: E402

READER = os.path.join(fakehw.BUILD_DIR, "tools", "torvis-read")
SLOTS = ["Fan1", "Fan2", "Fan3", "Temp1", "Temp2", "Temp3", "VCore", "3_3V", "5V", "M5V", "12V", "M12V"]
INPUT = {"in": "_input", "fan": "_input", "temp": "_input"}

# Each machine: its devices, its configuration, and the feature each slot
# takes (slots not named stay empty).
MACHINES = {
    "superio": ("superio.umockdev", "superio.conf", {
        "VCore": ("nct6798-isa-0290", "in0"), "3_3V": ("nct6798-isa-0290", "in3"),
        "5V": ("nct6798-isa-0290", "in4"), "12V": ("nct6798-isa-0290", "in1"),
        "M5V": ("nct6798-isa-0290", "in6"), "M12V": ("nct6798-isa-0290", "in7"),
        "Fan1": ("nct6798-isa-0290", "fan1"), "Fan2": ("nct6798-isa-0290", "fan5"),
        "Fan3": ("nct6798-isa-0290", "fan2"),
        "Temp1": ("nct6798-isa-0290", "temp2"), "Temp2": ("nct6798-isa-0290", "temp1"),
        "Temp3": ("nct6798-isa-0290", "temp7"),
    }),
    "amd": ("amd.umockdev", "empty.conf", {
        "Temp1": ("k10temp-pci-00c3", "temp1"), "Temp2": ("amdgpu-pci-0300", "temp1"),
        "Temp3": ("nvme-pci-0100", "temp1"),
    }),
    "intel": ("intel.umockdev", "empty.conf", {
        "Temp1": ("coretemp-isa-0000", "temp1"), "Temp2": ("acpitz-virtual-0", "temp1"),
    }),
    # A graphics card's fan and temperatures do not push the board's aside;
    # the board's turning fans come before its fan at rest.
    "desktop": ("desktop.umockdev", "empty.conf", {
        "Fan1": ("nct6798-isa-0290", "fan2"), "Fan2": ("nct6798-isa-0290", "fan3"),
        "Fan3": ("nct6798-isa-0290", "fan1"),
        "Temp1": ("k10temp-pci-00c3", "temp1"), "Temp2": ("nct6798-isa-0290", "temp1"),
        "Temp3": ("nct6798-isa-0290", "temp2"),
    }),
    # The input that cannot be read (temp2) is passed over.
    "laptop": ("laptop.umockdev", "empty.conf", {
        "Fan1": ("thinkpad-isa-0000", "fan1"), "Temp1": ("coretemp-isa-0000", "temp1"),
        "Temp2": ("thinkpad-isa-0000", "temp1"), "Temp3": ("thinkpad-isa-0000", "temp3"),
    }),
    # The CPU's temperature steered into Temp1: the CPU step takes no core.
    "laptop steered": ("laptop.umockdev", "laptop.conf", {
        "Fan1": ("thinkpad-isa-0000", "fan1"), "Temp1": ("coretemp-isa-0000", "temp1"),
        "Temp2": ("thinkpad-isa-0000", "temp1"), "Temp3": ("thinkpad-isa-0000", "temp3"),
    }),
    # The ATK0110 interface's own labels, blanks and all.
    "atk0110": ("atk0110.umockdev", "empty.conf", {
        "VCore": ("atk0110-acpi-0", "in0"), "3_3V": ("atk0110-acpi-0", "in1"), "5V": ("atk0110-acpi-0", "in2"),
        "12V": ("atk0110-acpi-0", "in3"), "Fan1": ("atk0110-acpi-0", "fan1"), "Fan2": ("atk0110-acpi-0", "fan2"),
        "Temp1": ("atk0110-acpi-0", "temp1"), "Temp2": ("atk0110-acpi-0", "temp2"),
        "Temp3": ("acpitz-acpi-0", "temp1"),
    }),
}


def round_half_up(value):
    return int(math.floor(value + 0.5))


def parse_readout(stdout):
    """(chip kind, {slot: value text}, {slot: (chip, feature, label)})."""
    lines = stdout.splitlines()
    kind = lines[0].split("\t")[1] if lines and lines[0].startswith("chip\t") else None
    values, sources = {}, {}
    for line in lines[1:]:
        parts = line.split("\t")
        if len(parts) == 2:
            values[parts[0]] = parts[1]
        elif len(parts) == 5:
            sources[parts[0]] = tuple(parts[1:4])
        else:
            raise AssertionError("unexpected line %r" % line)
    return kind, values, sources


class KernelSensorsTest(unittest.TestCase):
    def setUp(self):
        fakehw.require_tools(self)
        self.scratch = fakehw.scratch_dir()

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def read(self, devices, args, env, ioports=None):
        done = fakehw.run(devices, [READER] + list(args), env=env, ioports=ioports, scratch=self.scratch)
        return done

    def kernel_env(self, config):
        env = {"TORVIS_HARDWARE": "kernel"}
        if config is not None:
            env["TORVIS_SENSORS_CONFIG"] = config
        return env

    def check_against_oracle(self, devices, config, expected=None):
        """Runs --raw --sources; checks every filled slot against `sensors -u`
        and, when given, the assignment. Returns the output."""
        done = self.read(devices, ["--raw", "--sources"], self.kernel_env(config))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        kind, values, sources = parse_readout(done.stdout)
        self.assertEqual(kind, "kernel")
        self.assertEqual(list(values), SLOTS, "the usual lines, in the usual order")
        self.assertEqual(list(sources), [s for s in SLOTS if s in sources], "sources in the same order")
        if expected is not None:
            self.assertEqual({slot: source[:2] for slot, source in sources.items()}, expected)
        peer = fakehw.oracle(devices, config, scratch=self.scratch)
        for slot in SLOTS:
            if slot not in sources:
                empty = {"Fan": "65535", "Tem": "32768"}.get(slot[:3], "1024.000000")
                self.assertEqual(values[slot], empty, slot + " stays empty")
                continue
            chip, feature, label = sources[slot]
            self.assertIn(chip, peer, slot)
            self.assertIn(feature, peer[chip], "%s: %s is listed by sensors" % (slot, feature))
            peer_label, subfeatures = peer[chip][feature]
            self.assertEqual(label, peer_label, slot)
            self.assertNotEqual(subfeatures.get(feature + "_fault", 0), 1, slot + ": no faulted input")
            value = subfeatures[feature + "_input"]
            if slot.startswith("Fan"):
                want = round_half_up(value) if 0 <= value < 65534.5 else 65535
                self.assertEqual(int(values[slot]), want, slot)
            elif slot.startswith("Temp"):
                self.assertEqual(int(values[slot]), round_half_up(value) & 0xFFFF, slot)
            else:
                self.assertAlmostEqual(float(values[slot]), value, delta=0.0005, msg=slot)
        return done.stdout

    def test_each_machine_fills_its_slots_as_sensors_reads_them(self):
        for name, (devices, config, expected) in MACHINES.items():
            with self.subTest(machine=name):
                self.check_against_oracle([fakehw.fixture(devices)], fakehw.fixture(config), expected)

    def test_libsensors_default_configuration_agrees_with_sensors_too(self):
        for name, (devices, _, _) in MACHINES.items():
            with self.subTest(machine=name):
                self.check_against_oracle([fakehw.fixture(devices)], None)

    def test_texts_show_the_readings_as_the_window_does(self):
        devices, config, _ = MACHINES["superio"]
        done = self.read([fakehw.fixture(devices)], [], self.kernel_env(fakehw.fixture(config)))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout,
                         "chip\tkernel\nFan1\t1205 rpm\nFan2\t887 rpm\nFan3\t0 rpm\nTemp1\t46 \u00b0C\n"
                         "Temp2\t35 \u00b0C\nTemp3\t52 \u00b0C\nVCore\t+1.04 V\n3_3V\t+3.31 V\n5V\t+5.04 V\n"
                         "M5V\t-4.90 V\n12V\t+12.19 V\nM12V\t-12.04 V\n")

    def test_desktop_texts_show_real_ranges(self):
        done = self.read([fakehw.fixture("desktop.umockdev")], [], self.kernel_env(fakehw.fixture("empty.conf")))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines()[1:7],
                         ["Fan1\t1104 rpm", "Fan2\t652 rpm", "Fan3\t0 rpm", "Temp1\t131 \u00b0C", "Temp2\t33 \u00b0C",
                          "Temp3\t-4 \u00b0C"])
        done = self.read([fakehw.fixture("desktop.umockdev")], ["--json"],
                         self.kernel_env(fakehw.fixture("empty.conf")))
        values = {slot["name"]: slot["value"] for slot in json.loads(done.stdout)["slots"]}
        self.assertEqual([values[s] for s in ("Fan3", "Temp1", "Temp3")], [0, 131, -4])

    def test_a_drivers_own_labels_are_no_label_lines(self):
        done = self.read([fakehw.fixture("atk0110.umockdev")], ["--json"],
                         self.kernel_env(fakehw.fixture("empty.conf")))
        self.assertEqual(done.returncode, 0, done.stderr)
        origins = {slot["name"]: slot["source"]["origin"] for slot in json.loads(done.stdout)["slots"]
                   if slot["source"]}
        self.assertEqual(origins["VCore"], "automatic")
        self.assertEqual(set(origins.values()), {"automatic"})
        self.assertEqual(len(origins), 9)

    def test_renumbered_hwmon_devices_give_the_same_slots(self):
        for name, (devices, config, _) in MACHINES.items():
            with self.subTest(machine=name):
                first = self.check_against_oracle([fakehw.fixture(devices)], fakehw.fixture(config))
                other = fakehw.renumbered(fakehw.fixture(devices), self.scratch, {0: 7, 1: 2, 2: 0, 3: 11, 4: 1})
                self.assertNotEqual(open(other).read(), open(fakehw.fixture(devices)).read())
                self.assertEqual(self.check_against_oracle([other], fakehw.fixture(config)), first)

    def test_two_device_files_are_one_machine(self):
        both = self.check_against_oracle([fakehw.fixture("intel.umockdev"), fakehw.fixture("superio.umockdev")],
                                         fakehw.fixture("superio.conf"))
        _, _, sources = parse_readout(both)
        self.assertEqual(sources["Temp1"][:2], ("nct6798-isa-0290", "temp2"), "the label steers first")
        self.assertEqual(sources["Temp2"][:2], ("coretemp-isa-0000", "temp1"), "then the CPU")
        self.assertEqual(sources["Temp3"][:2], ("nct6798-isa-0290", "temp1"), "then the fans' chip")

    def test_host_reaches_the_kernels_sensors_when_no_chip_answers(self):
        # The fake /proc/ioports lists the kernel's driver on the Winbond-class
        # ports, so they are not probed; the fake /sys has no PCI functions.
        ioports = os.path.join(self.scratch, "ioports")
        with open(ioports, "w") as f:
            f.write("0000-0cf7 : PCI Bus 0000:00\n  0290-029f : pnp 00:05\n    0295-0296 : nct6775\n")
        devices, config, _ = MACHINES["superio"]
        for hardware in ({}, {"TORVIS_HARDWARE": "host"}):
            env = dict(hardware, TORVIS_SENSORS_CONFIG=fakehw.fixture(config))
            done = self.read([fakehw.fixture(devices)], ["--raw"], env, ioports=ioports)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertTrue(done.stdout.startswith("chip\tkernel\nFan1\t1205\n"), done.stdout)

    def test_without_any_sensors_no_chip_is_found(self):
        # A device that is no hwmon device: libsensors finds nothing.
        device = os.path.join(self.scratch, "none.umockdev")
        with open(device, "w") as f:
            f.write("P: /devices/platform/serial8250\nE: SUBSYSTEM=platform\n")
        done = self.read([device], ["--raw", "--sources"], self.kernel_env(fakehw.fixture("empty.conf")))
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, "")
        self.assertEqual(done.stderr, "Cannot find a monitoring IC\n")

    def test_json_and_metrics_carry_each_slots_source(self):
        devices, config, expected = MACHINES["superio"]
        env = self.kernel_env(fakehw.fixture(config))
        listing = self.read([fakehw.fixture(devices)], ["--raw", "--sources"], env)
        _, values, sources = parse_readout(listing.stdout)

        done = self.read([fakehw.fixture(devices)], ["--json"], env)
        self.assertEqual(done.returncode, 0, done.stderr)
        document = json.loads(done.stdout)
        self.assertEqual(document["chip"], "kernel")
        self.assertEqual([slot["name"] for slot in document["slots"]], SLOTS)
        # The configuration's label lines steer the rails and Temp1; the rest
        # the rules find.
        labelled = {"VCore", "3_3V", "5V", "M5V", "12V", "M12V", "Temp1"}
        for slot in document["slots"]:
            name = slot["name"]
            if name in sources:
                chip, feature, label = sources[name]
                origin = "labelled" if name in labelled else "automatic"
                self.assertEqual(slot["source"], {"chip": chip, "feature": feature, "label": label, "origin": origin},
                                 name)
            else:
                self.assertIsNone(slot["source"], name)
                self.assertIsNone(slot["value"], name)
        fan3 = next(slot for slot in document["slots"] if slot["name"] == "Fan3")
        self.assertEqual((fan3["value"], fan3["text"]), (0, "0 rpm"), "a fan at rest is a reading")

        done = self.read([fakehw.fixture(devices)], ["--prometheus"], env)
        self.assertEqual(done.returncode, 0, done.stderr)
        readings, valid = {}, {}
        for name, labels, value in re.findall(r'^(torvis_\w+)\{([^}]*)\} (\S+)$', done.stdout, re.M):
            pairs = dict(re.findall(r'(\w+)="([^"]*)"', labels))
            if name == "torvis_chip_info":
                self.assertEqual(pairs, {"kind": "kernel"})
                continue
            slot = pairs.pop("slot")
            # The hwmon collector's labels for the same input, and libsensors' chip.
            self.assertEqual(pairs, {"chip": "platform_nct6775_656", "sensor": sources[slot][1],
                                     "sensors_chip": sources[slot][0]}, slot)
            (valid if name == "torvis_reading_valid" else readings)[slot] = value
        # Every filled slot has a sample; one its feature cannot give is NaN.
        self.assertEqual(set(readings), set(sources))
        self.assertEqual(set(valid), set(sources))
        for slot, value in readings.items():
            if values[slot] in ("65535", "32768", "1024.000000"):
                self.assertEqual((value, valid[slot]), ("NaN", "0"), slot)
            else:
                self.assertAlmostEqual(float(value), float(values[slot]), delta=1e-6, msg=slot)
                self.assertEqual(valid[slot], "1", slot)
        promtool = shutil.which("promtool")
        self.assertIsNotNone(promtool, "promtool (Debian package prometheus) is missing")
        check = subprocess.run([promtool, "check", "metrics"], input=done.stdout, capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_sources_escape_tab_newline_and_backslash(self):
        # libsensors reads "\\" and "\n" in a quoted label as a backslash and a
        # line feed; the TAB stands in the file as it is.
        config = os.path.join(self.scratch, "odd-labels.conf")
        with open(config, "w") as f:
            f.write('chip "nct6798-*"\n    label temp7 "PECI\tAgent\\\\0\\nnext"\n')
        done = self.read([fakehw.fixture("superio.umockdev")], ["--raw", "--sources"], self.kernel_env(config))
        self.assertEqual(done.returncode, 0, done.stderr)
        _, _, sources = parse_readout(done.stdout)  # still four fields a line
        self.assertEqual(sources["Temp3"], ("nct6798-isa-0290", "temp7", "PECI\\tAgent\\\\0\\nnext"))

    def test_sources_of_a_chip_read_directly_are_none(self):
        done = fakehw.run([fakehw.fixture("superio.umockdev")], [READER, "--raw", "--sources"],
                          env={"TORVIS_HARDWARE": "emulated"}, scratch=self.scratch)
        self.assertEqual(done.returncode, 0, done.stderr)
        kind, values, sources = parse_readout(done.stdout)
        self.assertEqual(kind, "winbond")
        self.assertEqual(sources, {})


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class NodeExporterJoinTest(unittest.TestCase):
    """torvis-read's textfile beside node_exporter's own hwmon collector, both
    read from the same fake /sys: each of our kernel samples finds the
    collector's series of the same input by the labels chip and sensor alone,
    as the PromQL join in README does."""

    def setUp(self):
        fakehw.require_tools(self)
        self.exporter_path = shutil.which("prometheus-node-exporter")
        self.assertIsNotNone(self.exporter_path, "prometheus-node-exporter (Debian package) is missing")
        self.scratch = fakehw.scratch_dir()
        self.exporter = None

    def tearDown(self):
        if self.exporter and self.exporter.poll() is None:
            os.killpg(self.exporter.pid, signal.SIGTERM)  # umockdev-run and node_exporter under it
            try:
                self.exporter.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.exporter.pid, signal.SIGKILL)
                self.exporter.wait(10)
        shutil.rmtree(self.scratch, ignore_errors=True)

    def serve(self, devices, config):
        """Writes the textfile under umockdev, then runs node_exporter on the
        sandbox's /sys there; the page it serves."""
        textfiles = os.path.join(self.scratch, "textfiles")
        os.makedirs(textfiles)
        port = free_port()
        script = ('"$1" --textfile "$2" || exit 98; exec "$3" --web.listen-address="$4" '
                  '--path.sysfs="$UMOCKDEV_DIR/sys" --collector.disable-defaults --collector.hwmon '
                  '--collector.textfile --collector.textfile.directory="$2"')
        argv = ["sh", "-c", script, "sh", READER, textfiles, self.exporter_path, "127.0.0.1:%d" % port]
        env = {k: v for k, v in os.environ.items() if not k.startswith("TORVIS_")}
        env.update(TMPDIR=self.scratch, TORVIS_HARDWARE="kernel", TORVIS_SENSORS_CONFIG=fakehw.fixture(config))
        # As fakehw.run: an ASan build under umockdev's preload must not insist on coming first.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        log_path = os.path.join(self.scratch, "exporter.log")
        with open(log_path, "w") as log:
            self.exporter = subprocess.Popen(fakehw.command([fakehw.fixture(d) for d in devices], argv), env=env,
                                             stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                             start_new_session=True)
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        deadline = time.monotonic() + 30
        while True:
            try:
                with opener.open("http://127.0.0.1:%d/metrics" % port, timeout=5) as response:
                    return response.read().decode("utf-8")
            except OSError:
                pass
            if self.exporter.poll() is not None or time.monotonic() > deadline:
                with open(log_path) as f:
                    self.fail("node_exporter did not serve: " + f.read())
            time.sleep(0.1)

    def test_each_kernel_sample_joins_the_collectors_series_of_its_input(self):
        # The collector's family for each of ours, and how far apart the two
        # values may be (ours are whole degrees; voltages there are before the
        # configuration's compute rules, so only the join is checked).
        partner = {"torvis_temperature_celsius": ("node_hwmon_temp_celsius", 0.5),
                   "torvis_fan_rpm": ("node_hwmon_fan_rpm", 0), "torvis_voltage_volts": ("node_hwmon_in_volts", None)}
        for devices, config in ((["superio.umockdev"], "superio.conf"), (["amd.umockdev"], "empty.conf"),
                                (["intel.umockdev"], "empty.conf")):
            page = self.serve(devices, config)
            series = {}
            for name, labels, value in re.findall(r"^(\w+)\{([^}]*)\} (\S+)$", page, re.M):
                pairs = dict(re.findall(r'(\w+)="([^"]*)"', labels))
                series.setdefault(name, {})[(pairs.get("chip"), pairs.get("sensor"))] = (pairs, float(value))
            self.assertIn(("node_textfile_scrape_error", "0"), re.findall(r"^(node_textfile_scrape_error) (\S+)$",
                                                                           page, re.M))
            joined = 0
            for ours, (theirs, delta) in partner.items():
                for key, (pairs, value) in series.get(ours, {}).items():
                    self.assertIn(key, series.get(theirs, {}), "%s %s has no partner in %s" % (ours, pairs, theirs))
                    joined += 1
                    if delta is not None and not math.isnan(value):
                        self.assertAlmostEqual(value, series[theirs][key][1], delta=delta, msg=str(pairs))
            self.assertGreaterEqual(joined, 2, devices)
            os.killpg(self.exporter.pid, signal.SIGTERM)
            self.exporter.wait(10)
            shutil.rmtree(os.path.join(self.scratch, "textfiles"))


if __name__ == "__main__":
    unittest.main()
