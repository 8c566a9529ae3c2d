/*
 * Builds the text and graph of a reading's tip from the history. CreateReadingTip attaches the
 * boxes and leaves the tip's handle in an atomic, through which RefreshReadingTip finds it from
 * another thread. Both a query and a refresh go through FillReadingTip, so they show the same
 * content.
 */
#include "monitor/reading_tip.h"

#include <atomic>

#include "settings/settings.h"

namespace {

std::atomic<HWND> readingTip{NULLHANDLE};

const char* LegacyChipName(ChipKind kind) { return kind == CHIP_VIA ? "VIA" : "Winbond-class"; }

// Returns 0 when the tip has no current tool; RefreshReadingTip takes that as nothing to update.
USHORT ShownControl(HWND tip) {
    const HWND tool = WinQueryTipTool(tip);
    return tool ? USHORT(WinQueryWindowUShort(tool, QWS_ID)) : 0;
}

}  // namespace

std::string SlotSourceText(ChipKind kind, int slot, const SlotSource* source) {
    if (kind != CHIP_KERNEL) return std::string(LegacyChipName(kind)) + " " + HistorySlotName(slot);
    // Only the kernel's sensors need a source; the legacy branch above returns before looking at
    // the pointer, which may be null there.
    if (!source || source->Empty()) return "none";
    // Without a '-', find gives npos and substr keeps the whole name.
    const std::string chip = source->chip.substr(0, source->chip.find('-'));
    return chip + " " + (source->label.empty() ? source->feature : source->label);
}

const char* SlotOriginText(KernelSlotOrigin origin) {
    return origin == KernelSlotOrigin::EMPTY ? "" : KernelSlotOriginWord(origin);
}

std::string ReadingTipText(const HistoryView& view) {
    std::string text = view.name + ": " + view.source;
    if (!view.origin.empty()) text += " (" + view.origin + ")";
    text += "\n";
    // Record sets both range texts at the first finite reading, so testing one is enough.
    if (view.lowest.empty())
        text += "No reading yet";
    else
        text += "Lowest " + view.lowest + ", highest " + view.highest;
    return text;
}

HWND CreateReadingTip(HWND dialog) {
    const HWND tip = WinCreateTip(dialog);
    if (!tip) return NULLHANDLE;
    for (int slot = 0; slot < HISTORY_SLOTS; ++slot)
        if (const HWND box = WinWindowFromID(dialog, ControlOfHistorySlot(slot))) WinAddTipTool(tip, box);
    readingTip.store(tip, std::memory_order_relaxed);
    return tip;
}

HWND ReadingTipWindow() { return readingTip.load(std::memory_order_relaxed); }

bool FillReadingTip(HWND tip, USHORT controlId) {
    const int slot = HistorySlotOfControl(controlId);
    if (slot < 0) return false;
    // The number of points follows the refresh interval, so the graph covers about the same time
    // span at different intervals.
    const HistoryView view = readingHistory.View(slot, HistoryPointsFor(RefreshTimerPeriod()));
    TIPCONTENT content;
    content.text = ReadingTipText(view);
    content.graph = view.recent;
    return WinSetTipContent(tip, &content);
}

void RefreshReadingTip() {
    const HWND tip = readingTip.load(std::memory_order_relaxed);
    if (!tip) return;
    if (const USHORT id = ShownControl(tip)) FillReadingTip(tip, id);
}
