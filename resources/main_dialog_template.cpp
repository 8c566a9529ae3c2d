// DLG_MAIN: the main sensor window, a bare panel inside the frame's client
// with three group boxes and one check box per channel. The check box texts
// are the channel labels until the first readings replace them.
#include "resources/dialog_fonts.h"
#include "resources/resources.h"

namespace {

constexpr ULONG GROUP_STYLE = WS_VISIBLE | WS_GROUP | SS_GROUPBOX;
constexpr ULONG CHECK_STYLE = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX;
constexpr ULONG CHECK_STYLE_NO_GROUP = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
static_assert(GROUP_STYLE == 0x80010002);
static_assert(CHECK_STYLE == 0x80030002);
static_assert(CHECK_STYLE_NO_GROUP == 0x80020002);

constexpr DLGTITEM mainItems[] = {
    {WC_STATIC, GROUP_STYLE, GRP_VOLTAGES, 2, 34, 111, 26, "Voltages", warpSans9},
    {WC_STATIC, GROUP_STYLE, GRP_FANS, 2, 2, 55, 32, "Fans", warpSans9},
    {WC_STATIC, GROUP_STYLE, GRP_TEMPERATURES, 60, 2, 53, 32, "Temperatures", warpSans9},
    {WC_BUTTON, CHECK_STYLE, CHK_VCORE, 6, 44, 36, 8, "VCore", warpSans9},
    {WC_BUTTON, CHECK_STYLE, CHK_3_3V, 6, 36, 36, 8, "3_3V", warpSans9},
    {WC_BUTTON, CHECK_STYLE, CHK_5V, 40, 44, 34, 8, "5V", warpSans9},
    {WC_BUTTON, CHECK_STYLE_NO_GROUP, CHK_M5V, 40, 36, 32, 8, "M5V", warpSans9},
    {WC_BUTTON, CHECK_STYLE, CHK_12V, 76, 44, 34, 8, "12V", warpSans9},
    {WC_BUTTON, CHECK_STYLE, CHK_M12V, 76, 36, 34, 8, "M12V", warpSans9},
    {WC_BUTTON, CHECK_STYLE, CHK_FAN1, 6, 20, 46, 6, "Fan1", warpSans9},
    {WC_BUTTON, CHECK_STYLE, CHK_FAN2, 6, 12, 46, 6, "Fan2", warpSans9},
    {WC_BUTTON, CHECK_STYLE, CHK_FAN3, 6, 4, 46, 6, "Fan3", warpSans9},
    {WC_BUTTON, CHECK_STYLE, CHK_TEMP1, 64, 20, 44, 6, "Temp1", warpSans9},
    {WC_BUTTON, CHECK_STYLE, CHK_TEMP2, 64, 12, 44, 6, "Temp2", warpSans9},
    {WC_BUTTON, CHECK_STYLE, CHK_TEMP3, 64, 4, 44, 6, "Temp3", warpSans9},
};

constexpr ULONG MAIN_FRAME_STYLE = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_NOBYTEALIGN | FS_SCREENALIGN;
static_assert(MAIN_FRAME_STYLE == 0x94000210);

}  // namespace

// No frame creation flags: no title bar, no system menu, no border.
const DLGTEMPLATE mainDialogTemplate = {
    {WC_FRAME, MAIN_FRAME_STYLE, DLG_MAIN, 92, 106, 116, 60, "Calvane", dialogFramePresParams},
    0,
    mainItems,
    0xFFFF,
};
