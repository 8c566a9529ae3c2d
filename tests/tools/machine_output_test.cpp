// The machine-readable outputs of torvis-read, in-process: JSON, the
// Prometheus text format, their escaping, the values, and the text file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cfenv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "monitor/reading_value.h"
#include "settings/settings.h"
#include "tools/readout_json.h"
#include "tools/readout_metrics.h"
#include "tools/readout_sources.h"
#include "tools/textfile.h"
#include "tools/utf8_text.h"

namespace {

namespace fs = std::filesystem;

// Every kind of slot: available, "n/a", a VIA temperature below zero.
SensorReadings Mixed() {
    // The lists are voltages, fans and temperatures, in slot order. 0xFFFB is -5 as a 16-bit two's
    // complement number, and 120 is the highest temperature that still counts as available. The
    // last voltage, -0.0000004, is not zero but rounds to zero at six decimals, which tests the
    // sign of the printed number. Many expected texts below are built from these values, so a
    // change here reaches most of the tests.
    return {{2.8, 3.296, VOLTS_NOT_AVAILABLE, -5.00656, 11.9776, -0.0000004},
            {4500, FAN_NOT_AVAILABLE, 65534},
            {35, 0xFFFB, 120}};
}

class MachineOutput : public ::testing::Test {
protected:
    // The settings outlive a single test, and one test changes the fan divisor. Starting from a
    // fresh object before the defaults are set keeps that change from reaching the tests that run
    // later.
    void SetUp() override {
        settings = Settings{};
        SetDefaults();
    }
};

TEST_F(MachineOutput, ValuesAreAvailableExactlyWhenTheWindowShowsANumber) {
    // The number is compared only where available is true; the unavailable rows leave it empty.
    struct Case {
        ReadingKind kind;
        int slot;
        bool available;
        const char* number;
    };
    const SensorReadings r = Mixed();
    const Case cases[] = {
        {ReadingKind::VOLTAGE, 0, true, "2.8"},     {ReadingKind::VOLTAGE, 1, true, "3.296"},
        {ReadingKind::VOLTAGE, 2, false, ""},       {ReadingKind::VOLTAGE, 3, true, "-5.00656"},
        {ReadingKind::VOLTAGE, 5, true, "0"},       {ReadingKind::FAN, 0, true, "4500"},
        {ReadingKind::FAN, 1, false, ""},           {ReadingKind::FAN, 2, true, "65534"},
        {ReadingKind::TEMPERATURE, 0, true, "35"},  {ReadingKind::TEMPERATURE, 1, false, ""},
        {ReadingKind::TEMPERATURE, 2, true, "120"},
    };
    for (const Case& c : cases) {
        const ReadingValue v = ChannelValue(c.kind, r, c.slot);
        EXPECT_EQ(v.available, c.available) << ReadingKindWord(c.kind) << " " << c.slot;
        if (c.available) {
            EXPECT_EQ(FormatReadingNumber(v.value), c.number) << ReadingKindWord(c.kind) << c.slot;
        }
    }
    // One degree above the 120 in the readings: 120 is a value, 121 is not, which pins the upper
    // limit from both sides.
    SensorReadings hot = r;
    hot.temps[0] = 121;
    EXPECT_FALSE(ChannelValue(ReadingKind::TEMPERATURE, hot, 0).available);
}

TEST_F(MachineOutput, NumbersHaveSixDecimalsAtMostWhateverTheRounding) {
    // The cases cover binary noise behind the last decimal, trailing zeros that are dropped
    // (1.998350 becomes 1.99835), carries into the whole part (1023.9999996 becomes 1024), and
    // negative zero, which must lose its sign.
    const std::pair<double, const char*> cases[] = {
        {3.2960000000000003, "3.296"},
        {1.998349505327245, "1.99835"},
        {-12.0, "-12"},
        {2.9999999, "3"},
        {1023.9999996, "1024"},
        {-0.0, "0"},
        {65535, "65535"},
    };
    // The formatter must round to nearest on its own. If it followed the mode set here, rounding
    // toward zero would turn 2.9999999 into 2.999999 where 3 is expected.
    for (int mode : {FE_TONEAREST, FE_TOWARDZERO}) {
        std::fesetround(mode);
        for (auto [value, text] : cases) EXPECT_EQ(FormatReadingNumber(value), text) << value << " mode " << mode;
    }
    // The rounding mode belongs to the thread, not to the test, so without this line later tests
    // would run with rounding toward zero. The checks above do not end the test when they fail, so
    // this line is still reached.
    std::fesetround(FE_TONEAREST);
}

TEST_F(MachineOutput, JsonDocumentOfALegacyChip) {
    settings.fanDivisor = 2;  // the texts follow the settings, the values do not
    // The divisor of 2 shows only in the texts: Fan1 keeps the value 4500 beside "2250 rpm", and
    // Fan3 keeps 65534 beside "32767 rpm". M12V shows the same split between value and text, 0
    // beside "-0.00 V". All twelve slots appear, fans first, then temperatures and voltages; those
    // without a reading have a null value and the text "n/a". The empty sources make each "source"
    // null.
    const std::string json = FormatJsonReadout(CHIP_VIA, Mixed(), ReadoutSources{});
    EXPECT_EQ(
        json,
        "{\n  \"schema_version\": 1,\n  \"chip\": \"via\",\n  \"slots\": [\n"
        "    {\"name\": \"Fan1\", \"kind\": \"fan\", \"value\": 4500, \"unit\": \"rpm\", \"text\": \"2250 rpm\", "
        "\"source\": null},\n"
        "    {\"name\": \"Fan2\", \"kind\": \"fan\", \"value\": null, \"unit\": \"rpm\", \"text\": \"n/a\", "
        "\"source\": null},\n"
        "    {\"name\": \"Fan3\", \"kind\": \"fan\", \"value\": 65534, \"unit\": \"rpm\", \"text\": \"32767 rpm\", "
        "\"source\": null},\n"
        "    {\"name\": \"Temp1\", \"kind\": \"temperature\", \"value\": 35, \"unit\": \"\u00B0C\", "
        "\"text\": \"35 \u00B0C\", \"source\": null},\n"
        "    {\"name\": \"Temp2\", \"kind\": \"temperature\", \"value\": null, \"unit\": \"\u00B0C\", "
        "\"text\": \"n/a\", \"source\": null},\n"
        "    {\"name\": \"Temp3\", \"kind\": \"temperature\", \"value\": 120, \"unit\": \"\u00B0C\", "
        "\"text\": \"120 \u00B0C\", \"source\": null},\n"
        "    {\"name\": \"VCore\", \"kind\": \"voltage\", \"value\": 2.8, \"unit\": \"V\", \"text\": \"+2.80 V\", "
        "\"source\": null},\n"
        "    {\"name\": \"3_3V\", \"kind\": \"voltage\", \"value\": 3.296, \"unit\": \"V\", \"text\": \"+3.30 V\", "
        "\"source\": null},\n"
        "    {\"name\": \"5V\", \"kind\": \"voltage\", \"value\": null, \"unit\": \"V\", \"text\": \"n/a\", "
        "\"source\": null},\n"
        "    {\"name\": \"M5V\", \"kind\": \"voltage\", \"value\": -5.00656, \"unit\": \"V\", \"text\": "
        "\"-5.01 V\", \"source\": null},\n"
        "    {\"name\": \"12V\", \"kind\": \"voltage\", \"value\": 11.9776, \"unit\": \"V\", \"text\": "
        "\"+11.98 V\", \"source\": null},\n"
        "    {\"name\": \"M12V\", \"kind\": \"voltage\", \"value\": 0, \"unit\": \"V\", \"text\": \"-0.00 V\", "
        "\"source\": null}\n"
        "  ]\n}\n");
}

// Sources as a chip kind that names them would give, with outside text in them.
ReadoutSources NamedSources() {
    // The index is the channel number: 0 is Fan1, 3 is Temp1 and 6 is VCore. The other channels
    // stay empty, and tests below rely on that to see a null source in JSON and no sample in the
    // kernel metrics.
    ReadoutSources sources;
    sources[0] = {"nct6775-isa-0290", "fan1", "CPU \"Fan\"", KernelSlotOrigin::AUTOMATIC, "platform_nct6775_656"};
    sources[6] = {"nct6775-isa-0290", "in0", "Vcore\\main\nline", KernelSlotOrigin::LABELLED, "platform_nct6775_656"};
    // The label holds two bad bytes: 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte
    // character that does not follow. Each must turn into its own replacement character.
    sources[3] = {"k10\\temp\"pci\n\xFF", "temp1", "T\xFF\xC3", KernelSlotOrigin::CHOSEN,
                  "pci0000:00_0000:00:18_3"};  // not UTF-8
    return sources;
}

TEST_F(MachineOutput, JsonNamesTheSourcesAndEscapesTheirText) {
    // The names come from the sources passed in, whatever the chip kind: a Winbond chip is given
    // here and its slots still carry them.
    const std::string json = FormatJsonReadout(CHIP_WINBOND, Mixed(), NamedSources());
    EXPECT_NE(json.find("\"text\": \"4500 rpm\", \"source\": {\"chip\": \"nct6775-isa-0290\", \"feature\": \"fan1\", "
                        "\"label\": \"CPU \\\"Fan\\\"\", \"origin\": \"automatic\"}},\n"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"label\": \"Vcore\\\\main\\nline\", \"origin\": \"labelled\"}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"label\": \"T\uFFFD\uFFFD\", \"origin\": \"chosen\"}"), std::string::npos) << json;
    // Fan2 has no source in the list, so it keeps a null source although its neighbour Fan1 has
    // one.
    EXPECT_NE(json.find("\"name\": \"Fan2\", \"kind\": \"fan\", \"value\": null, \"unit\": \"rpm\", \"text\": \"n/a\", "
                        "\"source\": null}"),
              std::string::npos);
}

TEST_F(MachineOutput, JsonStringEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001F\x7F\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"35 \u00B0C \u20AC \U0001F321", "\"35 \u00B0C \u20AC \U0001F321\""},
        {"\xC3", "\"\uFFFD\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(JsonString(in), out) << in;
}

TEST_F(MachineOutput, InvalidUtf8BecomesReplacementCharacters) {
    // Every byte that is not part of a valid character gives one replacement character, not one
    // for the whole broken sequence: the three bytes of a surrogate give three. A cut sequence
    // must not swallow what comes after it, so the x behind 0xE4 0xB8 survives.
    const std::pair<std::string, std::string> cases[] = {
        {"ok \u00E9\u4E2D\U0010FFFF", "ok \u00E9\u4E2D\U0010FFFF"},
        {"\x80", "\uFFFD"},                                // stray continuation byte
        {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong "/"
        {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},            // overlong, three bytes
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xF5", "\uFFFD"},
        {"a\xE4\xB8", "a\uFFFD\uFFFD"},  // cut at the end
        {"\xE4\xB8x", "\uFFFD\uFFFDx"},  // cut by another character
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ValidUtf8(in), out);
}

// The time is passed in, so the expected text can be fixed. A quarter of a second is exact in
// binary and prints as .25 without noise.
constexpr double WHEN = 1766710000.25;

// The families come as voltages, fans and temperatures, unlike the JSON order, and
// torvis_reading_valid repeats all twelve slots in that same order. Fan2 counts as a valid reading
// of 0 here, while the kernel chip's unavailable fan further down becomes NaN with validity 0.
TEST_F(MachineOutput, PrometheusMetricsOfAWinbondChipHaveASampleForEverySlot) {
    // Every slot of the chip has a sample: the stopped fan is 0, the voltage
    // and the temperature the slots cannot show are NaN and marked invalid.
    EXPECT_EQ(FormatMetricsReadout(MetricsFormat::PROMETHEUS, CHIP_WINBOND, Mixed(), ReadoutSources{}, WHEN),
              "# HELP torvis_voltage_volts Voltage of a mainboard sensor slot, in volts.\n"
              "# TYPE torvis_voltage_volts gauge\n"
              "torvis_voltage_volts{slot=\"VCore\"} 2.8\n"
              "torvis_voltage_volts{slot=\"3_3V\"} 3.296\n"
              "torvis_voltage_volts{slot=\"5V\"} NaN\n"
              "torvis_voltage_volts{slot=\"M5V\"} -5.00656\n"
              "torvis_voltage_volts{slot=\"12V\"} 11.9776\n"
              "torvis_voltage_volts{slot=\"M12V\"} 0\n"
              "# HELP torvis_fan_rpm Fan speed of a mainboard sensor slot, in revolutions per minute; 0 for a stopped "
              "fan.\n"
              "# TYPE torvis_fan_rpm gauge\n"
              "torvis_fan_rpm{slot=\"Fan1\"} 4500\n"
              "torvis_fan_rpm{slot=\"Fan2\"} 0\n"
              "torvis_fan_rpm{slot=\"Fan3\"} 65534\n"
              "# HELP torvis_temperature_celsius Temperature of a mainboard sensor slot, in degrees Celsius.\n"
              "# TYPE torvis_temperature_celsius gauge\n"
              "torvis_temperature_celsius{slot=\"Temp1\"} 35\n"
              "torvis_temperature_celsius{slot=\"Temp2\"} NaN\n"
              "torvis_temperature_celsius{slot=\"Temp3\"} 120\n"
              "# HELP torvis_reading_valid 1 when the slot's value is a reading, 0 when it is NaN because the slot "
              "cannot show it.\n"
              "# TYPE torvis_reading_valid gauge\n"
              "torvis_reading_valid{slot=\"VCore\"} 1\n"
              "torvis_reading_valid{slot=\"3_3V\"} 1\n"
              "torvis_reading_valid{slot=\"5V\"} 0\n"
              "torvis_reading_valid{slot=\"M5V\"} 1\n"
              "torvis_reading_valid{slot=\"12V\"} 1\n"
              "torvis_reading_valid{slot=\"M12V\"} 1\n"
              "torvis_reading_valid{slot=\"Fan1\"} 1\n"
              "torvis_reading_valid{slot=\"Fan2\"} 1\n"
              "torvis_reading_valid{slot=\"Fan3\"} 1\n"
              "torvis_reading_valid{slot=\"Temp1\"} 1\n"
              "torvis_reading_valid{slot=\"Temp2\"} 0\n"
              "torvis_reading_valid{slot=\"Temp3\"} 1\n"
              "# HELP torvis_read_timestamp_seconds When the sensors were read, in seconds since the epoch.\n"
              "# TYPE torvis_read_timestamp_seconds gauge\n"
              "torvis_read_timestamp_seconds 1766710000.25\n"
              "# HELP torvis_chip_info The monitoring chip that was read; always 1.\n"
              "# TYPE torvis_chip_info gauge\n"
              "torvis_chip_info{kind=\"winbond\"} 1\n");
}

// A VIA chip has no sample for Fan3 and M12V, neither in their own families nor in
// torvis_reading_valid, which leaves ten slots. The format differs from the Prometheus one as
// well: TYPE comes before HELP, families with a unit state it, and the closing EOF line is
// required. The chip is an info family named torvis_chip whose sample adds _info, so the sample
// line itself reads as it does in the other format.
TEST_F(MachineOutput, OpenMetricsOfAViaChipHaveUnitsAnInfoFamilyAndAnEnd) {
    EXPECT_EQ(FormatMetricsReadout(MetricsFormat::OPEN_METRICS, CHIP_VIA, Mixed(), ReadoutSources{}, WHEN),
              "# TYPE torvis_voltage_volts gauge\n"
              "# UNIT torvis_voltage_volts volts\n"
              "# HELP torvis_voltage_volts Voltage of a mainboard sensor slot, in volts.\n"
              "torvis_voltage_volts{slot=\"VCore\"} 2.8\n"
              "torvis_voltage_volts{slot=\"3_3V\"} 3.296\n"
              "torvis_voltage_volts{slot=\"5V\"} NaN\n"
              "torvis_voltage_volts{slot=\"M5V\"} -5.00656\n"
              "torvis_voltage_volts{slot=\"12V\"} 11.9776\n"
              "# TYPE torvis_fan_rpm gauge\n"
              "# UNIT torvis_fan_rpm rpm\n"
              "# HELP torvis_fan_rpm Fan speed of a mainboard sensor slot, in revolutions per minute; 0 for a stopped "
              "fan.\n"
              "torvis_fan_rpm{slot=\"Fan1\"} 4500\n"
              "torvis_fan_rpm{slot=\"Fan2\"} 0\n"
              "# TYPE torvis_temperature_celsius gauge\n"
              "# UNIT torvis_temperature_celsius celsius\n"
              "# HELP torvis_temperature_celsius Temperature of a mainboard sensor slot, in degrees Celsius.\n"
              "torvis_temperature_celsius{slot=\"Temp1\"} 35\n"
              "torvis_temperature_celsius{slot=\"Temp2\"} NaN\n"
              "torvis_temperature_celsius{slot=\"Temp3\"} 120\n"
              "# TYPE torvis_reading_valid gauge\n"
              "# HELP torvis_reading_valid 1 when the slot's value is a reading, 0 when it is NaN because the slot "
              "cannot show it.\n"
              "torvis_reading_valid{slot=\"VCore\"} 1\n"
              "torvis_reading_valid{slot=\"3_3V\"} 1\n"
              "torvis_reading_valid{slot=\"5V\"} 0\n"
              "torvis_reading_valid{slot=\"M5V\"} 1\n"
              "torvis_reading_valid{slot=\"12V\"} 1\n"
              "torvis_reading_valid{slot=\"Fan1\"} 1\n"
              "torvis_reading_valid{slot=\"Fan2\"} 1\n"
              "torvis_reading_valid{slot=\"Temp1\"} 1\n"
              "torvis_reading_valid{slot=\"Temp2\"} 0\n"
              "torvis_reading_valid{slot=\"Temp3\"} 1\n"
              "# TYPE torvis_read_timestamp_seconds gauge\n"
              "# UNIT torvis_read_timestamp_seconds seconds\n"
              "# HELP torvis_read_timestamp_seconds When the sensors were read, in seconds since the epoch.\n"
              "torvis_read_timestamp_seconds 1766710000.25\n"
              "# TYPE torvis_chip info\n"
              "# HELP torvis_chip The monitoring chip that was read; always 1.\n"
              "torvis_chip_info{kind=\"via\"} 1\n"
              "# EOF\n");
}

TEST_F(MachineOutput, KernelMetricsCarryTheHwmonCollectorsLabelsAndEscapeThem) {
    SensorReadings r = Mixed();
    // With the kernel chip an unavailable fan is a failed read and not a stopped fan: Fan1 has a
    // source, so it keeps its sample, as NaN and with validity 0.
    r.fans[0] = FAN_NOT_AVAILABLE;  // a filled fan slot whose read failed
    const std::string metrics = FormatMetricsReadout(MetricsFormat::PROMETHEUS, CHIP_KERNEL, r, NamedSources(), WHEN);
    const char* expected[] = {
        "torvis_fan_rpm{slot=\"Fan1\",chip=\"platform_nct6775_656\",sensor=\"fan1\","
        "sensors_chip=\"nct6775-isa-0290\"} NaN\n",
        "torvis_reading_valid{slot=\"Fan1\",chip=\"platform_nct6775_656\",sensor=\"fan1\","
        "sensors_chip=\"nct6775-isa-0290\"} 0\n",
        "torvis_voltage_volts{slot=\"VCore\",chip=\"platform_nct6775_656\",sensor=\"in0\","
        "sensors_chip=\"nct6775-isa-0290\"} 2.8\n",
        "torvis_temperature_celsius{slot=\"Temp1\",chip=\"pci0000:00_0000:00:18_3\",sensor=\"temp1\","
        "sensors_chip=\"k10\\\\temp\\\"pci\\n\uFFFD\"} 35\n",
        "torvis_chip_info{kind=\"kernel\"} 1\n",
    };
    // Each expected line ends in its newline, so the value is compared to its end. The quote,
    // backslash, newline and bad byte in the Temp1 chip name must all be handled, or the sample
    // would spread over two lines.
    for (const char* line : expected) EXPECT_NE(metrics.find(line), std::string::npos) << line << metrics;
    // Slots no feature fills have no sample at all.
    for (const char* slot : {"Fan2", "Fan3", "Temp2", "3_3V", "M12V"})
        EXPECT_EQ(metrics.find(std::string("{slot=\"") + slot + "\""), std::string::npos) << slot;

    // Label values escape the backslash, the quote and the newline. A TAB stays as it is, unlike
    // in SourcesField below.
    const std::pair<std::string, std::string> cases[] = {
        {"a\\b", "a\\\\b"}, {"say \"hi\"", "say \\\"hi\\\""}, {"two\nlines", "two\\nlines"}, {"tab\there", "tab\there"},
        {"\xFF", "\uFFFD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MetricsLabelValue(in), out) << in;
}

TEST_F(MachineOutput, ChannelsReadAreEachChipsOwn) {
    // READOUT_CHANNELS: Fan1-3 (0-2), Temp1-3 (3-5), VCore (6) ... M12V (11).
    const ReadoutSources named = NamedSources();
    struct Case {
        ChipKind kind;
        size_t channel;
        bool read;
    };
    // Winbond reads channels 0 to 11, and VIA lacks 2 (Fan3) and 11 (M12V). For the kernel chip
    // the sources decide: 0 and 6 are filled, 1 and 7 are not. Channel 12 is one past the end and
    // has to give false, not an access outside the list.
    const Case cases[] = {
        {CHIP_WINBOND, 2, true},   {CHIP_WINBOND, 11, true}, {CHIP_VIA, 1, true},     {CHIP_VIA, 2, false},
        {CHIP_VIA, 5, true},       {CHIP_VIA, 10, true},     {CHIP_VIA, 11, false},   {CHIP_KERNEL, 0, true},
        {CHIP_KERNEL, 1, false},   {CHIP_KERNEL, 6, true},   {CHIP_KERNEL, 7, false}, {CHIP_NONE, 0, false},
        {CHIP_WINBOND, 12, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelIsRead(c.kind, c.channel, named), c.read) << int(c.kind) << " " << c.channel;
}

TEST_F(MachineOutput, SourcesFieldsEscapeWhatWouldBreakTheirLine) {
    // A TAB becomes a backslash and a t, so a real backslash has to be doubled; otherwise the two
    // inputs would give the same output and could not be told apart. The carriage return and the
    // quote are left alone.
    const std::pair<std::string, std::string> cases[] = {
        {"Tctl", "Tctl"}, {"a\tb", "a\\tb"}, {"two\nlines", "two\\nlines"}, {"back\\slash", "back\\\\slash"},
        {"\\t", "\\\\t"},  // a backslash before a t stays told apart from a TAB
        {"\r\"", "\r\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SourcesField(in), out) << in;
}

TEST_F(MachineOutput, LegacyChipsNameNoSources) {
    // Every channel must be empty, since a filled one would put a source into the JSON of a chip
    // that has none to name.
    for (ChipKind kind : {CHIP_WINBOND, CHIP_VIA})
        for (const SlotSource& s : SelectedReadoutSources(kind)) EXPECT_TRUE(s.Empty());
}

class Textfile : public ::testing::Test {
protected:
    // The process number in the name keeps test programs that run at the same time out of each
    // other's folder.
    fs::path dir = fs::path(::testing::TempDir()) / ("torvis_textfile." + std::to_string(getpid()));
    void SetUp() override {
        // A run that ended before TearDown may have left a folder under the same process number.
        // It is emptied first, because the tests check exactly which files are there.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // A file that cannot be opened reads as empty text, so a missing file shows up as a failed
    // comparison.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Textfile, ReplacesTheFileWholeAndLeavesNothingElse) {
    std::string error;
    ASSERT_TRUE(WriteTextfile(dir.string(), "first\n", &error)) << error;
    // The second call gives the folder with a trailing slash and must still reach the same file.
    // Its text has to replace the first one, not follow it.
    ASSERT_TRUE(WriteTextfile(dir.string() + "/", "second\n", &error)) << error;
    EXPECT_EQ(Read(dir / "torvis.prom"), "second\n");
    // The listing must hold the one finished file and nothing more, so a temporary file left by
    // either write would fail here.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        ++files;
        EXPECT_EQ(entry.path().filename(), "torvis.prom");
    }
    EXPECT_EQ(files, 1u);
    // Readable by the collector, which runs as another user.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "torvis.prom").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IROTH);
}

TEST_F(Textfile, RemovesWhatAKilledWriterLeftAndKeepsALivingWritersFile) {
    // This yields the number of a process that has surely ended. The child leaves through _exit,
    // so it runs none of the test program's exit handlers and does not flush its copied output
    // buffers. The wait that follows is needed: until it is collected, an ended child still holds
    // its process number and could pass for a living one.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string ended = "torvis.prom.tmp" + std::to_string(child) + "-0";
    // The parent stands for another writer that is still at work. Its number differs from the
    // test's own, so the file is kept because its process lives, not because it belongs to the
    // caller.
    const std::string living = "torvis.prom.tmp" + std::to_string(::getppid()) + "-0";
    // The text stops in the middle of a value, as an interrupted write would leave it. Each stream
    // is a temporary that closes at the end of its statement, so both files are complete on disk
    // before WriteTextfile looks at the folder.
    std::ofstream(dir / ended) << "torvis_fan_rpm{slot=\"Fan1\"} 45";
    std::ofstream(dir / living) << "in progress";
    std::string error;
    ASSERT_TRUE(WriteTextfile(dir.string(), "whole\n", &error)) << error;
    EXPECT_EQ(Read(dir / "torvis.prom"), "whole\n");
    EXPECT_FALSE(fs::exists(dir / ended));
    // The content is compared, not just the presence, so a living writer's file that was truncated
    // or overwritten would fail too.
    EXPECT_EQ(Read(dir / living), "in progress");
}

TEST_F(Textfile, FolderThatCannotTakeTheFileIsAnError) {
    std::ofstream(dir / "plain") << "x";
    // Both failures come from the path itself and not from permissions, so they also occur when
    // the tests run as root.
    const std::pair<fs::path, const char*> cases[] = {
        {dir / "missing", "No such file or directory"},
        {dir / "plain", "Not a directory"},
    };
    for (const auto& [folder, reason] : cases) {
        std::string error;
        EXPECT_FALSE(WriteTextfile(folder.string(), "x\n", &error));
        // The message names the final file, not a temporary one, and ends in the system's reason
        // for the failure.
        EXPECT_EQ(error, "cannot write " + (folder / "torvis.prom").string() + ": " + reason);
    }
    // The plain file given as a folder must come through the failed write unchanged.
    EXPECT_EQ(Read(dir / "plain"), "x");
}

}  // namespace
