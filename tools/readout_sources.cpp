#include "tools/readout_sources.h"

#include "sensors/kernel_readout.h"
#include "tools/readout_text.h"

std::string FormatSources() {
    std::string text;
    for (const ReadoutChannel& c : READOUT_CHANNELS) {
        const SlotSource* source = SelectedSlotSource(c.label);
        if (!source) continue;
        text += std::string(c.label) + "\t" + source->chip + "\t" + source->feature + "\t" + source->label + "\n";
    }
    return text;
}
