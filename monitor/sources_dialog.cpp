/*
 * Shows what feeds each sensor slot and lets the user pick another source, without reading the
 * sensors itself. InitDialog asks the monitor thread for a listing and keeps the slot and choice
 * controls disabled until WM_SOURCES_LISTED brings control to OnListed. From then on edits go to
 * state.working, while state.listing stays as received so that OnOk can compare the two. Only a
 * real difference on OK is stored and sent back to the monitor thread. The option lists and slot
 * texts come from functions that take the listing and choices as arguments instead of using state.
 */
#include "monitor/sources_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "appbase/control_helpers.h"
#include "appbase/program_values.h"
#include "monitor/reading_history.h"
#include "monitor/reading_tip.h"
#include "resources/resource_ids.h"
#include "settings/kernel_sources.h"
#include "settings/profile.h"
#include "settings/settings.h"

namespace {

// What the open dialog works on (user-interface thread only).
struct DialogState {
    SourcesListing listing;
    // Starts as a copy of listing.choices; picking a row changes the current slot's entry, and
    // Cancel simply drops it.
    KernelSlotChoices working{};
    // Rebuilt by SelectSlot for the current slot; row r of the column shows options[top + r].
    std::vector<SourceOption> options;
    int slot = 0;
    int top = 0;  // the option in the first row
    bool ready = false;
    // Carries OnOk's verdict to RunSourcesDialog, since the dialog result is 1 for OK with or
    // without a change.
    bool changed = false;
};
DialogState state;

std::string ValueText(const KernelFeatureReading& f, bool celsius) {
    char text[48];
    switch (f.type) {
    case KernelFeatureType::VOLTAGE: std::snprintf(text, sizeof text, "%.2f V", f.value); break;
    case KernelFeatureType::FAN: std::snprintf(text, sizeof text, "%.0f rpm", f.value); break;
    case KernelFeatureType::TEMPERATURE:
        // \xF8 is the degree sign in PC code pages 437 and 850. The unit is a separate literal
        // because a hex escape swallows the hex digits after it, and C and F are both hex digits.
        // A value of 45 gives 45 * 9 / 5 + 32 = 113 in Fahrenheit.
        if (celsius)
            std::snprintf(text, sizeof text,
                          "%.0f \xF8"
                          "C",
                          f.value);
        else
            std::snprintf(text, sizeof text,
                          "%.0f \xF8"
                          "F",
                          f.value * 9 / 5 + 32);
        break;
    }
    return text;
}

std::string FeatureName(const KernelFeatureReading& f) {
    // A label that is empty or equals the feature name adds nothing: temp1 labelled Tctl gives
    // "Tctl (temp1)", without a label just "temp1".
    return f.label.empty() || f.label == f.feature ? f.feature : f.label + " (" + f.feature + ")";
}

// The pointer leads into listing.features, so it lasts only while that vector is unchanged. Null
// means the chosen feature is not in the listing.
const KernelFeatureReading* FindFeature(const SourcesListing& listing, const KernelSlotChoice& c) {
    for (const KernelFeatureReading& f : listing.features)
        if (f.chip == c.chip && f.feature == c.feature) return &f;
    return nullptr;
}

bool IsKernel() { return state.listing.kind == CHIP_KERNEL; }

USHORT SlotButton(int slot) { return USHORT(SOURCES_FIRST_SLOT + slot); }
USHORT ChoiceButton(int row) { return USHORT(SOURCES_FIRST_CHOICE + row); }

// 0 when all options fit, which also disables the scroll bar. With three options more than rows it
// is 3, which puts the last option in the last row.
int MaxTop() { return std::max(0, int(state.options.size()) - SOURCES_CHOICE_ROWS); }

void ShowRows(HWND dialog) {
    // When this is -1, or the chosen option is scrolled out of view, no row matches and all rows
    // are unchecked.
    const int chosen = SourceOptionIndex(state.options, state.working[size_t(state.slot)]);
    for (int row = 0; row < SOURCES_CHOICE_ROWS; ++row) {
        const int i = state.top + row;
        const bool used = IsKernel() && i < int(state.options.size());
        WinSetDlgItemText(dialog, ChoiceButton(row), used ? state.options[size_t(i)].text.c_str() : "");
        EnableControl(dialog, ChoiceButton(row), used ? 1 : 0);
        SetCheck(dialog, ChoiceButton(row), used && i == chosen ? 1 : 0);
    }
    WinSendDlgItemMsg(dialog, SOURCES_SCROLL, SBM_SETSCROLLBAR, MPFROMSHORT(state.top), MPFROM2SHORT(0, MaxTop()));
    EnableControl(dialog, SOURCES_SCROLL, MaxTop() > 0 ? 1 : 0);
}

void ShowSlotText(HWND dialog, int slot) {
    WinSetDlgItemText(dialog, SlotButton(slot), SourceSlotText(state.listing, state.working, slot).c_str());
}

void SelectSlot(HWND dialog, int slot) {
    state.slot = slot;
    state.options = SourceOptions(state.listing, state.working, slot, OptionSet(OPT_CELSIUS));
    const int chosen = SourceOptionIndex(state.options, state.working[size_t(slot)]);
    // Scrolls just far enough to show the chosen option. With 8 rows, option 9 would give 9 - 8 +
    // 1 = 2 and so sit in the last row; option 3, or -1 for no match, goes below 0 and is clamped
    // to the top.
    state.top = std::clamp(chosen - SOURCES_CHOICE_ROWS + 1, 0, MaxTop());
    const std::string title = std::string("Source of ") + HistorySlotName(slot);
    WinSetDlgItemText(dialog, SOURCES_CHOICE_GROUP, title.c_str());
    ShowRows(dialog);
}

void ChooseRow(HWND dialog, int row) {
    const int i = state.top + row;
    // A row with no option behind it must not index past the end of the options.
    if (!IsKernel() || i < 0 || i >= int(state.options.size())) return;
    state.working[size_t(state.slot)] = state.options[size_t(i)].choice;
    ShowSlotText(dialog, state.slot);
}

void Scroll(HWND dialog, int top) {
    // Clamping here lets the callers pass a plain line or page step without checking the ends.
    top = std::clamp(top, 0, MaxTop());
    if (top == state.top) return;
    state.top = top;
    ShowRows(dialog);
}

void OnListed(HWND dialog) {
    state.listing = TakeSourcesListing();
    // Editing starts from the choices in force, so OK without an edit finds no difference.
    state.working = state.listing.choices;
    state.ready = true;
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s) {
        ShowSlotText(dialog, s);
        EnableControl(dialog, SlotButton(s), 1);
    }
    WinSetDlgItemText(dialog, SOURCES_NOTE,
                      IsKernel() ? "Automatic: the rules (and sensors.conf labels) choose"
                                 : "This chip's inputs are fixed: there is nothing to choose");
    SetCheck(dialog, SlotButton(0), 1);
    // Called directly because the WM_CONTROL handler skips the slot that is already current, and
    // slot 0 has been current since InitDialog.
    SelectSlot(dialog, 0);
}

