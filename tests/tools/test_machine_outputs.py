"""torvis-read's machine-readable outputs as their readers take them: the
JSON document through Python's parser against --raw and the texts of the same
scenario, the Prometheus metrics through promtool and through a real
node_exporter whose textfile collector reads the file --textfile writes, the
OpenMetrics through the strict parser of Debian's python3-prometheus-client.

Environment: TORVIS_READ (the program), TORVIS_SOURCE_DIR (the project root),
TORVIS_WORK_DIR (a folder in the build tree for the test's files).
"""

import glob
import json
import math
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.request

READ = os.environ["TORVIS_READ"]
SCENARIOS = os.path.join(os.environ["TORVIS_SOURCE_DIR"], "tests", "scenarios")
WORK = os.environ["TORVIS_WORK_DIR"]

KINDS = {"Fan": ("fan", "rpm"), "Temp": ("temperature", "\u00b0C")}
FAMILIES = {"voltage": "torvis_voltage_volts", "fan": "torvis_fan_rpm", "temperature": "torvis_temperature_celsius"}


def run(scenario, *args, check=True):
    env = {k: v for k, v in os.environ.items() if not k.startswith("TORVIS")}
    env.update(TORVIS_HARDWARE="emulated", TORVIS_SCENARIO=scenario)
    result = subprocess.run([READ] + list(args), env=env, capture_output=True, timeout=60)
    if check and result.returncode != 0:
        raise AssertionError("%s %s: status %d: %s" % (scenario, args, result.returncode, result.stderr))
    return result


def steady_scenarios():
    """The scenarios with a chip and readings that hold still."""
    found = []
    for path in sorted(glob.glob(os.path.join(SCENARIOS, "*.scn"))):
        with open(path) as f:
            if "jitter on" in f.read():
                continue
        if run(path, "--raw", check=False).returncode == 0:
            found.append(path)
    return found


def table(text):
    """Lines "LABEL\\tVALUE" as (label, value) pairs; the chip line first."""
    return [tuple(line.split("\t", 1)) for line in text.decode("utf-8").splitlines()]


def expected_value(label, raw):
    """The value the raw slot stands for, or None when not available."""
    if label.startswith("Fan"):
        return None if int(raw) == 65535 else int(raw)
    if label.startswith("Temp"):
        return None if int(raw) > 120 else int(raw)
    return None if float(raw) == 1024.0 else float(raw)


def parse_metrics(text):
    """{(name, frozenset of label pairs): value} of the samples in exposition
    text, NaN as the string "NaN" so that it compares equal."""
    samples = {}
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        series, value = line.rsplit(" ", 1)
        name, _, labels = series.partition("{")
        pairs = []
        for item in labels.rstrip("}").split(",") if labels else []:
            key, _, quoted = item.partition("=")
            pairs.append((key, quoted.strip('"')))
        samples[(name, frozenset(pairs))] = "NaN" if value == "NaN" else float(value)
    return samples


# The slots each chip kind reads: every one of the Winbond-class chip's; the
# VIA monitor has no M12V and no third fan.
NOT_READ = {"winbond": set(), "via": {"M12V", "Fan3"}}
TIMESTAMP = "torvis_read_timestamp_seconds"


def expected_samples(raw_table):
    """The samples the metrics of a readout hold, but for the timestamp."""
    kind = raw_table[0][1]
    expected = {("torvis_chip_info", frozenset([("kind", kind)])): 1.0}
    for label, raw in raw_table[1:]:
        if label in NOT_READ[kind]:
            continue
        value = expected_value(label, raw)
        if value is None and label.startswith("Fan"):
            value = 0  # a stopped fan
        family = FAMILIES[KINDS.get(label[:3] if label.startswith("Fan") else label[:4], ("voltage", "V"))[0]]
        slot = frozenset([("slot", label)])
        expected[(family, slot)] = "NaN" if value is None else float(value)
        expected[("torvis_reading_valid", slot)] = 0.0 if value is None else 1.0
    return expected


def without_timestamp(samples, test, before, after):
    """The samples less the timestamp, which must lie between before and after."""
    stamp = samples.pop((TIMESTAMP, frozenset()))
    test.assertTrue(before - 1 <= stamp <= after + 1, (before, stamp, after))
    return samples


