/*
 * Ties the channels to the kernel features that fill them, with the index into READOUT_CHANNELS as
 * the common key. Sources exist for the kernel's sensors only; for the other chips ChannelIsRead
 * decides without them. FormatSources prints the same table as text, adding the origin of each
 * slot.
 */
#include "tools/readout_sources.h"

#include "sensors/via_readout.h"
#include "tools/readout_text.h"

ReadoutSources SelectedReadoutSources(ChipKind kind) {
    ReadoutSources sources{};
    if (kind != CHIP_KERNEL) return sources;  // fixed registers, no names for them
    // A slot for which the lookup gives null keeps its empty source, which ChannelIsRead later
    // takes as not read.
    for (size_t i = 0; i < sources.size(); ++i)
        if (const SlotSource* source = SelectedSlotSource(READOUT_CHANNELS[i].label)) sources[i] = *source;
    return sources;
}

bool ChannelIsRead(ChipKind kind, size_t channel, const ReadoutSources& sources) {
    // Must come first, as channel indexes both arrays below.
    if (channel >= std::size(READOUT_CHANNELS)) return false;
    const ReadoutChannel& c = READOUT_CHANNELS[channel];
    switch (kind) {
    case CHIP_WINBOND: return true;
    case CHIP_VIA:
        // Slots count from 0 within each kind, so each is compared with the count of its own kind:
        // with two fans, Fan3 (slot 2) is left out.
        return c.slot < (c.kind == ReadoutChannel::VOLTS ? ViaVoltageCount()
                         : c.kind == ReadoutChannel::FAN ? ViaFanCount()
                                                         : ViaTempCount());
    case CHIP_KERNEL: return !sources[channel].Empty();
    default: return false;
    }
}

// The backslash is escaped too, so that a label holding a backslash and a t stays distinct from
// one holding a TAB.
std::string SourcesField(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::string FormatSources() {
    const ReadoutSources sources = SelectedReadoutSources(CHIP_KERNEL);
    std::string text;
    for (size_t i = 0; i < sources.size(); ++i) {
        const SlotSource& s = sources[i];
        // A slot the user chose to keep empty is said too.
        const KernelSlotOrigin origin = SelectedSlotOrigin(READOUT_CHANNELS[i].label);
        // The origin is asked by label because an empty source cannot tell a deliberate choice
        // from a slot nothing fills. A slot kept empty gives its label, four TABs and "chosen".
        if (s.Empty() && origin != KernelSlotOrigin::CHOSEN) continue;
        text += std::string(READOUT_CHANNELS[i].label) + "\t" + SourcesField(s.chip) + "\t" + SourcesField(s.feature) +
                "\t" + SourcesField(s.label) + "\t" + KernelSlotOriginWord(origin) + "\n";
    }
    return text;
}