void InitDialog(HWND dialog) {
    state = DialogState{};
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s) {
        WinSetDlgItemText(dialog, SlotButton(s), HistorySlotName(s));
        EnableControl(dialog, SlotButton(s), 0);
    }
    for (int row = 0; row < SOURCES_CHOICE_ROWS; ++row) EnableControl(dialog, ChoiceButton(row), 0);
    EnableControl(dialog, SOURCES_SCROLL, 0);
    WinSetDlgItemText(dialog, SOURCES_NOTE, "Reading the sensors...");
    RequestSourcesListing(dialog);
}

// The arrows past the first or last row scroll the column and choose the
// option that comes into the row, as a list would.
bool OnArrowAtEdge(HWND dialog, MPARAM mp1, MPARAM mp2) {
    const USHORT fs = SHORT1FROMMP(mp1);
    // Key releases are ignored, so one press moves one step.
    if (!(fs & KC_VIRTUALKEY) || (fs & KC_KEYUP)) return false;
    const USHORT vk = SHORT2FROMMP(mp2);
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    int row = -1;
    if (focus == WinWindowFromID(dialog, ChoiceButton(0)) && vk == VK_UP && state.top > 0) row = 0;
    // With fewer options than rows this is the last filled row, but MaxTop is then 0 and the arrow
    // is left to the default handling.
    const int last = std::min(SOURCES_CHOICE_ROWS, int(state.options.size())) - 1;
    if (last >= 0 && focus == WinWindowFromID(dialog, ChoiceButton(last)) && vk == VK_DOWN && state.top < MaxTop())
        row = last;
    if (row < 0) return false;
    // Scrolling comes first so that ChooseRow maps the same row to the option that has just moved
    // into it. Scroll drew the rows with the old choice still checked, hence the second ShowRows.
    Scroll(dialog, state.top + (vk == VK_DOWN ? 1 : -1));
    ChooseRow(dialog, row);
    ShowRows(dialog);
    return true;
}

