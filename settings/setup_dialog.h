// The setup dialog: edits the refresh interval, the three alarm limits and
// the temperature unit of the settings' Options block with one scroll bar.
// Four "Slider Select" radio buttons choose which value the bar edits. The
// dialog works on a copy; the settings change only when it ends with OK.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pm/pm.h"
#include "settings/settings.h"

// Drives the dialog's scroll bar.
struct SliderControl {
    HWND dialog = NULLHANDLE;
    USHORT controlId = 0;
    USHORT minimum = 0;
    USHORT maximum = 0;
    USHORT step = 0;      // line step; a page is ten steps
    USHORT position = 0;  // as given at the last Attach or SetRange

    void Attach(HWND dialogWindow, USHORT id, USHORT low, USHORT high, USHORT lineStep, USHORT pos);
    void SetRange(USHORT low, USHORT high, USHORT lineStep, USHORT pos);
    void SetPosition(USHORT pos);
    USHORT QueryPosition() const;
    // Applies a scroll command (SB_ of WM_HSCROLL) and returns the resulting
    // position. A move that would pass either end is refused as a whole;
    // SB_SLIDERTRACK returns trackPosition without setting the bar.
    USHORT Scroll(USHORT command, USHORT trackPosition);
};

// The values the dialog edits, with the layout of the Options block.
struct SetupOptions {
    uint16_t reserved1;
    uint16_t refreshInterval;
    uint16_t voltageLimit;
    uint16_t rpmLimit;
    uint16_t reserved2;
    uint16_t temperatureLimit;
    uint16_t sliderSelect;
    uint16_t optionFlags;
};
static_assert(sizeof(SetupOptions) == OPTIONS_SIZE);

// Module state of the one dialog.
extern SliderControl setupSlider;
extern SetupOptions setupWorkingCopy;
// Appended to every value shown: " seconds", "%", "\xF8" "C" or "\xF8" "F".
extern std::string setupUnitText;
// The open setup dialog, NULLHANDLE while none is open.
extern HWND setupDialogWindow;

// Runs the dialog modally, owned by owner, on a copy of record's Options
// fields. Returns true when it ended with OK and the refresh interval changed;
// on OK every edited value is in record, on any other end record is untouched.
bool RunSetupDialog(HWND owner, Settings& record);

MRESULT EXPENTRY SetupDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Writes value (as "v / 10 . v mod 10" with oneDecimal) and the unit text into
// SETUP_SLIDER_TEXT of the open dialog.
void ShowSliderValue(USHORT value, bool oneDecimal);
