/*
 * Runs the alarm hooks against a table of fake host services and checks which commands they start,
 * which lines they log and which failures they report. A cycle passes channel states to
 * NoteChannelAlarm and closes with FinishAlarmCycle; the fakes write what they are asked to do
 * into the global host, where the tests read it back. The clock, the process ids, the exit
 * statuses and the failures come from host too, so a test lets a command end by storing its status
 * before the next cycle. Hooks and host both carry state between cycles, so SetUp has to renew
 * them before each new scenario. One test calls the real timestamp service instead.
 */
#include "monitor/alarm_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "monitor/reading_value.h"

namespace {

// What the fake host services saw; the hooks call them from this thread only.
struct FakeHost {
    // One successful start. A start refused through startError leaves no entry, so the size of
    // started counts only the commands that ran.
    struct Started {
        PID pid;
        std::string command;
        std::vector<std::string> environment;
    };
    std::vector<Started> started;
    std::map<PID, int> exitStatus;  // commands that have ended, by id
    // The id with the kill flag: false asks the command to terminate, true kills it.
    std::vector<std::pair<PID, bool>> signals;
    std::vector<std::string> logLines, reports;
    std::string logPath;
    int startError = 0;  // non-zero: every start fails with it
    int logError = 0;    // non-zero: every log write fails with it
    ULONG now = 5000;
    // The first command gets 100 and the next 101, numbers the tests use literally. Ids must not
    // begin at 0, which the start service returns for a failure.
    PID nextPid = 100;

    // Keeps only the TORVIS_ entries, in the order they were passed, so inherited ones such as
    // HOME drop out. An index past the last start throws and fails the test.
    std::vector<std::string> Values(size_t i) const {
        std::vector<std::string> values;
        for (const std::string& e : started.at(i).environment)
            if (e.rfind("TORVIS_", 0) == 0) values.push_back(e);
        return values;
    }
    std::vector<std::string> Summary() const {  // "SLOT STATE" of every start, in order
        std::vector<std::string> out;
        for (const Started& s : started) {
            std::string slot, state;
            for (const std::string& e : s.environment) {
                // 12 is the length of "TORVIS_SLOT=", and 13 below that of "TORVIS_STATE=", so
                // only the value remains.
                if (e.rfind("TORVIS_SLOT=", 0) == 0) slot = e.substr(12);
                if (e.rfind("TORVIS_STATE=", 0) == 0) state = e.substr(13);
            }
            out.push_back(slot + " " + state);
        }
        return out;
    }
};
FakeHost host;

// The entries are positional and must keep the order of the fields in AlarmHookServices. The
// lambdas capture nothing, which is why the state they share is a global.
const AlarmHookServices FAKE_SERVICES = {
    [](const std::string& command, const std::vector<std::string>& environment, int* error) -> PID {
        if (host.startError) {
            *error = host.startError;
            return 0;
        }
        host.started.push_back({host.nextPid, command, environment});
        return host.nextPid++;
    },
    [](PID pid) {
        auto ended = host.exitStatus.find(pid);
        if (ended == host.exitStatus.end()) return CHILD_RUNNING;
        const int status = ended->second;
        // A status is handed out once, as with a real reaped child; asking again for the same id
        // gives CHILD_RUNNING.
        host.exitStatus.erase(ended);
        return status;
    },
    [](PID pid, bool kill) {
        host.signals.push_back({pid, kill});
    },
    [](const std::string& path, const std::string& line, int* error) {
        // Noted before the failure check, so the path is known even for a write that fails.
        host.logPath = path;
        if (host.logError) {
            *error = host.logError;
            return false;
        }
        host.logLines.push_back(line);
        return true;
    },
    [] { return std::string("2024-05-01T14:03:07+02:00"); },
    [](const std::string& message) { host.reports.push_back(message); },
    [] { return host.now; },
};

constexpr USHORT VCORE = 3004, FAN1 = 3001, TEMP1 = 3010;

SensorReadings Readings() {
    SensorReadings r{{2.5, 3.3, 5.0, -5.0, 12.0, -12.0}, {3000, 3000, FAN_NOT_AVAILABLE}, {40, 41, 255}};
    return r;
}

class AlarmHooksTest : public ::testing::Test {
protected:
    AlarmHooks hooks;
    SensorReadings readings = Readings();

    // Tests also call this by hand to start a new scenario. It renews host and the configuration
    // but leaves readings as the test last set them. The old TORVIS_SLOT entry is there to show
    // that the hooks replace an inherited value.
    void SetUp() override {
        host = FakeHost{};
        hooks.services = &FAKE_SERVICES;
        ConfigureAlarmHooks(hooks, "notify \"$TORVIS_SLOT\"", "/var/log/alarms", {"HOME=/root", "TORVIS_SLOT=old"});
    }