void OnScroll(HWND dialog, USHORT command, SHORT position) {
    switch (command) {
    case SB_LINEUP: Scroll(dialog, state.top - 1); break;
    case SB_LINEDOWN: Scroll(dialog, state.top + 1); break;
    case SB_PAGEUP: Scroll(dialog, state.top - SOURCES_CHOICE_ROWS); break;
    case SB_PAGEDOWN: Scroll(dialog, state.top + SOURCES_CHOICE_ROWS); break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION: Scroll(dialog, position); break;
    default: break;
    }
}

void OnOk(HWND dialog) {
    bool changed = false;
    // Without a listing there is nothing to compare, so an early OK closes the dialog and changes
    // nothing.
    if (state.ready && IsKernel())
        for (int s = 0; s < KERNEL_SLOT_COUNT; ++s)
            if (!SameChoice(state.working[size_t(s)], state.listing.choices[size_t(s)])) changed = true;
    if (changed) {
        kernelSources = {state.working, true};
        RequestKernelChoices(state.working);
        SaveKernelSources();
    }
    // Must be set before the dialog ends, because RunSourcesDialog reads it as soon as WinDlgBox
    // returns.
    state.changed = changed;
    WinDismissDlg(dialog, 1);
}

}  // namespace

bool SameChoice(const KernelSlotChoice& a, const KernelSlotChoice& b) {
    if (a.kind != b.kind) return false;
    // Chip and feature count only for a FEATURE choice; for the other kinds, leftover names make
    // no difference.
    return a.kind != KernelSlotChoice::Kind::FEATURE || (a.chip == b.chip && a.feature == b.feature);
}

std::vector<SourceOption> SourceOptions(const SourcesListing& listing, const KernelSlotChoices& working, int slot,
                                        bool celsius) {
    std::vector<SourceOption> options;
    if (listing.kind != CHIP_KERNEL || slot < 0 || slot >= KERNEL_SLOT_COUNT) return options;
    options.push_back({{KernelSlotChoice::Kind::AUTOMATIC, "", ""}, "Automatic"});
    options.push_back({{KernelSlotChoice::Kind::NONE, "", ""}, "None"});
    const KernelFeatureType type = KernelSlotType(slot);
    for (const KernelFeatureReading& f : listing.features) {
        // A feature that cannot be read now is not offered; if it is the slot's choice, the loop
        // below lists it as "not there".
        if (f.type != type || !f.readable) continue;
        options.push_back({{KernelSlotChoice::Kind::FEATURE, f.chip, f.feature},
                           f.chip + " " + FeatureName(f) + ": " + ValueText(f, celsius)});
    }
    // Both sets are checked so that a stored choice stays on offer after the user moves to another
    // one. If both name the same missing feature it is added once, since the second pass already
    // finds it among the options.
    for (const KernelSlotChoices* set : {&working, &listing.choices}) {
        const KernelSlotChoice& c = (*set)[size_t(slot)];
        if (c.kind == KernelSlotChoice::Kind::FEATURE && SourceOptionIndex(options, c) < 0)
            options.push_back({c, c.chip + " " + c.feature + ": not there"});
    }
    return options;
}

