/*
 * Turns the slot choices into profile text and back, one line per slot that is not automatic.
 * Parsing starts with every slot automatic and overwrites only those that a well-formed line
 * names, so slots left out when formatting come back automatic.
 */
#include "settings/kernel_sources.h"

#include <vector>

#include "platform/hw/text_words.h"

KernelSources kernelSources;

namespace {

// The result doubles as the index into the choices; -1 means no slot has this exact name.
int SlotNamed(std::string_view name) {
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s)
        if (name == KERNEL_SLOT_NAMES[s]) return s;
    return -1;
}

}  // namespace

std::string FormatKernelSources(const KernelSlotChoices& choices) {
    std::string text;
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s) {
        const KernelSlotChoice& c = choices[size_t(s)];
        if (c.kind == KernelSlotChoice::Kind::AUTOMATIC) continue;
        text += KERNEL_SLOT_NAMES[s];
        text += c.kind == KernelSlotChoice::Kind::NONE ? " none" : " " + c.chip + " " + c.feature;
        text += "\n";
    }
    return text;
}

KernelSlotChoices ParseKernelSources(std::string_view text) {
    KernelSlotChoices choices{};
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline must empty the text here: npos + 1 wraps to 0, which would
        // parse the same line forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::vector<std::string_view> words = SplitWords(line);
        if (words.empty()) continue;
        const int slot = SlotNamed(words[0]);
        if (slot < 0) continue;
        KernelSlotChoice c;
        if (words.size() == 2 && words[1] == "none") {
            c.kind = KernelSlotChoice::Kind::NONE;
        } else if (words.size() == 3) {
            c.kind = KernelSlotChoice::Kind::FEATURE;
            c.chip = std::string(words[1]);
            c.feature = std::string(words[2]);
        } else {
            // A malformed line leaves the slot's earlier choice standing.
            continue;
        }
        choices[size_t(slot)] = c;
    }
    return choices;
}
