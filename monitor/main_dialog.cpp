#include "monitor/main_dialog.h"

#include "appbase/control_helpers.h"
#include "appbase/program_values.h"
#include "monitor/monitor_cycle.h"
#include "monitor/reading_history.h"
#include "monitor/reading_text.h"
#include "monitor/reading_tip.h"
#include "monitor/source_requests.h"
#include "monitor/sources_dialog.h"
#include "monitor/view_layout.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "settings/setup_dialog.h"

HWND popupMenuWindow = NULLHANDLE;

namespace {

constexpr ULONG POPUP_FLAGS = PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD;

// A hand-edited profile may hold a zero or tiny interval; the period has a
// floor, the setting itself stays as loaded.
void StartRefreshTimer(HWND dialog) { WinStartTimer(anchorBlock, dialog, REFRESH_TIMER_ID, RefreshTimerPeriod()); }

void ToggleOption(uint16_t bit) {
    WriteSetting(settings.optionFlags, uint16_t(ReadSetting(settings.optionFlags) ^ bit));
}

void ToggleTitleBar() {
    ToggleOption(OPT_TITLEBAR);
    frameDecorations.SetAttached(OptionSet(OPT_TITLEBAR));
}

// Channels the baseline shows as not available get a disabled box (a fan at
// 0 rpm is there). Of the voltages only M12V is tested.
void DisableMissingChannels(HWND dialog) {
    const SensorReadings& reference = alarmBaseline.reference;
    for (int i = 1; i <= 3; ++i) {
        int celsius;
        if (reference.fans[i - 1] == FAN_NOT_AVAILABLE) EnableControl(dialog, FanControl(i), 0);
        if (!SlotTemperature(reference.temps[i - 1], celsius)) EnableControl(dialog, TemperatureControl(i), 0);
    }
    if (reference.volts[5] == VOLTS_NOT_AVAILABLE) EnableControl(dialog, CHK_M12V, 0);
}

// A disabled box stays unchecked, so that its channel cannot sound, but its
// entry keeps what the profile gave it: the user's choice outlives a run in
// which the channel is missing.
void RestoreCheckStates(HWND dialog) {
    for (const CheckedBox& box : settings.checkedBoxes)
        if (IsControlEnabled(dialog, box.id)) SetCheck(dialog, box.id, box.checked);
}

// Set when the desktop keeps the frame on top itself; otherwise the
// refresh raises it. The user-interface thread's alone.
bool desktopKeepsOnTop = false;

void ApplyAlwaysOnTop() { desktopKeepsOnTop = WinSetStayOnTop(frameWindow, OptionSet(OPT_ALWAYS_ON_TOP)) != FALSE; }

// The About box: the template's text, crediting the display in use.
MRESULT EXPENTRY AboutDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        WinSetDlgItemText(dialog, ABOUT_TEXT, AboutText(WinQueryDisplayLibrary(HWND_DESKTOP)).c_str());
        return FALSE;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}

void InitDialog(HWND dialog) {
    // The monitor thread must know the window before the first cycle runs.
    mainDialogWindow.store(dialog, std::memory_order_relaxed);
    BeginBaseline();
    PlaceFrameInitially(dialog);
    ApplyStoredView(dialog);
    frameDecorations.SetAttached(OptionSet(OPT_TITLEBAR));
    KeepFrameOnScreen();
    ApplyAlwaysOnTop();
    DisableMissingChannels(dialog);
    RestoreCheckStates(dialog);
    CreateReadingTip(dialog);
    ReleaseCycle();
    StartRefreshTimer(dialog);
}

// New sources fill the kernel's slots: a box is enabled when its slot has a
// source, and a box enabled anew takes its check from the settings.
void OnSourcesApplied(HWND dialog) {
    if (chipKind != CHIP_KERNEL) return;
    for (int slot = 0; slot < HISTORY_SLOTS; ++slot) {
        const USHORT id = ControlOfHistorySlot(slot);
        const bool filled = SelectedSlotSource(KERNEL_SLOT_NAMES[slot]) != nullptr;
        const bool was = IsControlEnabled(dialog, id);
        if (filled == was) continue;
        EnableControl(dialog, id, filled ? 1 : 0);
        if (!filled) {
            SetCheck(dialog, id, 0);
            continue;
        }
        for (const CheckedBox& box : settings.checkedBoxes)
            if (box.id == id) SetCheck(dialog, id, box.checked);
    }
}

