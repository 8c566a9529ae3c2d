// DLG_ABOUT: the About box, run with the default dialog procedure. Its OK
// button shares the number of CMD_SETUP; the default procedure only ends the
// box with it.
#include "resources/dialog_fonts.h"
#include "resources/resources.h"

namespace {

// The asserts below pin each combined style to its exact bits, so a changed flag constant stops
// the build instead of altering the box.
constexpr ULONG ICON_STYLE = WS_VISIBLE | WS_GROUP | SS_ICON;
constexpr ULONG OK_STYLE = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr ULONG TITLE_STYLE = WS_VISIBLE | WS_GROUP | SS_GROUPBOX;
constexpr ULONG TEXT_STYLE = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER | DT_WORDBREAK;
static_assert(ICON_STYLE == 0x80010003);
static_assert(OK_STYLE == 0x80020000);
static_assert(TITLE_STYLE == 0x80010002);
static_assert(TEXT_STYLE == 0x80014101);

}  // namespace

const char aboutText[] =
    "(C) 2026 The Torvis developers\n"
    "With fontconfig\n"
    " Revision 0.15";

// Only the middle line depends on the argument: "X11" gives "With X11 and fontconfig". The first
// and last lines repeat aboutText word for word, so an edit to either belongs in both places.
std::string AboutText(std::string_view displayLibrary) {
    if (displayLibrary.empty()) return aboutText;
    return std::string("(C) 2026 The Torvis developers\nWith ") + std::string(displayLibrary) +
           " and fontconfig\n Revision 0.15";
}

namespace {

// The icon's text "#1000" names the resource by number, so it has to follow ICON_MAIN. y counts
// upwards from the bottom edge: OK at 2 sits below the group box, which spans 22 to 58.
const DLGTITEM aboutItems[] = {
    {WC_STATIC, ICON_STYLE, ABOUT_ICON, 14, 30, 135, 56, "#1000"},
    {WC_BUTTON, OK_STYLE, ABOUT_OK, 92, 2, 38, 12, "OK"},
    {WC_STATIC, TITLE_STYLE, ABOUT_TITLE, 2, 22, 143, 36, "Calvane", warpSans9},
    {WC_STATIC, TEXT_STYLE, ABOUT_TEXT, 40, 26, 97, 22, aboutText, warpSans9},
};

constexpr ULONG ABOUT_FRAME_STYLE = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_NOBYTEALIGN | FS_DLGBORDER;
static_assert(ABOUT_FRAME_STYLE == 0x94000090);

}  // namespace

const DLGTEMPLATE aboutDialogTemplate = {
    {WC_FRAME, ABOUT_FRAME_STYLE, DLG_ABOUT, 56, 52, 148, 61, "About", dialogFramePresParams},
    FCF_TITLEBAR | FCF_SYSMENU,
    aboutItems,
    0xFFFF,
};
