"""The `sensors -u` reader shared by the hwmon and emulated-machine tests."""

import unittest

import sensors_u

OUTPUT = """\
atk0110-acpi-0
Adapter: ACPI interface
Vcore Voltage:
  in0_input: 1.200
  in0_min: 0.850
 +3.3 Voltage:
  in1_input: 3.312
CPU FAN Speed:
  fan1_input: 2812.000

lm75-i2c-0-48
Adapter: SMBus stub driver
temp1:
  temp1_input: -5.000
  temp1_max: 80.000
"""


class SensorsUTest(unittest.TestCase):
    def test_chips_features_labels_and_values(self):
        self.assertEqual(sensors_u.parse(OUTPUT.splitlines()), {
            "atk0110-acpi-0": {
                "in0": ("Vcore Voltage", {"in0_input": 1.2, "in0_min": 0.85}),
                "in1": (" +3.3 Voltage", {"in1_input": 3.312}),
                "fan1": ("CPU FAN Speed", {"fan1_input": 2812.0}),
            },
            "lm75-i2c-0-48": {"temp1": ("temp1", {"temp1_input": -5.0, "temp1_max": 80.0})},
        })

    def test_lines_of_no_known_shape(self):
        cases = [
            ("", {}),
            ("chip-0\n", {"chip-0": {}}),
            # A label line is one that ends in ":", whatever it holds.
            ("chip-0\nAdapter: x\n  a_b: c:\n  a_input: 1\n", {"chip-0": {"a": ("  a_b: c", {"a_input": 1.0})}}),
            # A line neither label nor subfeature is passed over.
            ("chip-0\nAdapter: x\nlabel:\n  stray words\n  t_input: 2\n", {"chip-0": {"t": ("label", {"t_input": 2.0})}}),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(sensors_u.parse(text.splitlines()), expected)


if __name__ == "__main__":
    unittest.main()
