// DLG_SETUP: the setup dialog. Only the group boxes and the static text carry
// WS_GROUP among the radio buttons, so they form two groups: the temperature
// unit, and the four slider selections.
#include "resources/dialog_fonts.h"
#include "resources/resources.h"

namespace {

constexpr ULONG OK_STYLE = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT;
constexpr ULONG CANCEL_STYLE = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr ULONG GROUP_STYLE = WS_VISIBLE | WS_GROUP | SS_GROUPBOX;
constexpr ULONG RADIO_STYLE = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// The slider is a tab stop, so the keyboard reaches it (the arrows then move
// it); the original template had none.
constexpr ULONG SLIDER_STYLE = WS_VISIBLE | WS_TABSTOP | SBS_HORZ;
constexpr ULONG SLIDER_TEXT_STYLE = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER | DT_VCENTER;
static_assert(OK_STYLE == 0x80030400);
static_assert(CANCEL_STYLE == 0x80020000);
static_assert(GROUP_STYLE == 0x80010002);
static_assert(RADIO_STYLE == 0x80020004);
static_assert(SLIDER_STYLE == 0x80020000);
static_assert(SLIDER_TEXT_STYLE == 0x80010501);

// The two radio buttons that start checked; the dialog sets the real states
// when it opens.
constexpr BTNCDATA startsChecked = {6, 1, 0};

constexpr DLGTITEM setupItems[] = {
    {WC_BUTTON, OK_STYLE, DID_OK, 35, 7, 38, 12, "OK"},
    {WC_BUTTON, CANCEL_STYLE, DID_CANCEL, 120, 7, 38, 12, "Cancel"},
    {WC_STATIC, GROUP_STYLE, SETUP_UNIT_GROUP, 4, 54, 91, 20, "Temperature"},
    {WC_BUTTON, RADIO_STYLE, SETUP_CELSIUS, 10, 56, 38, 10, "Celsius", warpSans9, &startsChecked},
    {WC_BUTTON, RADIO_STYLE, SETUP_FAHRENHEIT, 52, 56, 42, 10, "Fahrenheit", warpSans9},
    {WC_STATIC, GROUP_STYLE, SETUP_SLIDER_GROUP, 4, 24, 91, 28, "Refresh Interval", warpSans9},
    {WC_SCROLLBAR, SLIDER_STYLE, SETUP_SLIDER, 10, 36, 79, 8, ""},
    {WC_STATIC, SLIDER_TEXT_STYLE, SETUP_SLIDER_TEXT, 12, 28, 74, 8, "seconds", warpSans9},
    {WC_STATIC, GROUP_STYLE, SETUP_SELECT_GROUP, 98, 24, 89, 50, "Slider Select"},
    {WC_BUTTON, RADIO_STYLE, SETUP_SEL_INTERVAL, 102, 56, 68, 10, "Refresh Interval", warpSans9, &startsChecked},
    {WC_BUTTON, RADIO_STYLE, SETUP_SEL_VOLTAGE, 102, 46, 68, 10, "Voltage Limits", warpSans9},
    {WC_BUTTON, RADIO_STYLE, SETUP_SEL_TEMPERATURE, 102, 36, 68, 10, "Temperature Limits", warpSans9},
    {WC_BUTTON, RADIO_STYLE, SETUP_SEL_RPM, 102, 26, 68, 10, "RPM Limits", warpSans9},
};

constexpr ULONG SETUP_FRAME_STYLE = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_NOBYTEALIGN | FS_DLGBORDER;
static_assert(SETUP_FRAME_STYLE == 0x94000090);

}  // namespace

const DLGTEMPLATE setupDialogTemplate = {
    {WC_FRAME, SETUP_FRAME_STYLE, DLG_SETUP, 6, 58, 190, 77, "Setup Dialog", dialogFramePresParams},
    FCF_TITLEBAR | FCF_SYSMENU,
    setupItems,
    0xFFFF,
};