int SourceOptionIndex(const std::vector<SourceOption>& options, const KernelSlotChoice& choice) {
    for (size_t i = 0; i < options.size(); ++i)
        if (SameChoice(options[i].choice, choice)) return int(i);
    return -1;
}

std::string SourceSlotText(const SourcesListing& listing, const KernelSlotChoices& working, int slot) {
    const std::string name = std::string(HistorySlotName(slot)) + ": ";
    if (listing.kind != CHIP_KERNEL) return name + SlotSourceText(listing.kind, slot, nullptr);
    const KernelSlotChoice& c = working[size_t(slot)];
    if (c.kind == KernelSlotChoice::Kind::NONE) return name + "none (chosen)";
    if (c.kind == KernelSlotChoice::Kind::FEATURE) {
        const KernelFeatureReading* f = FindFeature(listing, c);
        if (!f) return name + c.chip + " " + c.feature + " (chosen, not there)";
        // The listing's slots still hold the sources from before the edit, so the source for a
        // pending choice is built from the feature itself.
        SlotSource s{f->chip, f->feature, f->label, KernelSlotOrigin::CHOSEN, {}};
        return name + SlotSourceText(CHIP_KERNEL, slot, &s) + " (chosen)";
    }
    const SlotSource& now = listing.slots[size_t(slot)];
    // A slot now filled by a choice does not reveal what the rules would pick, so after a switch
    // to Automatic the text is plain "automatic". EMPTY means that nothing fills the slot, hence
    // "none (automatic)".
    if (now.origin == KernelSlotOrigin::CHOSEN || now.origin == KernelSlotOrigin::EMPTY || now.Empty())
        return name + (now.origin == KernelSlotOrigin::EMPTY ? "none (automatic)" : "automatic");
    return name + SlotSourceText(CHIP_KERNEL, slot, &now) + " (" + SlotOriginText(now.origin) + ")";
}

MRESULT EXPENTRY SourcesDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: InitDialog(dialog); return 0;
    case WM_SOURCES_LISTED: OnListed(dialog); return 0;
    case WM_CONTROL: {
        if (!state.ready) break;
        const USHORT id = SHORT1FROMMP(mp1);
        if (id >= SOURCES_FIRST_SLOT && id < SOURCES_FIRST_SLOT + KERNEL_SLOT_COUNT) {
            // Selecting the current slot again would rebuild the options and lose the scroll
            // position.
            if (id - SOURCES_FIRST_SLOT != state.slot) SelectSlot(dialog, id - SOURCES_FIRST_SLOT);
            return 0;
        }
        if (id >= SOURCES_FIRST_CHOICE && id < SOURCES_FIRST_CHOICE + SOURCES_CHOICE_ROWS) {
            ChooseRow(dialog, id - SOURCES_FIRST_CHOICE);
            return 0;
        }
        break;
    }
    case WM_VSCROLL:
        if (SHORT1FROMMP(mp1) != SOURCES_SCROLL || !state.ready) break;
        // For WM_VSCROLL the high word of mp2 is the command and the low word the slider position.
        OnScroll(dialog, SHORT2FROMMP(mp2), SHORT(SHORT1FROMMP(mp2)));
        return 0;
    case WM_CHAR:
        // Returning TRUE consumes the key; the default procedure would otherwise move the focus as
        // well.
        if (state.ready && OnArrowAtEdge(dialog, mp1, mp2)) return TRUE;
        break;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            OnOk(dialog);
            return 0;
        }
        if (SHORT1FROMMP(mp1) == DID_CANCEL) {
            WinDismissDlg(dialog, 0);
            return 0;
        }
        break;
    default: break;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}

bool RunSourcesDialog(HWND owner) {
    const ULONG result = WinDlgBox(HWND_DESKTOP, owner, SourcesDialogProc, resourceModule, DLG_SOURCES, nullptr);
    const bool changed = result == 1 && state.changed;
    // Frees the listing and options once the result has been taken from state.
    state = DialogState{};
    return changed;
}
