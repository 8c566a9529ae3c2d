// The Sources dialog: for each of the twelve slots its source, and on the
// kernel's sensors the choice of any readable feature of the slot's kind,
// "None", or "Automatic" (the rules). OK applies the choices at once and
// keeps them for the profile; Cancel changes nothing. The legacy chips' slots
// are fixed and offer no choice.
#pragma once

#include <string>
#include <vector>

#include "monitor/source_requests.h"
#include "platform/pm/pm.h"

struct SourceOption {
    KernelSlotChoice choice;
    std::string text;
};

// The choices for a slot: Automatic, None, then every readable feature of
// the slot's kind ("k10temp-pci-00c3 Tctl (temp1): 45 \xF8C"), and the
// slot's stored choice when its feature is not there this run.
std::vector<SourceOption> SourceOptions(const SourcesListing& listing, const KernelSlotChoices& working, int slot,
                                        bool celsius);
// The index of choice among options, or -1.
int SourceOptionIndex(const std::vector<SourceOption>& options, const KernelSlotChoice& choice);
// A slot's line in the slot column: "Temp1: k10temp Tctl (automatic)".
std::string SourceSlotText(const SourcesListing& listing, const KernelSlotChoices& working, int slot);
bool SameChoice(const KernelSlotChoice& a, const KernelSlotChoice& b);

// Runs the dialog modally; true when OK changed the choices.
bool RunSourcesDialog(HWND owner);
MRESULT EXPENTRY SourcesDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
