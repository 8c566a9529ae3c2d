// The machine-readable outputs of torvis-read, in-process: JSON, the
// Prometheus text format, their escaping, the values, and the text file.
#include <gtest/gtest.h>

#include <sys/stat.h>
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
    return {{2.8, 3.296, VOLTS_NOT_AVAILABLE, -5.00656, 11.9776, -0.0000004},
            {4500, FAN_NOT_AVAILABLE, 65534},
            {35, 0xFFFB, 120}};
}

class MachineOutput : public ::testing::Test {
protected:
    void SetUp() override {
        settings = Settings{};
        SetDefaults();
    }
};

TEST_F(MachineOutput, ValuesAreAvailableExactlyWhenTheWindowShowsANumber) {
    struct Case {
        ReadingKind kind;
        int slot;
        bool available;
        const char* number;
    };
    const SensorReadings r = Mixed();
    const Case cases[] = {
        {ReadingKind::Voltage, 0, true, "2.8"},     {ReadingKind::Voltage, 1, true, "3.296"},
        {ReadingKind::Voltage, 2, false, ""},       {ReadingKind::Voltage, 3, true, "-5.00656"},
        {ReadingKind::Voltage, 5, true, "0"},       {ReadingKind::Fan, 0, true, "4500"},
        {ReadingKind::Fan, 1, false, ""},           {ReadingKind::Fan, 2, true, "65534"},
        {ReadingKind::Temperature, 0, true, "35"},  {ReadingKind::Temperature, 1, false, ""},
        {ReadingKind::Temperature, 2, true, "120"},
    };
    for (const Case& c : cases) {
        const ReadingValue v = ChannelValue(c.kind, r, c.slot);
        EXPECT_EQ(v.available, c.available) << ReadingKindWord(c.kind) << " " << c.slot;
        if (c.available) {
            EXPECT_EQ(FormatReadingNumber(v.value), c.number) << ReadingKindWord(c.kind) << c.slot;
        }
    }
    SensorReadings hot = r;
    hot.temps[0] = 121;
    EXPECT_FALSE(ChannelValue(ReadingKind::Temperature, hot, 0).available);
}

TEST_F(MachineOutput, NumbersHaveSixDecimalsAtMostWhateverTheRounding) {
    const std::pair<double, const char*> cases[] = {
        {3.2960000000000003, "3.296"},
        {1.998349505327245, "1.99835"},
        {-12.0, "-12"},
        {2.9999999, "3"},
        {1023.9999996, "1024"},
        {-0.0, "0"},
        {65535, "65535"},
    };
    for (int mode : {FE_TONEAREST, FE_TOWARDZERO}) {
        std::fesetround(mode);
        for (auto [value, text] : cases) EXPECT_EQ(FormatReadingNumber(value), text) << value << " mode " << mode;
    }
    std::fesetround(FE_TONEAREST);
}

TEST_F(MachineOutput, JsonDocumentOfALegacyChip) {
    settings.fanDivisor = 2;  // the texts follow the settings, the values do not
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
    ReadoutSources sources;
    sources[0] = {"nct6775-isa-0290", "fan1", "CPU \"Fan\"", KernelSlotOrigin::Automatic};
    sources[6] = {"nct6775-isa-0290", "in0", "Vcore\\main\nline", KernelSlotOrigin::Labelled};
    sources[3] = {"k10temp-pci-00c3", "temp1", "T\xFF\xC3", KernelSlotOrigin::Chosen};  // not UTF-8
    return sources;
}

