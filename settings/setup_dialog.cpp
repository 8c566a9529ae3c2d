#include "settings/setup_dialog.h"

#include "appbase/control_helpers.h"
#include "appbase/program_values.h"
#include "resources/resource_ids.h"

SliderControl setupSlider;
SetupOptions setupWorkingCopy;
std::string setupUnitText;
HWND setupDialogWindow = NULLHANDLE;

namespace {

constexpr USHORT PAGE_STEPS = 10;
// Range of the bar when the remembered selection is none of the four.
constexpr USHORT FALLBACK_MINIMUM = 5;
constexpr USHORT FALLBACK_MAXIMUM = 50;

const char* const UNIT_SECONDS = " seconds";
const char* const UNIT_PERCENT = "%";
const char* const UNIT_CELSIUS =
    "\xF8"
    "C";
const char* const UNIT_FAHRENHEIT =
    "\xF8"
    "F";

// What one "Slider Select" button edits.
struct Selection {
    USHORT buttonId;
    const char* groupTitle;
    USHORT minimum;
    USHORT maximum;
    uint16_t SetupOptions::*value;
    USHORT scale;  // value = position * scale
    bool oneDecimal;
};

const Selection SELECTIONS[] = {
    {SETUP_SEL_INTERVAL, "Refresh Interval", 10, 100, &SetupOptions::refreshInterval, 100, true},
    {SETUP_SEL_VOLTAGE, "Voltage Limits", 1, 100, &SetupOptions::voltageLimit, 1, true},
    {SETUP_SEL_TEMPERATURE, "Temperature Limits", 30, 80, &SetupOptions::temperatureLimit, 1, false},
    {SETUP_SEL_RPM, "RPM Limits", 5, 50, &SetupOptions::rpmLimit, 1, false},
};

const Selection* FindSelection(USHORT buttonId) {
    for (const Selection& s : SELECTIONS)
        if (s.buttonId == buttonId) return &s;
    return nullptr;
}

bool CelsiusShown(HWND dialog) { return IsChecked(dialog, SETUP_CELSIUS); }

// The unit text and the number shown for position p of a selection; the
// temperature follows the unit button checked at this moment.
void ShowPosition(HWND dialog, const Selection& s, USHORT p) {
    if (s.buttonId == SETUP_SEL_TEMPERATURE) {
        const bool celsius = CelsiusShown(dialog);
        setupUnitText = celsius ? UNIT_CELSIUS : UNIT_FAHRENHEIT;
        ShowSliderValue(celsius ? p : CelsiusToFahrenheit(p), false);
        return;
    }
    setupUnitText = s.buttonId == SETUP_SEL_INTERVAL ? UNIT_SECONDS : UNIT_PERCENT;
    ShowSliderValue(p, s.oneDecimal);
}

void OnSelection(HWND dialog, const Selection& s) {
    WinSetDlgItemText(dialog, SETUP_SLIDER_GROUP, s.groupTitle);
    setupWorkingCopy.sliderSelect = s.buttonId;
    const USHORT p = USHORT(setupWorkingCopy.*s.value / s.scale);
    setupSlider.SetRange(s.minimum, s.maximum, 1, p);
    ShowPosition(dialog, s, p);
}

void OnUnitButton(HWND dialog, bool celsius) {
    if (!IsChecked(dialog, SETUP_SEL_TEMPERATURE)) return;
    setupUnitText = celsius ? UNIT_CELSIUS : UNIT_FAHRENHEIT;
    const USHORT limit = setupWorkingCopy.temperatureLimit;
    ShowSliderValue(celsius ? limit : CelsiusToFahrenheit(limit), false);
}

void OnScroll(HWND dialog, USHORT command, USHORT trackPosition) {
    const USHORT p = setupSlider.Scroll(command, trackPosition);
    const Selection* s = FindSelection(setupWorkingCopy.sliderSelect);
    if (s == nullptr) return;
    ShowPosition(dialog, *s, p);
    setupWorkingCopy.*s->value = uint16_t(p * s->scale);
}

void InitDialog(HWND dialog) {
    setupDialogWindow = dialog;
    // Exactly one unit button is checked.
    const bool celsius = (setupWorkingCopy.optionFlags & OPT_CELSIUS) != 0;
    SetCheck(dialog, SETUP_CELSIUS, celsius ? 1 : 0);
    SetCheck(dialog, SETUP_FAHRENHEIT, celsius ? 0 : 1);
    setupSlider.Attach(dialog, SETUP_SLIDER, FALLBACK_MINIMUM, FALLBACK_MAXIMUM, 1,
                       USHORT(setupWorkingCopy.refreshInterval / 100));
    // The click makes the button notify the dialog, which then sets title,
    // range, position and text for the remembered selection. A stored id that
    // is none of the four selection buttons may name another control (OK,
    // Cancel, a unit button); it is neither checked nor clicked, so the
    // dialog opens as the template sets it.
    if (FindSelection(setupWorkingCopy.sliderSelect) == nullptr) return;
    SetCheck(dialog, setupWorkingCopy.sliderSelect, 1);
    WinSendDlgItemMsg(dialog, setupWorkingCopy.sliderSelect, BM_CLICK, 0, 0);
}

// Copies the Options fields of record into the working copy and back. Each
// word is written whole: the monitor thread reads the limits meanwhile.
void LoadWorkingCopy(const Settings& r) {
    setupWorkingCopy = {r.reserved1, r.refreshInterval,  r.voltageLimit, r.rpmLimit,
                        r.reserved2, r.temperatureLimit, r.sliderSelect, r.optionFlags};
}

void StoreWorkingCopy(Settings& r) {
    const SetupOptions& w = setupWorkingCopy;
    WriteSetting(r.reserved1, w.reserved1);
    WriteSetting(r.refreshInterval, w.refreshInterval);
    WriteSetting(r.voltageLimit, w.voltageLimit);
    WriteSetting(r.rpmLimit, w.rpmLimit);
    WriteSetting(r.reserved2, w.reserved2);
    WriteSetting(r.temperatureLimit, w.temperatureLimit);
    WriteSetting(r.sliderSelect, w.sliderSelect);
    WriteSetting(r.optionFlags, w.optionFlags);
}

}  // namespace

