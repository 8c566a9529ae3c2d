/*
 * Turns one snapshot into metric families, each a header followed by its samples.
 * FormatMetricsReadout goes through the channel table once per reading kind, taking the number
 * from SampleOf and the labels from Labels. The validity samples gather in a second string on the
 * way and follow the value families, then come the timestamp and the chip. The format changes the
 * headers, how the chip family is declared and the closing line, but not the samples.
 */
#include "tools/readout_metrics.h"

#include "monitor/reading_value.h"
#include "tools/readout_kind.h"
#include "tools/readout_text.h"
#include "tools/utf8_text.h"

namespace {

// Header and samples both take the name from here, so they cannot differ. The texts are written
// unescaped: a new help text must hold no backslash or line feed.
struct Family {
    const char* name;
    const char* unit;  // OpenMetrics' unit, a suffix of the name; null for none
    const char* help;
};
constexpr Family VOLTAGE = {"torvis_voltage_volts", "volts", "Voltage of a mainboard sensor slot, in volts."};
constexpr Family FAN = {"torvis_fan_rpm", "rpm",
                        "Fan speed of a mainboard sensor slot, in revolutions per minute; 0 for a stopped fan."};
constexpr Family TEMPERATURE = {"torvis_temperature_celsius", "celsius",
                                "Temperature of a mainboard sensor slot, in degrees Celsius."};
constexpr Family VALID = {"torvis_reading_valid", nullptr,
                          "1 when the slot's value is a reading, 0 when it is NaN because the slot cannot show it."};
constexpr Family TIMESTAMP = {"torvis_read_timestamp_seconds", "seconds",
                              "When the sensors were read, in seconds since the epoch."};

const Family& FamilyOf(ReadingKind kind) {
    return kind == ReadingKind::VOLTAGE ? VOLTAGE : kind == ReadingKind::FAN ? FAN : TEMPERATURE;
}

void AppendHeader(std::string& out, MetricsFormat format, const Family& family) {
    if (format == MetricsFormat::OPEN_METRICS) {
        out += std::string("# TYPE ") + family.name + " gauge\n";
        if (family.unit) out += std::string("# UNIT ") + family.name + " " + family.unit + "\n";
        out += std::string("# HELP ") + family.name + " " + family.help + "\n";
    } else {
        out += std::string("# HELP ") + family.name + " " + family.help + "\n# TYPE " + family.name + " gauge\n";
    }
}

// The labels of a channel's samples: the slot, and for a named source the
// hwmon collector's chip and sensor and libsensors' chip.
std::string Labels(size_t channel, const SlotSource& source) {
    // The slot label is always there and differs for each channel, so two slots fed by the same
    // source still make separate series. Without a source the result is just {slot="Fan1"}.
    std::string labels = "{slot=\"" + MetricsLabelValue(READOUT_CHANNELS[channel].label) + "\"";
    if (!source.Empty()) {
        if (!source.hwmonChip.empty()) labels += ",chip=\"" + MetricsLabelValue(source.hwmonChip) + "\"";
        labels += ",sensor=\"" + MetricsLabelValue(source.feature) + "\",sensors_chip=\"" +
                  MetricsLabelValue(source.chip) + "\"";
    }
    return labels + "}";
}

// A stopped fan is valid with "0"; valid is false only together with "NaN".
struct Sample {
    bool valid;
    std::string number;
};

Sample SampleOf(ChipKind kind, const SensorReadings& readings, const ReadoutChannel& channel) {
    const ReadingKind reading = ChannelReadingKind(channel);
    const ReadingValue value = ChannelValue(reading, readings, channel.slot);
    // An available value is settled first, so the fan rule below sees only missing speeds.
    if (value.available) return {true, FormatReadingNumber(value.value)};
    // A chip read directly reports a stopped fan as an overflowed counter,
    // "n/a" in the window; the kernel's drivers report 0 rpm themselves, so
    // there a missing speed is a failed read.
    if (reading == ReadingKind::FAN && kind != CHIP_KERNEL) return {true, "0"};
    return {false, "NaN"};
}

}  // namespace

// Escapes in a single pass, so the backslashes it adds are not escaped again. A label a"b comes
// out as a\"b. Other control characters stay as they are, unlike in JsonString.
std::string MetricsLabelValue(std::string_view text) {
    std::string out;
    for (const char c : ValidUtf8(text)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::string FormatMetricsReadout(MetricsFormat format, ChipKind kind, const SensorReadings& readings,
                                 const ReadoutSources& sources, double timestamp) {
    std::string out, validity;
    // The samples of a family must stand together under its header, but the table runs fans,
    // temperatures, voltages; hence one filtered pass per kind.
    for (const ReadingKind reading : {ReadingKind::VOLTAGE, ReadingKind::FAN, ReadingKind::TEMPERATURE}) {
        const Family& family = FamilyOf(reading);
        AppendHeader(out, format, family);
        for (size_t i = 0; i < std::size(READOUT_CHANNELS); ++i) {
            const ReadoutChannel& c = READOUT_CHANNELS[i];
            // A channel the chip does not read gets no sample at all, while one that was read
            // without a usable value gets NaN. The index i must stay the table's own, since
            // ChannelIsRead, Labels and sources all use it.
            if (ChannelReadingKind(c) != reading || !ChannelIsRead(kind, i, sources)) continue;
            const Sample sample = SampleOf(kind, readings, c);
            const std::string labels = Labels(i, sources[i]);
            out += family.name + labels + " " + sample.number + "\n";
            // Carries the same labels as the value, so that a query can match the two series. It
            // is held back because its family may not be mixed into the one being written.
            validity += VALID.name + labels + (sample.valid ? " 1\n" : " 0\n");
        }
    }
    AppendHeader(out, format, VALID);
    out += validity;
    AppendHeader(out, format, TIMESTAMP);
    out += std::string(TIMESTAMP.name) + " " + FormatReadingNumber(timestamp) + "\n";
    const std::string chip = "torvis_chip_info{kind=\"" + MetricsLabelValue(ChipName(kind)) + "\"} 1\n";
    const char* chipHelp = "The monitoring chip that was read; always 1.";
    // OpenMetrics declares an info family without the _info suffix its sample carries. The
    // Prometheus text format has no info type, so there the family is a gauge under the sample's
    // full name.
    if (format == MetricsFormat::OPEN_METRICS)
        return out + "# TYPE torvis_chip info\n# HELP torvis_chip " + chipHelp + "\n" + chip + "# EOF\n";
    return out + "# HELP torvis_chip_info " + chipHelp + "\n# TYPE torvis_chip_info gauge\n" + chip;
}