TEST_F(MachineOutput, JsonNamesTheSourcesAndEscapesTheirText) {
    const std::string json = FormatJsonReadout(CHIP_WINBOND, Mixed(), NamedSources());
    EXPECT_NE(json.find("\"text\": \"4500 rpm\", \"source\": {\"chip\": \"nct6775-isa-0290\", \"feature\": \"fan1\", "
                        "\"label\": \"CPU \\\"Fan\\\"\", \"origin\": \"automatic\"}},\n"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"label\": \"Vcore\\\\main\\nline\", \"origin\": \"labelled\"}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"label\": \"T\uFFFD\uFFFD\", \"origin\": \"chosen\"}"), std::string::npos) << json;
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

TEST_F(MachineOutput, MetricsOfALegacyChip) {
    EXPECT_EQ(FormatMetricsReadout(CHIP_WINBOND, Mixed(), ReadoutSources{}),
              "# HELP torvis_voltage_volts Voltage of a mainboard sensor slot, in volts.\n"
              "# TYPE torvis_voltage_volts gauge\n"
              "torvis_voltage_volts{slot=\"VCore\"} 2.8\n"
              "torvis_voltage_volts{slot=\"3_3V\"} 3.296\n"
              "torvis_voltage_volts{slot=\"M5V\"} -5.00656\n"
              "torvis_voltage_volts{slot=\"12V\"} 11.9776\n"
              "torvis_voltage_volts{slot=\"M12V\"} 0\n"
              "# HELP torvis_fan_rpm Fan speed of a mainboard sensor slot, in revolutions per minute.\n"
              "# TYPE torvis_fan_rpm gauge\n"
              "torvis_fan_rpm{slot=\"Fan1\"} 4500\n"
              "torvis_fan_rpm{slot=\"Fan3\"} 65534\n"
              "# HELP torvis_temperature_celsius Temperature of a mainboard sensor slot, in degrees Celsius.\n"
              "# TYPE torvis_temperature_celsius gauge\n"
              "torvis_temperature_celsius{slot=\"Temp1\"} 35\n"
              "torvis_temperature_celsius{slot=\"Temp3\"} 120\n"
              "# HELP torvis_chip_info The monitoring chip that was read; always 1.\n"
              "# TYPE torvis_chip_info gauge\n"
              "torvis_chip_info{kind=\"winbond\"} 1\n");
}

TEST_F(MachineOutput, MetricsLabelTheSourcesAndEscapeThem) {
    const std::string metrics = FormatMetricsReadout(CHIP_WINBOND, Mixed(), NamedSources());
    EXPECT_NE(metrics.find("torvis_fan_rpm{slot=\"Fan1\",chip=\"nct6775-isa-0290\",feature=\"fan1\"} 4500\n"),
              std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("torvis_voltage_volts{slot=\"VCore\",chip=\"nct6775-isa-0290\",feature=\"in0\"} 2.8\n"),
              std::string::npos)
        << metrics;
    EXPECT_NE(
        metrics.find("torvis_temperature_celsius{slot=\"Temp1\",chip=\"k10temp-pci-00c3\",feature=\"temp1\"} 35\n"),
        std::string::npos)
        << metrics;
    const std::pair<std::string, std::string> cases[] = {
        {"a\\b", "a\\\\b"}, {"say \"hi\"", "say \\\"hi\\\""}, {"two\nlines", "two\\nlines"}, {"tab\there", "tab\there"},
        {"\xFF", "\uFFFD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MetricsLabelValue(in), out) << in;
}

TEST_F(MachineOutput, LegacyChipsNameNoSources) {
    for (ChipKind kind : {CHIP_WINBOND, CHIP_VIA})
        for (const SlotSource& s : SelectedReadoutSources(kind)) EXPECT_TRUE(s.Empty());
}

class Textfile : public ::testing::Test {
protected:
    fs::path dir = fs::path(::testing::TempDir()) / ("torvis_textfile." + std::to_string(getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Textfile, ReplacesTheFileWholeAndLeavesNothingElse) {
    std::string error;
    ASSERT_TRUE(WriteTextfile(dir.string(), "first\n", error)) << error;
    ASSERT_TRUE(WriteTextfile(dir.string() + "/", "second\n", error)) << error;
    EXPECT_EQ(Read(dir / "torvis.prom"), "second\n");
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

TEST_F(Textfile, FolderThatCannotTakeTheFileIsAnError) {
    std::ofstream(dir / "plain") << "x";
    const std::pair<fs::path, const char*> cases[] = {
        {dir / "missing", "No such file or directory"},
        {dir / "plain", "Not a directory"},
    };
    for (const auto& [folder, reason] : cases) {
        std::string error;
        EXPECT_FALSE(WriteTextfile(folder.string(), "x\n", error));
        EXPECT_EQ(error, "cannot write " + (folder / "torvis.prom").string() + ": " + reason);
    }
    EXPECT_EQ(Read(dir / "plain"), "x");
}

}  // namespace
