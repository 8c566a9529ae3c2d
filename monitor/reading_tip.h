// The main sensor window's tips: resting the pointer on a reading shows its
// slot's name, its source, its range since start and its recent course.
#pragma once

#include <string>

#include "monitor/reading_history.h"
#include "platform/pm/pm.h"
#include "sensors/kernel_readout.h"
#include "sensors/sensor_readings.h"

// Makes the tip for the dialog's twelve boxes; the tip goes with the dialog.
HWND CreateReadingTip(HWND dialog);
// The tip CreateReadingTip made last.
HWND ReadingTipWindow();
// Answers WM_QUERYTIP for the box controlId: fills the tip; false for a
// control that is no reading's.
bool FillReadingTip(HWND tip, USHORT controlId);
// After a cycle (monitor thread): the tip shown, if any, takes the new values.
void RefreshReadingTip();

// The source a slot's tip names: "k10temp Tctl" for the kernel's sensors
// (the chip's name up to its first '-', and the label), "none" for an empty
// kernel slot, "Winbond-class VCore" or "VIA Temp1" for the legacy chips.
std::string SlotSourceText(ChipKind kind, int slot, const SlotSource* source);
// "chosen", "labelled", "automatic", or "" for an empty slot.
const char* SlotOriginText(KernelSlotOrigin origin);
// The lines of a slot's tip.
std::string ReadingTipText(const HistoryView& view);