void OnTimer(USHORT timerId) {
    if (timerId != REFRESH_TIMER_ID) return;
    RequestCycle();
    if (!frameMinimized.load(std::memory_order_relaxed) && OptionSet(OPT_ALWAYS_ON_TOP) && !desktopKeepsOnTop)
        WinSetWindowPos(frameWindow, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
}

void OnSetup(HWND dialog) {
    if (!RunSetupDialog(dialog, settings)) return;
    WinStopTimer(anchorBlock, dialog, REFRESH_TIMER_ID);
    StartRefreshTimer(dialog);
}

// Returns false for commands the dialog's default processing gets.
bool OnCommand(HWND dialog, USHORT command) {
    switch (command) {
    case CMD_SETUP: OnSetup(dialog); return true;
    case CMD_SOURCES: RunSourcesDialog(dialog); return true;
    case CMD_VIEW_ALL: SelectView(dialog, View::ALL); return true;
    case CMD_VIEW_VOLTAGES: SelectView(dialog, View::VOLTAGES); return true;
    case CMD_VIEW_TEMPERATURES: SelectView(dialog, View::TEMPERATURES); return true;
    case CMD_VIEW_FANS: SelectView(dialog, View::FANS); return true;
    case CMD_VIEW_FANS_TEMP: SelectView(dialog, View::FANS_TEMP); return true;
    // Nothing else: the next tick raises the frame.
    case CMD_ALWAYS_ON_TOP:
        ToggleOption(OPT_ALWAYS_ON_TOP);
        ApplyAlwaysOnTop();
        return true;
    case CMD_TITLEBAR: ToggleTitleBar(); return true;
    // The frame shows itself again when it is next activated.
    case CMD_HIDDEN: WinSetWindowPos(frameWindow, HWND_TOP, 0, 0, 0, 0, SWP_HIDE); return true;
    case CMD_ABOUT: WinDlgBox(HWND_DESKTOP, dialog, AboutDlgProc, 0, DLG_ABOUT, nullptr); return true;
    case CMD_EXIT:
        WinDismissDlg(dialog, 0);
        WinSendMsg(frameWindow, WM_CLOSE, 0, 0);
        return true;
    // Enter and Esc do not end the window.
    case DID_OK:
    case DID_CANCEL: return true;
    default: return false;
    }
}

void OnDoubleClick(HWND dialog, MPARAM point) {
    for (USHORT group : {GRP_VOLTAGES, GRP_FANS, GRP_TEMPERATURES}) {
        if (ControlContainsPoint(dialog, group, point)) {
            ToggleGroupView(dialog, group);
            return;
        }
    }
    if (!frameMinimized.load(std::memory_order_relaxed)) ToggleTitleBar();
}

void ShowPopupMenu(HWND dialog, MPARAM point) {
    if (popupMenuWindow != NULLHANDLE) WinDestroyWindow(popupMenuWindow);
    popupMenuWindow = WinLoadMenu(dialog, 0, MENU_POPUP);
    SetMenuItemChecked(popupMenuWindow, CMD_TITLEBAR, OptionSet(OPT_TITLEBAR));
    SetMenuItemChecked(popupMenuWindow, CMD_ALWAYS_ON_TOP, OptionSet(OPT_ALWAYS_ON_TOP));
    // The Views submenu marks the view shown.
    const struct {
        USHORT command;
        View view;
    } views[] = {{CMD_VIEW_ALL, View::ALL},
                 {CMD_VIEW_VOLTAGES, View::VOLTAGES},
                 {CMD_VIEW_TEMPERATURES, View::TEMPERATURES},
                 {CMD_VIEW_FANS, View::FANS},
                 {CMD_VIEW_FANS_TEMP, View::FANS_TEMP}};
    for (const auto& v : views) SetMenuItemChecked(popupMenuWindow, v.command, v.view == ShownView());
    WinPopupMenu(dialog, dialog, popupMenuWindow, SHORT(SHORT1FROMMP(point)), SHORT(SHORT2FROMMP(point)), 0,
                 POPUP_FLAGS);
}

// The Menu key, or Shift+F10, pressed: the keyboard's way to the popup menu.
bool IsMenuKey(MPARAM mp1, MPARAM mp2) {
    const USHORT fs = SHORT1FROMMP(mp1);
    if (!(fs & KC_VIRTUALKEY) || (fs & (KC_KEYUP | KC_CTRL | KC_ALT))) return false;
    const USHORT vk = SHORT2FROMMP(mp2);
    return vk == VK_CONTEXTMENU || (vk == VK_F10 && (fs & KC_SHIFT));
}

// The menu the keyboard asks for opens in the middle of the window.
MPARAM WindowMiddle(HWND dialog) {
    SWP swp;
    WinQueryWindowPos(dialog, &swp);
    return MPFROM2SHORT(USHORT(swp.cx / 2), USHORT(swp.cy / 2));
}

}  // namespace

