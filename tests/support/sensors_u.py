"""The output of `sensors -u` as data, for the tests that take it as their
oracle (fake hwmon devices under umockdev, real drivers in an emulated
machine)."""

import re

# A subfeature's line: "  temp1_input: 40.000" (the feature is what comes
# before the first underscore).
_SUBFEATURE = re.compile(r"\s+((\w+?)_\w+): (\S+)$")


def parse(lines):
    """{chip: {feature: (label, {subfeature: value})}} of the lines of
    `sensors -u`. Each chip is a block: its name, "Adapter: ...", then each
    feature's label line (ending in ":"; it may begin with a blank, as the
    ATK0110's " +3.3 Voltage" does) and its subfeatures' lines."""
    chips, chip, label = {}, None, None
    for line in lines:
        if not line.strip():
            chip = None
        elif chip is None:
            chip = line.strip()
            chips[chip] = {}
        elif line.startswith("Adapter:"):
            continue
        elif line.endswith(":"):
            label = line[:-1]
        else:
            m = _SUBFEATURE.match(line)
            if m:
                chips[chip].setdefault(m.group(2), (label, {}))[1][m.group(1)] = float(m.group(3))
    return chips