void SliderControl::Attach(HWND dialogWindow, USHORT id, USHORT low, USHORT high, USHORT lineStep, USHORT pos) {
    dialog = dialogWindow;
    controlId = id;
    SetRange(low, high, lineStep, pos);
}

void SliderControl::SetRange(USHORT low, USHORT high, USHORT lineStep, USHORT pos) {
    minimum = low;
    maximum = high;
    step = lineStep;
    position = pos;
    WinSendDlgItemMsg(dialog, controlId, SBM_SETSCROLLBAR, MPFROMSHORT(pos), MPFROM2SHORT(low, high));
    SetPosition(pos);
}

void SliderControl::SetPosition(USHORT pos) { WinSendDlgItemMsg(dialog, controlId, SBM_SETPOS, MPFROMSHORT(pos), 0); }

USHORT SliderControl::QueryPosition() const {
    return SHORT1FROMMR(WinSendDlgItemMsg(dialog, controlId, SBM_QUERYPOS, 0, 0));
}

USHORT SliderControl::Scroll(USHORT command, USHORT trackPosition) {
    const int cur = QueryPosition();
    int next = cur;
    switch (command) {
    case SB_LINELEFT:
        if (minimum + step <= cur) next = cur - step;
        break;
    case SB_LINERIGHT:
        if (maximum - step >= cur) next = cur + step;
        break;
    case SB_PAGELEFT:
        if (minimum + PAGE_STEPS * step <= cur) next = cur - PAGE_STEPS * step;
        break;
    case SB_PAGERIGHT:
        if (cur + PAGE_STEPS * step <= maximum) next = cur + PAGE_STEPS * step;
        break;
    case SB_SLIDERTRACK: return trackPosition;
    default:  // the end of a drag, SB_ENDSCROLL: the bar's own position
        return USHORT(cur);
    }
    if (next != cur) SetPosition(USHORT(next));
    return USHORT(next);
}

// Numbers are written whole: a value above 255, which only a hand-edited
// profile holds, shows as stored rather than cut to its low byte.
void ShowSliderValue(USHORT value, bool oneDecimal) {
    std::string text =
        oneDecimal ? std::to_string(value / 10) + "." + std::to_string(value % 10) : std::to_string(value);
    text += setupUnitText;
    WinSetDlgItemText(setupDialogWindow, SETUP_SLIDER_TEXT, text.c_str());
}

MRESULT EXPENTRY SetupDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: InitDialog(dialog); return 0;
    case WM_CONTROL: {
        const USHORT id = SHORT1FROMMP(mp1);
        if (const Selection* s = FindSelection(id)) {
            OnSelection(dialog, *s);
            return 0;
        }
        if (id == SETUP_CELSIUS || id == SETUP_FAHRENHEIT) {
            OnUnitButton(dialog, id == SETUP_CELSIUS);
            return 0;
        }
        break;
    }
    case WM_HSCROLL:
        if (SHORT1FROMMP(mp1) != SETUP_SLIDER) break;
        OnScroll(dialog, SHORT2FROMMP(mp2), SHORT1FROMMP(mp2));
        return 0;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            if (IsChecked(dialog, SETUP_CELSIUS))
                setupWorkingCopy.optionFlags |= OPT_CELSIUS;
            else
                setupWorkingCopy.optionFlags &= uint16_t(~OPT_CELSIUS);
            WinDismissDlg(dialog, 1);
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

bool RunSetupDialog(HWND owner, Settings& record) {
    LoadWorkingCopy(record);
    setupUnitText = UNIT_SECONDS;
    const ULONG result = WinDlgBox(HWND_DESKTOP, owner, SetupDialogProc, resourceModule, DLG_SETUP, nullptr);
    setupDialogWindow = NULLHANDLE;
    if (result != 1) return false;
    const bool changed = setupWorkingCopy.refreshInterval != record.refreshInterval;
    StoreWorkingCopy(record);
    return changed;
}