MRESULT EXPENTRY MainDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: InitDialog(dialog); return FALSE;
    case WM_TIMER: OnTimer(SHORT1FROMMP(mp1)); return 0;
    case WM_COMMAND:
        if (OnCommand(dialog, SHORT1FROMMP(mp1))) return 0;
        break;
    case WM_SYSCOMMAND: WinSendMsg(frameWindow, WM_SYSCOMMAND, mp1, mp2); return 0;
    case WM_BUTTON1DOWN:
        // Dragging anywhere outside the check boxes moves the whole frame.
        WinSendMsg(frameWindow, WM_TRACKFRAME, TF_MOVE, 0);
        return 0;
    case WM_BUTTON1DBLCLK: OnDoubleClick(dialog, mp1); return 0;
    case WM_BUTTON2DOWN:
        if (frameMinimized.load(std::memory_order_relaxed)) break;
        ShowPopupMenu(dialog, mp1);
        return 0;
    case WM_QUERYTIP: return MRFROMLONG(FillReadingTip(ReadingTipWindow(), SHORT1FROMMP(mp1)) ? TRUE : FALSE);
    case WM_SOURCES_APPLIED: OnSourcesApplied(dialog); return 0;
    case WM_CYCLE_FAILED: ReportErrorText(CycleFailureText().c_str()); return 0;
    case WM_CHAR:
        if (!IsMenuKey(mp1, mp2) || frameMinimized.load(std::memory_order_relaxed)) break;
        ShowPopupMenu(dialog, WindowMiddle(dialog));
        return TRUE;
    default: break;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}

HWND LoadMainDialog(HWND frame, HWND client, bool startHidden) {
    frameDecorations.Bind(frame);
    frameWindow = frame;
    initialPlacementFlags = uint16_t(SWP_SIZE | SWP_MOVE | SWP_ACTIVATE | (startHidden ? SWP_HIDE : SWP_SHOW));
    const HWND dialog = WinLoadDlg(client, frame, MainDialogProc, resourceModule, DLG_MAIN, nullptr);
    mainDialogWindow.store(dialog, std::memory_order_relaxed);
    return dialog;
}

void EndMainDialog(HWND dialog) {
    // A disabled box keeps the entry it was given.
    for (CheckedBox& box : settings.checkedBoxes)
        if (IsControlEnabled(dialog, box.id)) box.checked = IsChecked(dialog, box.id) ? 1 : 0;
    // A cycle still running must not find the window any more.
    mainDialogWindow.store(NULLHANDLE, std::memory_order_relaxed);
    WinDestroyWindow(dialog);  // also destroys the popup menu it owns
    popupMenuWindow = NULLHANDLE;
}

void RunMainDialog(HWND frame, HWND client, bool startHidden) {
    const HWND dialog = LoadMainDialog(frame, client, startHidden);
    WinProcessDlg(dialog);
    EndMainDialog(dialog);
}
