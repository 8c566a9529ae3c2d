#include "tools/readout_metrics.h"

#include "monitor/reading_value.h"
#include "tools/readout_kind.h"
#include "tools/readout_text.h"
#include "tools/utf8_text.h"

namespace {

struct Family {
    ReadingKind kind;
    const char* name;
    const char* help;
};
constexpr Family FAMILIES[] = {
    {ReadingKind::Voltage, "torvis_voltage_volts", "Voltage of a mainboard sensor slot, in volts."},
    {ReadingKind::Fan, "torvis_fan_rpm", "Fan speed of a mainboard sensor slot, in revolutions per minute."},
    {ReadingKind::Temperature, "torvis_temperature_celsius",
     "Temperature of a mainboard sensor slot, in degrees Celsius."},
};

void AppendHeader(std::string& out, const char* name, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n";
}

}  // namespace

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

std::string FormatMetricsReadout(ChipKind kind, const SensorReadings& readings, const ReadoutSources& sources) {
    std::string out;
    for (const Family& family : FAMILIES) {
        AppendHeader(out, family.name, family.help);
        for (size_t i = 0; i < std::size(READOUT_CHANNELS); ++i) {
            const ReadoutChannel& c = READOUT_CHANNELS[i];
            if (ChannelReadingKind(c) != family.kind) continue;
            const ReadingValue value = ChannelValue(family.kind, readings, c.slot);
            if (!value.available) continue;
            out += std::string(family.name) + "{slot=\"" + MetricsLabelValue(c.label) + "\"";
            if (!sources[i].Empty())
                out += ",chip=\"" + MetricsLabelValue(sources[i].chip) + "\",feature=\"" +
                       MetricsLabelValue(sources[i].feature) + "\"";
            out += "} " + FormatReadingNumber(value.value) + "\n";
        }
    }
    AppendHeader(out, "torvis_chip_info", "The monitoring chip that was read; always 1.");
    out += std::string("torvis_chip_info{kind=\"") + MetricsLabelValue(ChipName(kind)) + "\"} 1\n";
    return out;
}
