#include "tools/readout_sources.h"

#include "tools/readout_text.h"

ReadoutSources SelectedReadoutSources(ChipKind kind) {
    ReadoutSources sources{};
    if (kind != CHIP_KERNEL) return sources;  // fixed registers, no names for them
    for (size_t i = 0; i < sources.size(); ++i)
        if (const SlotSource* source = SelectedSlotSource(READOUT_CHANNELS[i].label)) sources[i] = *source;
    return sources;
}

std::string FormatSources() {
    std::string text;
    for (const ReadoutChannel& c : READOUT_CHANNELS) {
        const SlotSource* source = SelectedSlotSource(c.label);
        if (!source) continue;
        text += std::string(c.label) + "\t" + source->chip + "\t" + source->feature + "\t" + source->label + "\n";
    }
    return text;
}
