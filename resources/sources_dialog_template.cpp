// DLG_SOURCES: the Sources dialog. The two group boxes carry WS_GROUP, so the
// slot buttons and the choice buttons form two radio groups that the arrow
// keys move through; the scroll bar pages the choice column.
#include "resources/dialog_fonts.h"
#include "resources/resources.h"

namespace {

constexpr ULONG OK_STYLE = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT;
constexpr ULONG CANCEL_STYLE = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr ULONG GROUP_STYLE = WS_VISIBLE | WS_GROUP | SS_GROUPBOX;
constexpr ULONG RADIO_STYLE = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// Without WS_TABSTOP, the Tab key passes the scroll bar by.
constexpr ULONG SCROLL_STYLE = WS_VISIBLE | SBS_VERT;
constexpr ULONG NOTE_STYLE = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT | DT_VCENTER;

// Buttons are 10 units high, so this pitch leaves one unit between rows.
constexpr SHORT ROW = 11;
// y grows upwards, so this is the highest row and later rows subtract from it.
constexpr SHORT TOP_ROW = 142;

// Slot 11 gets id 6021 and y = 142 - 121 = 21, just inside the group box, whose bottom is at 20;
// one more row would fall outside.
constexpr DLGTITEM Slot(int i) {
    return {WC_BUTTON, RADIO_STYLE, USHORT(SOURCES_FIRST_SLOT + i), 8, SHORT(TOP_ROW - ROW * i), 150, 10,
            "",        warpSans9};
}
// Choice 9 gets id 6039 and y = 43. The buttons end at 168 + 190 = 358, which leaves 4 units
// before the scroll bar at 362.
constexpr DLGTITEM Choice(int i) {
    return {WC_BUTTON, RADIO_STYLE, USHORT(SOURCES_FIRST_CHOICE + i), 168, SHORT(TOP_ROW - ROW * i), 190, 10,
            "",        warpSans9};
}

// Item order decides the radio groups: a button placed after the second group box joins the
// choices.
constexpr DLGTITEM sourcesItems[] = {
    {WC_BUTTON, OK_STYLE, DID_OK, 8, 5, 40, 12, "OK"},
    {WC_BUTTON, CANCEL_STYLE, DID_CANCEL, 54, 5, 40, 12, "Cancel"},
    {WC_STATIC, NOTE_STYLE, SOURCES_NOTE, 100, 5, 270, 12, "", warpSans9},
    {WC_STATIC, GROUP_STYLE, SOURCES_SLOT_GROUP, 4, 20, 158, 136, "Slots", warpSans9},
    Slot(0),
    Slot(1),
    Slot(2),
    Slot(3),
    Slot(4),
    Slot(5),
    Slot(6),
    Slot(7),
    Slot(8),
    Slot(9),
    Slot(10),
    Slot(11),
    {WC_STATIC, GROUP_STYLE, SOURCES_CHOICE_GROUP, 164, 20, 212, 136, "Source", warpSans9},
    Choice(0),
    Choice(1),
    Choice(2),
    Choice(3),
    Choice(4),
    Choice(5),
    Choice(6),
    Choice(7),
    Choice(8),
    Choice(9),
    {WC_SCROLLBAR, SCROLL_STYLE, SOURCES_SCROLL, 362, 32, 8, 120, ""},
};
// The Choice rows are written out by hand, so a changed row count stops the build here.
static_assert(SOURCES_CHOICE_ROWS == 10);

constexpr ULONG SOURCES_FRAME_STYLE = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_NOBYTEALIGN | FS_DLGBORDER;

}  // namespace

const DLGTEMPLATE sourcesDialogTemplate = {
    {WC_FRAME, SOURCES_FRAME_STYLE, DLG_SOURCES, 6, 20, 380, 160, "Sources", dialogFramePresParams},
    FCF_TITLEBAR | FCF_SYSMENU,
    sourcesItems,
    0xFFFF,
};