    // One cycle in which only these channels report (the others stay quiet).
    struct Channel {
        USHORT id;
        bool checked, alarm;
        const char* text;
    };
    // An empty list is useful too: no channel reports, but FinishAlarmCycle still looks after
    // running commands, their time limits and waiting announcements.
    void Cycle(std::initializer_list<Channel> channels) {
        for (const Channel& c : channels) NoteChannelAlarm(hooks, c.id, c.checked, c.alarm, c.text);
        FinishAlarmCycle(hooks, readings);
    }
    void VCore(bool checked, bool alarm) { Cycle({{VCORE, checked, alarm, "+2.50 V"}}); }
};

// The crossings of one channel over a row of cycles of (checked, alarm).
TEST_F(AlarmHooksTest, AnnouncesEachEntryAndClearanceOnce) {
    struct Case {
        const char* what;
        std::vector<std::pair<bool, bool>> cycles;
        std::vector<std::string> states;
    };
    const Case cases[] = {
        {"alarm held for three cycles, then gone",
         {{1, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 0}, {1, 0}},
         {"VCore alarm", "VCore clear"}},
        {"unchecked channel in alarm", {{0, 1}, {0, 1}, {0, 0}}, {}},
        {"checked while in alarm", {{0, 1}, {1, 1}, {1, 1}, {1, 0}}, {"VCore alarm", "VCore clear"}},
        {"unchecked while in alarm: cleared only when the reading recovers",
         {{1, 1}, {0, 1}, {0, 1}, {0, 0}},
         {"VCore alarm", "VCore clear"}},
        {"unchecked and checked again while in alarm",
         {{1, 1}, {0, 1}, {1, 1}, {1, 0}},
         {"VCore alarm", "VCore clear"}},
        {"alarm at the very first cycle", {{1, 1}}, {"VCore alarm"}},
        {"checked but never in alarm", {{1, 0}, {1, 0}}, {}},
        {"in and out twice",
         {{1, 1}, {1, 0}, {1, 1}, {1, 0}},
         {"VCore alarm", "VCore clear", "VCore alarm", "VCore clear"}},
    };
    for (const Case& c : cases) {
        // The case before may have ended in alarm, as "alarm at the very first cycle" does;
        // without a new configuration its state would reach into this one.
        SetUp();
        for (auto [checked, alarm] : c.cycles) {
            VCore(checked, alarm);
            // Every command ends before the next cycle.
            for (const auto& s : host.started) host.exitStatus.emplace(s.pid, 0);
        }
        std::vector<std::string> logged;
        for (const std::string& s : c.states) logged.push_back("2024-05-01T14:03:07+02:00 " + s + " +2.50 V");
        EXPECT_EQ(host.logLines, logged) << c.what;
        EXPECT_EQ(host.Summary(), c.states) << c.what;
        EXPECT_TRUE(host.reports.empty()) << c.what;
    }
}

TEST_F(AlarmHooksTest, CommandGetsItsValuesInTheEnvironmentOnly) {
    Cycle({{VCORE, true, true, "+2.50 V"}, {FAN1, true, false, "3000 rpm"}});
    readings.fans[2] = FAN_NOT_AVAILABLE;
    Cycle({{3003, true, true, "n/a"}});
    readings.temps[0] = 75;
    // The literal is split because C is a hex digit and would otherwise be read as part of the
    // \xF8 escape. That byte is the degree sign in code pages 437 and 850; the command must
    // receive it as UTF-8.
    Cycle({{TEMP1, true, true,
            "75 \xF8"
            "C"}});
    ASSERT_EQ(host.started.size(), 3u);
    for (const auto& s : host.started) {
        EXPECT_EQ(s.command, "notify \"$TORVIS_SLOT\"");  // as configured, nothing spliced in
        EXPECT_EQ(s.environment.front(), "HOME=/root");
        EXPECT_EQ(std::count_if(s.environment.begin(), s.environment.end(),
                                [](const std::string& e) { return e.rfind("TORVIS_SLOT=", 0) == 0; }),
                  1);
    }
    EXPECT_EQ(host.Values(0), (std::vector<std::string>{"TORVIS_SLOT=VCore", "TORVIS_TEXT=+2.50 V", "TORVIS_VALUE=2.5",
                                                        "TORVIS_STATE=alarm"}));
    // A missing reading gives an empty TORVIS_VALUE, while the text still says n/a. The entry
    // itself stays, so a script finds the same four names.
    EXPECT_EQ(host.Values(1),
              (std::vector<std::string>{"TORVIS_SLOT=Fan3", "TORVIS_TEXT=n/a", "TORVIS_VALUE=", "TORVIS_STATE=alarm"}));
    EXPECT_EQ(host.Values(2), (std::vector<std::string>{"TORVIS_SLOT=Temp1", "TORVIS_TEXT=75 \u00B0C",
                                                        "TORVIS_VALUE=75", "TORVIS_STATE=alarm"}));
}

TEST_F(AlarmHooksTest, LogLinesCarryTimeSlotStateAndText) {
    Cycle({{TEMP1, true, true,
            "167 \xF8"
            "F"},
           {VCORE, true, true, "-0.00 V"}});
    // VCore does not report in this cycle and gets no clear line: silence is not taken as
    // recovery.
    Cycle({{TEMP1, true, false,
            "140 \xF8"
            "F"}});
    EXPECT_EQ(host.logPath, "/var/log/alarms");
    // Temp1 was noted first, yet VCore is logged first: the lines of one cycle follow the channel
    // order, not the order of the NoteChannelAlarm calls.
    EXPECT_EQ(host.logLines, (std::vector<std::string>{"2024-05-01T14:03:07+02:00 VCore alarm -0.00 V",
                                                       "2024-05-01T14:03:07+02:00 Temp1 alarm 167 \u00B0F",
                                                       "2024-05-01T14:03:07+02:00 Temp1 clear 140 \u00B0F"}));
}

TEST_F(AlarmHooksTest, OneCommandAtATimePerChannel) {
    VCore(true, true);   // pid 100, alarm, keeps running
    VCore(true, false);  // the clearance waits
    VCore(true, true);   // back in alarm, as the running command says: nothing waits
    VCore(true, true);
    EXPECT_EQ(host.Summary(), (std::vector<std::string>{"VCore alarm"}));
    // Command 100 ends, but alarm, clear and alarm again have cancelled out while it ran, so the
    // next cycle starts nothing.
    host.exitStatus[100] = 0;
    VCore(true, true);
    EXPECT_EQ(host.Summary(), (std::vector<std::string>{"VCore alarm"}));

    VCore(true, false);                  // pid 101, clear, keeps running
    VCore(true, true);                   // waits
    Cycle({{FAN1, true, true, "n/a"}});  // another channel is not held up
    EXPECT_EQ(host.Summary(), (std::vector<std::string>{"VCore alarm", "VCore clear", "Fan1 alarm"}));
    host.exitStatus[101] = 0;
    Cycle({});  // reaped, and the waiting alarm starts with the text of its own cycle
    EXPECT_EQ(host.Summary(), (std::vector<std::string>{"VCore alarm", "VCore clear", "Fan1 alarm", "VCore alarm"}));
    EXPECT_EQ(host.Values(3)[1], "TORVIS_TEXT=+2.50 V");
    // The log is not held up by running commands.
    EXPECT_EQ(host.logLines.size(), 6u);
}

TEST_F(AlarmHooksTest, CommandPastItsTimeIsTerminatedThenKilled) {
    VCore(true, true);  // pid 100 at 5000 ms
    // The limit is inclusive: one millisecond short of it nothing is sent, and at the limit the
    // first signal goes out. The grace time below works the same way.
    host.now += ALARM_COMMAND_TIME_LIMIT_MS - 1;
    Cycle({});
    EXPECT_TRUE(host.signals.empty());
    host.now += 1;
    Cycle({});
    EXPECT_EQ(host.signals, (std::vector<std::pair<PID, bool>>{{100, false}}));
    host.now += ALARM_COMMAND_KILL_GRACE_MS - 1;
    Cycle({});
    EXPECT_EQ(host.signals.size(), 1u);
    host.now += 1;
    Cycle({});
    // Long after the kill no further signal may follow, even though the command has still not
    // ended.
    host.now += 5000;
    Cycle({});
    EXPECT_EQ(host.signals, (std::vector<std::pair<PID, bool>>{{100, false}, {100, true}}));
    // A shell reports death by signal n as 128 + n, here signal 9. A command ended this way does
    // not count as one that cannot be run.
    host.exitStatus[100] = 128 + 9;
    VCore(true, false);  // reaped first, so the clearance starts at once
    EXPECT_EQ(host.Summary(), (std::vector<std::string>{"VCore alarm", "VCore clear"}));
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(AlarmHooksTest, TimeLimitHoldsAcrossTheClockWrapping) {
    // The start lies 1000 ms before the 32-bit clock wraps. An unsigned difference between now and
    // the start still equals the limit afterwards.
    host.now = 0xFFFFFFFFu - 1000;
    VCore(true, true);
    host.now += ALARM_COMMAND_TIME_LIMIT_MS;  // wraps past zero
    Cycle({});
    EXPECT_EQ(host.signals, (std::vector<std::pair<PID, bool>>{{100, false}}));
}

TEST_F(AlarmHooksTest, FailuresAreReportedOnceEach) {
    host.startError = ENOENT;
    VCore(true, true);
    // The second failed start, on another channel, adds no report: the once applies to the kind of
    // failure, not to the channel.
    Cycle({{FAN1, true, true, "n/a"}});
    host.logError = EACCES;
    VCore(true, false);
    VCore(true, true);
    EXPECT_EQ(host.reports,
              (std::vector<std::string>{"TORVIS_ALARM_COMMAND: cannot be started: No such file or directory",
                                        "TORVIS_ALARM_LOG: cannot write /var/log/alarms: Permission denied"}));
    EXPECT_EQ(host.logLines.size(), 2u);  // the two written before the log failed

    // A command the shell cannot find or run counts as one that cannot start.
    SetUp();
    VCore(true, true);
    // 127 is the status with which a shell says that it did not find the command. It is seen only
    // when the next cycle asks for it.
    host.exitStatus[100] = 127;
    VCore(true, false);
    host.exitStatus[101] = 127;
    VCore(true, true);
    EXPECT_EQ(host.reports,
              (std::vector<std::string>{"TORVIS_ALARM_COMMAND: cannot be run (the shell ended with status 127)"}));
    EXPECT_EQ(host.started.size(), 3u);  // and later crossings still run it
}

TEST_F(AlarmHooksTest, ACommandRefusedBecauseTheProgramEndsIsNotReported) {
    // ECANCELED is the one start error here that stays silent; ENOENT above was reported.
    host.startError = ECANCELED;
    VCore(true, true);
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(host.logLines.size(), 1u);  // the log still gets its line
}

TEST_F(AlarmHooksTest, EachPartWorksAlone) {
    // A null and an empty string both switch a part off, for the command and for the log. With
    // both off the hooks are disabled as a whole.
    ConfigureAlarmHooks(hooks, nullptr, "", {});
    EXPECT_FALSE(hooks.enabled);
    VCore(true, true);
    EXPECT_TRUE(host.started.empty());
    EXPECT_TRUE(host.logLines.empty());

    ConfigureAlarmHooks(hooks, "", "alarms.log", {});
    VCore(true, true);
    EXPECT_TRUE(host.started.empty());
    EXPECT_EQ(host.logLines.size(), 1u);

    // Configuring again also forgets the alarm state, so the same reading counts as a new entry
    // and starts the command.
    ConfigureAlarmHooks(hooks, "true", nullptr, {});
    VCore(true, true);
    EXPECT_EQ(host.started.size(), 1u);
    EXPECT_EQ(host.logLines.size(), 1u);
}

TEST_F(AlarmHooksTest, ChannelLabelsFollowTheCheckBoxes) {
    const std::pair<USHORT, const char*> cases[] = {
        {3001, "Fan1"},  {3003, "Fan3"},  {3004, "VCore"}, {3005, "3_3V"},  {3009, "M12V"},
        {3010, "Temp1"}, {3012, "Temp3"}, {3000, nullptr}, {3013, nullptr},
    };
    for (auto [id, label] : cases) {
        const char* got = AlarmChannelLabel(id);
        // Labels are compared as strings, since EXPECT_EQ on two char pointers would compare
        // addresses; a null label becomes an empty string.
        EXPECT_EQ(got ? std::string(got) : "", label ? std::string(label) : "") << id;
    }
    // Control ids outside the channels are ignored.
    Cycle({{3013, true, true, "x"}, {2000, true, true, "y"}});
    EXPECT_TRUE(host.logLines.empty());
}

TEST(AlarmHookHost, TimestampIsLocalIso8601WithOffset) {
    const std::string stamp = HOST_ALARM_HOOK_SERVICES.timestamp();
    // 19 characters of date and time and 6 of offset, as in +02:00. UTC must therefore appear as a
    // numeric offset, not as Z.
    ASSERT_EQ(stamp.size(), 25u) << stamp;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 23, 24})
        EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
    EXPECT_EQ(stamp.substr(4, 1) + stamp.substr(7, 1) + stamp.substr(10, 1) + stamp.substr(13, 1) +
                  stamp.substr(16, 1) + stamp.substr(22, 1),
              "--T:::");
    EXPECT_TRUE(stamp[19] == '+' || stamp[19] == '-') << stamp;
}

}  // namespace