class JsonTest(unittest.TestCase):
    def test_document_matches_the_raw_readout_and_the_texts(self):
        scenarios = steady_scenarios()
        self.assertGreaterEqual(len(scenarios), 8)
        for scenario in scenarios:
            name = os.path.basename(scenario)
            raw = table(run(scenario, "--raw").stdout)
            for options in ([], ["--fahrenheit", "--divisor", "3"]):
                texts = table(run(scenario, *options).stdout)
                document = json.loads(run(scenario, "--json", *options).stdout.decode("utf-8"))
                self.assertEqual(document["schema_version"], 1, name)
                self.assertEqual(document["chip"], raw[0][1], name)
                self.assertEqual([s["name"] for s in document["slots"]], [label for label, _ in raw[1:]], name)
                for slot, (label, value), (_, text) in zip(document["slots"], raw[1:], texts[1:]):
                    where = "%s %s %s" % (name, options, label)
                    kind, unit = KINDS.get(label[:3] if label.startswith("Fan") else label[:4], ("voltage", "V"))
                    self.assertEqual((slot["kind"], slot["unit"]), (kind, unit), where)
                    self.assertEqual(slot["value"], expected_value(label, value), where)
                    self.assertEqual(slot["text"], text, where)
                    self.assertIsNone(slot["source"], where)
                    self.assertEqual(sorted(slot), ["kind", "name", "source", "text", "unit", "value"], where)

    def test_document_is_utf8_with_nothing_after_it(self):
        out = run(os.path.join(SCENARIOS, "winbond-physical.scn"), "--json").stdout
        self.assertIn("\u00b0C".encode("utf-8"), out)
        json.loads(out.decode("utf-8"))  # the whole output is one document


class MetricsTest(unittest.TestCase):
    def test_promtool_accepts_every_prometheus_readout_and_the_samples_match_raw(self):
        promtool = shutil.which("promtool")
        self.assertIsNotNone(promtool, "promtool (Debian package prometheus) is missing")
        seen = set()
        for scenario in steady_scenarios():
            name = os.path.basename(scenario)
            before = time.time()
            text = run(scenario, "--prometheus").stdout
            after = time.time()
            check = subprocess.run([promtool, "check", "metrics"], input=text, capture_output=True, timeout=60)
            self.assertEqual(check.returncode, 0, "%s: %s%s" % (name, check.stdout, check.stderr))
            raw = table(run(scenario, "--raw").stdout)
            samples = without_timestamp(parse_metrics(text.decode("utf-8")), self, before, after)
            self.assertEqual(samples, expected_samples(raw), name)
            seen.update(samples.values())
        # The scenarios hold a stopped fan and a reading the slot cannot show.
        self.assertIn(0.0, seen)
        self.assertIn("NaN", seen)

    def test_strict_openmetrics_parser_takes_every_readout(self):
        from prometheus_client.openmetrics.parser import text_string_to_metric_families
        for scenario in steady_scenarios():
            name = os.path.basename(scenario)
            before = time.time()
            text = run(scenario, "--openmetrics").stdout.decode("utf-8")
            after = time.time()
            self.assertTrue(text.endswith("\n# EOF\n"), name)
            families = {f.name: f for f in text_string_to_metric_families(text)}
            self.assertEqual({n: (f.type, f.unit) for n, f in families.items()}, {
                "torvis_voltage_volts": ("gauge", "volts"), "torvis_fan_rpm": ("gauge", "rpm"),
                "torvis_temperature_celsius": ("gauge", "celsius"), "torvis_reading_valid": ("gauge", ""),
                "torvis_read_timestamp_seconds": ("gauge", "seconds"), "torvis_chip": ("info", "")}, name)
            samples = {}
            for family in families.values():
                for s in family.samples:
                    samples[(s.name, frozenset(s.labels.items()))] = "NaN" if math.isnan(s.value) else float(s.value)
            raw = table(run(scenario, "--raw").stdout)
            self.assertEqual(without_timestamp(samples, self, before, after), expected_samples(raw), name)

    def test_strict_parser_refuses_the_prometheus_format(self):
        # The two formats differ where it matters: the check above is not one
        # that any exposition text passes.
        from prometheus_client.openmetrics.parser import text_string_to_metric_families
        text = run(os.path.join(SCENARIOS, "winbond-physical.scn"), "--prometheus").stdout.decode("utf-8")
        with self.assertRaises(ValueError):
            list(text_string_to_metric_families(text))


