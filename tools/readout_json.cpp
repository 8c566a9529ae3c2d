/*
 * Builds the JSON document by appending to one string, one object per slot in the order of the
 * channel table. Number, text and source of a slot are looked up with the same channel, so they
 * describe the same reading. Texts taken from outside go through JsonString, which repairs UTF-8
 * first and escapes second.
 */
#include "tools/readout_json.h"

#include <cstdio>

#include "monitor/reading_value.h"
#include "tools/readout_kind.h"
#include "tools/readout_text.h"
#include "tools/utf8_text.h"

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : ValidUtf8(text)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (uint8_t(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(uint8_t(c)));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string FormatJsonReadout(ChipKind kind, const SensorReadings& readings, const ReadoutSources& sources) {
    std::string out = "{\n  \"schema_version\": " + std::to_string(READOUT_JSON_SCHEMA_VERSION) +
                      ",\n  \"chip\": " + JsonString(ChipName(kind)) + ",\n  \"slots\": [\n";
    for (size_t i = 0; i < std::size(READOUT_CHANNELS); ++i) {
        const ReadoutChannel& c = READOUT_CHANNELS[i];
        const ReadingKind reading = ChannelReadingKind(c);
        const ReadingValue value = ChannelValue(reading, readings, c.slot);
        const SlotSource& source = sources[i];
        // The number goes in unquoted, and a missing one as null because JSON has no NaN.
        out += "    {\"name\": " + JsonString(c.label) + ", \"kind\": " + JsonString(ReadingKindWord(reading)) +
               ", \"value\": " + (value.available ? FormatReadingNumber(value.value) : "null") +
               ", \"unit\": " + JsonString(ReadingUnit(reading)) +
               ", \"text\": " + JsonString(ChannelText(c, readings)) + ", \"source\": ";
        if (source.Empty()) {
            out += "null";
        } else {
            out += "{\"chip\": " + JsonString(source.chip) + ", \"feature\": " + JsonString(source.feature) +
                   ", \"label\": " + JsonString(source.label) +
                   ", \"origin\": " + JsonString(KernelSlotOriginWord(source.origin)) + "}";
        }
        // JSON allows no comma after the last element, so the slot at index 11 ends without one.
        out += i + 1 < std::size(READOUT_CHANNELS) ? "},\n" : "}\n";
    }
    return out + "  ]\n}\n";
}
