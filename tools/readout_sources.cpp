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
    const ReadoutSources sources = SelectedReadoutSources(CHIP_KERNEL);
    std::string text;
    for (size_t i = 0; i < sources.size(); ++i) {
        const SlotSource& s = sources[i];
        // A slot the user chose to keep empty is said too.
        const KernelSlotOrigin origin = SelectedSlotOrigin(READOUT_CHANNELS[i].label);
        if (s.Empty() && origin != KernelSlotOrigin::Chosen) continue;
        text += std::string(READOUT_CHANNELS[i].label) + "\t" + s.chip + "\t" + s.feature + "\t" + s.label + "\t" +
                KernelSlotOriginWord(origin) + "\n";
    }
    return text;
}