class AlertTest(unittest.TestCase):
    """Alerts on the metrics, evaluated by Prometheus' own rule engine
    (promtool test rules) over series made of a readout's samples: a stopped
    fan fires an alert on its speed, a temperature the slot cannot show one
    on its validity, and the running fan fires none."""

    RULES = """groups:
  - name: torvis
    rules:
      - alert: FanStopped
        expr: torvis_fan_rpm < 1000
        for: 1m
      - alert: ReadingInvalid
        expr: torvis_reading_valid == 0
        for: 1m
"""

    def setUp(self):
        os.makedirs(WORK, exist_ok=True)
        self.dir = tempfile.mkdtemp(prefix="alerts-", dir=WORK)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_a_stopped_fan_and_an_invalid_reading_fire(self):
        promtool = shutil.which("promtool")
        self.assertIsNotNone(promtool, "promtool (Debian package prometheus) is missing")
        text = run(os.path.join(SCENARIOS, "via686-physical.scn"), "--prometheus").stdout.decode("utf-8")
        series = []
        for (name, labels), value in parse_metrics(text).items():
            if name not in ("torvis_fan_rpm", "torvis_reading_valid"):
                continue
            selector = name + "{" + ",".join('%s="%s"' % pair for pair in sorted(labels)) + "}"
            self.assertNotEqual(value, "NaN", selector)  # neither family is NaN on this board
            series.append("      - series: '%s'\n        values: '%g+0x5'" % (selector, value))

        def alert(name, slot):
            return ("          - exp_labels:\n              alertname: %s\n              slot: %s\n"
                    % (name, slot))
        tests = ("rule_files:\n  - rules.yml\nevaluation_interval: 1m\ntests:\n  - interval: 1m\n"
                 "    input_series:\n" + "\n".join(series) + "\n    alert_rule_test:\n"
                 "      - eval_time: 3m\n        alertname: FanStopped\n        exp_alerts:\n"
                 + alert("FanStopped", "Fan2") +
                 "      - eval_time: 3m\n        alertname: ReadingInvalid\n        exp_alerts:\n"
                 + alert("ReadingInvalid", "Temp2"))
        with open(os.path.join(self.dir, "rules.yml"), "w") as f:
            f.write(self.RULES)
        with open(os.path.join(self.dir, "tests.yml"), "w") as f:
            f.write(tests)
        check = subprocess.run([promtool, "test", "rules", "tests.yml"], cwd=self.dir, capture_output=True,
                               text=True, timeout=60)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr + tests)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# Straight to the exporter, whatever proxy the environment names.
DIRECT = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def scrape(url):
    try:
        with DIRECT.open(url, timeout=5) as response:
            return response.read().decode("utf-8")
    except OSError:
        return None


class NodeExporterTest(unittest.TestCase):
    def setUp(self):
        os.makedirs(WORK, exist_ok=True)
        self.dir = tempfile.mkdtemp(prefix="textfile-", dir=WORK)
        self.exporter = None

    def tearDown(self):
        if self.exporter and self.exporter.poll() is None:
            self.exporter.terminate()
            try:
                self.exporter.wait(10)
            except subprocess.TimeoutExpired:
                self.exporter.kill()
                self.exporter.wait(10)
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_textfile_collector_serves_the_samples(self):
        exporter = shutil.which("prometheus-node-exporter")
        self.assertIsNotNone(exporter, "prometheus-node-exporter (Debian package) is missing")
        textfiles = os.path.join(self.dir, "textfiles")
        os.makedirs(textfiles)
        scenario = os.path.join(SCENARIOS, "via686-physical.scn")
        # What a writer killed before its rename left behind.
        killed = subprocess.Popen(["sleep", "60"])
        killed.kill()
        killed.wait(10)
        with open(os.path.join(textfiles, "torvis.prom.tmp%d-0" % killed.pid), "w") as f:
            f.write("torvis_fan_rpm{slot=\"Fan1\"} 44")
        written = time.time()
        result = run(scenario, "--textfile", textfiles)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(sorted(os.listdir(textfiles)), ["torvis.prom"])

        port = free_port()
        log = open(os.path.join(self.dir, "exporter.log"), "w")
        with log:
            self.exporter = subprocess.Popen(
                [exporter, "--web.listen-address=127.0.0.1:%d" % port, "--collector.disable-defaults",
                 "--collector.textfile", "--collector.textfile.directory=" + textfiles],
                stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        url = "http://127.0.0.1:%d/metrics" % port
        deadline = time.monotonic() + 30
        page = None
        while page is None:
            if self.exporter.poll() is not None or time.monotonic() > deadline:
                with open(log.name) as f:
                    self.fail("node_exporter did not serve %s: %s" % (url, f.read()))
            time.sleep(0.1)
            page = scrape(url)

        served = parse_metrics(page)
        expected = expected_samples(table(run(scenario, "--raw").stdout))
        ours = {k: v for k, v in served.items() if k[0].startswith("torvis_")}
        self.assertEqual(without_timestamp(ours, self, written - 1, time.time()), expected)
        self.assertEqual(served[("node_textfile_scrape_error", frozenset())], 0.0)
        self.assertFalse([k for k in served if k[0].startswith("node_hwmon")])

    def test_folder_that_cannot_be_written_is_exit_status_3(self):
        missing = os.path.join(self.dir, "missing")
        result = run(os.path.join(SCENARIOS, "winbond-physical.scn"), "--textfile", missing, check=False)
        self.assertEqual(result.returncode, 3)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode(),
                         "torvis-read: cannot write %s/torvis.prom: No such file or directory\n" % missing)


if __name__ == "__main__":
    unittest.main()
