// Identifiers of the program's resources and of the items inside them.
// The numbers are binding: the profile stores the check box identifiers and
// the command identifiers arrive in WM_COMMAND. DID_OK and DID_CANCEL, used by
// the setup dialog, are the window system's own (platform/pm/pm.h).
#pragma once

#include "platform/os/os_types.h"

// Resources.
inline constexpr USHORT ICON_MAIN = 1000;  // frame icon, also the About box icon
inline constexpr USHORT MENU_POPUP = 3000;
inline constexpr USHORT DLG_MAIN = 2000;
inline constexpr USHORT DLG_ABOUT = 4000;
inline constexpr USHORT DLG_SETUP = 5000;
inline constexpr USHORT DLG_SOURCES = 6000;

// Popup menu items.
inline constexpr USHORT CMD_SETUP = 3015;
inline constexpr USHORT CMD_SOURCES = 3016;
inline constexpr USHORT CMD_VIEWS = 3200;
inline constexpr USHORT CMD_ALWAYS_ON_TOP = 3080;
inline constexpr USHORT CMD_TITLEBAR = 3020;
inline constexpr USHORT CMD_HIDDEN = 3100;
inline constexpr USHORT CMD_ABOUT = 3060;
inline constexpr USHORT CMD_EXIT = 3050;
// The "Views" submenu.
inline constexpr USHORT CMD_VIEW_ALL = 3210;
inline constexpr USHORT CMD_VIEW_VOLTAGES = 3220;
inline constexpr USHORT CMD_VIEW_TEMPERATURES = 3230;
inline constexpr USHORT CMD_VIEW_FANS = 3240;
inline constexpr USHORT CMD_VIEW_FANS_TEMP = 3270;

// Main sensor window: group boxes.
inline constexpr USHORT GRP_VOLTAGES = 4006;
inline constexpr USHORT GRP_FANS = 4008;
inline constexpr USHORT GRP_TEMPERATURES = 4009;
// Main sensor window: one check box per channel.
inline constexpr USHORT CHK_FAN1 = 3001;
inline constexpr USHORT CHK_FAN2 = 3002;
inline constexpr USHORT CHK_FAN3 = 3003;
inline constexpr USHORT CHK_VCORE = 3004;
inline constexpr USHORT CHK_3_3V = 3005;
inline constexpr USHORT CHK_5V = 3006;
inline constexpr USHORT CHK_M5V = 3007;
inline constexpr USHORT CHK_12V = 3008;
inline constexpr USHORT CHK_M12V = 3009;
inline constexpr USHORT CHK_TEMP1 = 3010;
inline constexpr USHORT CHK_TEMP2 = 3011;
inline constexpr USHORT CHK_TEMP3 = 3012;
// Channel i (counted from 1) of each kind, in the numbering of the boxes.
inline constexpr USHORT FanControl(int i) { return USHORT(CHK_FAN1 + i - 1); }
inline constexpr USHORT VoltageControl(int i) { return USHORT(CHK_VCORE + i - 1); }
inline constexpr USHORT TemperatureControl(int i) { return USHORT(CHK_TEMP1 + i - 1); }
static_assert(FanControl(3) == CHK_FAN3 && VoltageControl(6) == CHK_M12V && TemperatureControl(3) == CHK_TEMP3);

// About box.
inline constexpr USHORT ABOUT_ICON = 1000;
inline constexpr USHORT ABOUT_OK = 3015;  // same number as CMD_SETUP; only ends the box
inline constexpr USHORT ABOUT_TITLE = 4003;
inline constexpr USHORT ABOUT_TEXT = 4004;

// Setup dialog.
inline constexpr USHORT SETUP_UNIT_GROUP = 5006;
inline constexpr USHORT SETUP_CELSIUS = 5007;
inline constexpr USHORT SETUP_FAHRENHEIT = 5008;
inline constexpr USHORT SETUP_SLIDER_GROUP = 5009;
inline constexpr USHORT SETUP_SLIDER = 5010;
inline constexpr USHORT SETUP_SLIDER_TEXT = 5011;
inline constexpr USHORT SETUP_SELECT_GROUP = 5015;
inline constexpr USHORT SETUP_SEL_INTERVAL = 5016;
inline constexpr USHORT SETUP_SEL_VOLTAGE = 5017;
inline constexpr USHORT SETUP_SEL_TEMPERATURE = 5018;
inline constexpr USHORT SETUP_SEL_RPM = 5019;

// Sources dialog: one radio button per slot, a scrolled column of the
// choices for the slot selected, and the group boxes around both.
inline constexpr USHORT SOURCES_SLOT_GROUP = 6001;
inline constexpr USHORT SOURCES_CHOICE_GROUP = 6002;
inline constexpr USHORT SOURCES_SCROLL = 6003;
inline constexpr USHORT SOURCES_FIRST_SLOT = 6010;  // 6010 ... 6021, slots in the kernel's order
inline constexpr USHORT SOURCES_FIRST_CHOICE = 6030;
inline constexpr int SOURCES_CHOICE_ROWS = 10;  // 6030 ... 6039
inline constexpr USHORT SOURCES_NOTE = 6040;
