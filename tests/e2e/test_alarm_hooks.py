"""The alarm command (TORVIS_ALARM_COMMAND) and the alarm log
(TORVIS_ALARM_LOG) through the whole program on its real display: a checked
rail that sags after the baseline has settled gives one entry and one
clearance, however many cycles it stays low; an unchecked channel in alarm
gives none; a command that cannot run and a log that cannot be written are
each reported once."""

import os
import unittest

from harness import wait_for
import test_torvis
from test_torvis import TorvisTestCase

VCORE, TEMP2 = 3004, 3011
STAMP = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d"
# One line per run: the four values exactly as the command got them.
RECORD = 'printf "%s|%s|%s|%s\\n" "$TORVIS_SLOT" "$TORVIS_STATE" "$TORVIS_VALUE" "$TORVIS_TEXT" >> "$ALARM_RECORD"'


def lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


class AlarmHookTest(TorvisTestCase):
    def start_with_hooks(self, command, log):
        self.write_profile(test_torvis.profile_text(interval=500, checked_ids=(VCORE,)))
        env = {"TORVIS_HARDWARE": "emulated", "TORVIS_BEEP": "log:" + self.beeps,
               "TORVIS_SCENARIO": os.path.join(test_torvis.SCENARIOS, "rail_sag.scn"),
               "TORVIS_ALARM_COMMAND": command, "TORVIS_ALARM_LOG": log,
               "ALARM_RECORD": os.path.join(self.session.dir, "record")}
        self.program = self.session.run([test_torvis.TORVIS], env=env, cwd=self.work, name="torvis")

    def test_sagging_rail_gives_one_entry_and_one_clearance(self):
        log = os.path.join(self.session.dir, "alarms.log")
        record = os.path.join(self.session.dir, "record")
        self.start_with_hooks(RECORD, log)
        # The clearance comes last: once it is there, any repeat of the entry
        # during the sag would be there too.
        wait_for(lambda: len(lines(record)) >= 2 and len(lines(log)) >= 2, timeout=40,
                 what="the entry and the clearance")
        self.assertTrue(self.program.running(), self.program.stderr())
        logged = lines(log)
        self.assertEqual(len(logged), 2, logged)
        self.assertRegex(logged[0], "^" + STAMP + r" VCore alarm \+2\.50 V$")
        self.assertRegex(logged[1], "^" + STAMP + r" VCore clear \+2\.80 V$")
        runs = [line.split("|") for line in lines(record)]
        self.assertEqual(len(runs), 2, runs)
        self.assertEqual([r[0:2] + r[3:] for r in runs], [["VCore", "alarm", "+2.50 V"], ["VCore", "clear", "+2.80 V"]])
        self.assertAlmostEqual(float(runs[0][2]), 2.50, delta=0.016)
        self.assertEqual(float(runs[1][2]), 2.8)
        # The checked rail in alarm sounded too; the unchecked hot Temp2 gave
        # neither a line nor a run.
        self.assertIn("1000 100", self.beep_lines())
        self.assertEqual(self.program.stderr(), "")

    def test_command_that_cannot_run_and_log_that_cannot_open_are_reported_once(self):
        log = os.path.join(self.session.dir, "no-such-folder", "alarms.log")
        self.start_with_hooks("torvis-no-such-command", log)
        # The shell says "not found" on each run: the entry and the clearance.
        wait_for(lambda: self.program.stderr().count("torvis-no-such-command: not found") >= 2, timeout=40,
                 what="both runs of the command")
        err = self.program.stderr()
        self.assertEqual(err.count("TORVIS_ALARM_COMMAND: cannot be run (the shell ended with status 127)"), 1, err)
        self.assertEqual(err.count("TORVIS_ALARM_LOG: cannot write %s: No such file or directory" % log), 1, err)
        self.assertTrue(self.program.running())


if __name__ == "__main__":
    unittest.main()
