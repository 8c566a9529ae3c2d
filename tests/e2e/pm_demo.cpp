// A small program on the window system, for whole-program tests and for
// trying the real display by hand: a frame with a red and a black label and a
// check box, a popup menu (right click), a dialog with check boxes, group
// boxes, radio buttons and a scroll bar, and a message box.
//
// It writes one line to stdout for every event a test needs to see (input
// that arrived, commands, control changes, the screen rectangles of its
// controls), flushed at once:
//   rect NAME LEFT TOP WIDTH HEIGHT   (screen pixels, top-left origin)
//   button1down X Y | button1dblclk X Y | button2down X Y   (client coordinates)
//   char VK CHAR | command ID | activate 0/1 | minmax FLAGS | timer
//   control ID STATE | scroll POS | dialog RESULT | msgbox RESULT | exit
//
// Options: --title TEXT, --at X Y (frame position, lower-left origin),
// --raise-every MS (raise the frame to the top on a timer, as "always on top"
// does), --dialog (open the dialog at start).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pm/pm.h"

namespace {

// Runs one frame whose client procedure turns input into log lines and opens the popup menu, the
// dialog and the message box. main registers the templates, creates the window class, frame and
// controls, then dispatches messages until WM_QUIT. A menu choice returns to the client procedure
// as WM_COMMAND, and the option that opens the dialog at start posts the same command, so both
// take one path. The procedures share the global frame handle, which stays null until
// WinCreateStdWindow returns, although the client already receives messages before that.
constexpr ULONG ID_RED_LABEL = 101;
constexpr ULONG ID_BLACK_LABEL = 102;
constexpr ULONG ID_FRAME_CHECK = 103;

constexpr ULONG MENU_DEMO = 500;
// Commands and dialog controls have USHORT ids because messages carry an id in one 16-bit half of
// a parameter.
constexpr USHORT CMD_DIALOG = 501;
constexpr USHORT CMD_MSGBOX = 502;
constexpr USHORT CMD_HIDE = 503;
constexpr USHORT CMD_EXIT = 505;

constexpr ULONG DLG_DEMO = 600;
constexpr USHORT GRP_OPTIONS = 610;
constexpr USHORT CHK_SOUND = 611;
constexpr USHORT CHK_LIGHT = 612;
constexpr USHORT GRP_SPEED = 620;
constexpr USHORT RAD_SLOW = 621;
constexpr USHORT RAD_MEDIUM = 622;
constexpr USHORT RAD_FAST = 623;
constexpr USHORT SCR_LEVEL = 630;
constexpr USHORT TXT_LEVEL = 631;

constexpr ULONG RAISE_TIMER_ID = 1;
// Inclusive, so the scroll bar has eleven positions, 0 to 10.
constexpr SHORT LEVEL_LAST = 10;

constexpr PRESPARAM DIALOG_FONT[] = {{PP_FONTNAMESIZE, "9.WarpSans"}};
// Creation data for the Slow button. The check state of 1 lets the radio group open with one
// choice already made.
constexpr BTNCDATA START_CHECKED{6, 1, 0};

constexpr ULONG CHECK = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX;
constexpr ULONG RADIO_FIRST = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON;
// Has no WS_GROUP, so such a button joins the group opened by RADIO_FIRST. Selecting one clears
// the others in that group only.
constexpr ULONG RADIO = WS_VISIBLE | BS_AUTORADIOBUTTON;
constexpr ULONG GROUP_BOX = WS_VISIBLE | WS_GROUP | SS_GROUPBOX;

// The order matters: a group runs from an item with WS_GROUP up to the next one that has it, so
// Medium and Fast must directly follow Slow. Positions are dialog units from the lower-left
// corner, which puts Sound at y 82 above Light at y 66.
constexpr DLGTITEM DIALOG_ITEMS[] = {
    {WC_STATIC, GROUP_BOX, GRP_OPTIONS, 4, 58, 78, 46, "Options", DIALOG_FONT},
    {WC_BUTTON, CHECK, CHK_SOUND, 10, 82, 66, 10, "~Sound", DIALOG_FONT},
    {WC_BUTTON, CHECK, CHK_LIGHT, 10, 66, 66, 10, "~Light", DIALOG_FONT},
    {WC_STATIC, GROUP_BOX, GRP_SPEED, 86, 48, 80, 56, "Speed", DIALOG_FONT},
    {WC_BUTTON, RADIO_FIRST, RAD_SLOW, 92, 82, 66, 10, "S~low", DIALOG_FONT, &START_CHECKED},
    {WC_BUTTON, RADIO, RAD_MEDIUM, 92, 68, 66, 10, "~Medium", DIALOG_FONT},
    {WC_BUTTON, RADIO, RAD_FAST, 92, 54, 66, 10, "~Fast", DIALOG_FONT},
    {WC_SCROLLBAR, WS_VISIBLE | WS_TABSTOP | WS_GROUP | SBS_HORZ, SCR_LEVEL, 8, 34, 154, 9, ""},
    {WC_STATIC, WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER | DT_VCENTER, TXT_LEVEL, 8, 22, 154, 8, "Level 3",
     DIALOG_FONT},
    {WC_BUTTON, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT, DID_OK, 20, 4, 50, 14, "OK"},
    {WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, DID_CANCEL, 100, 4, 50, 14, "Cancel"},
};

constexpr DLGTEMPLATE DIALOG{
    {WC_FRAME, WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_NOBYTEALIGN | FS_DLGBORDER, DLG_DEMO, 200, 40, 170, 122,
     "Demo Dialog", DIALOG_FONT},
    FCF_TITLEBAR | FCF_SYSMENU,
    DIALOG_ITEMS,
};

// A tilde marks the letter that picks the item from the keyboard. The separator's id matches no
// command below, and it is disabled so it cannot be chosen.
constexpr MTITEM MENU_ITEMS[] = {
    {CMD_DIALOG, MIS_TEXT, 0, "~Dialog..."}, {CMD_MSGBOX, MIS_TEXT, 0, "~Message box..."},
    {CMD_HIDE, MIS_TEXT, 0, "~Hide"},        {0xFFFF, MIS_SEPARATOR, MIA_DISABLED, ""},
    {CMD_EXIT, MIS_TEXT, 0, "E~xit"},
};
constexpr MENUTEMPLATE MENU{MENU_ITEMS};

struct Options {
    // Points at a literal or into argv, both of which last as long as the program, so no copy is
    // needed.
    const char* title = "PM Demo";
    LONG x = 100, y = 300;
    // Milliseconds; zero means that no timer is started.
    ULONG raiseEvery = 0;
    bool dialogAtStart = false;
};

Options options;
HAB hab = NULLHANDLE;
HWND frameWindow = NULLHANDLE;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    // Output to a pipe is held back in a full buffer, so without this a test could wait for a line
    // that was already logged.
    std::fflush(stdout);
}

// Logs a window's rectangle on the screen, top-left origin, so a test can aim.
void LogRect(const char* name, HWND window) {
    SWP swp;
    // A window that cannot be queried produces no line at all, rather than a false rectangle.
    if (!WinQueryWindowPos(window, &swp)) return;
    // Opposite corners in the window's own coordinates. Mapping them works for a control at any
    // depth, while swp.x and swp.y are relative to the parent.
    POINTL corners[2] = {{0, 0}, {swp.cx, swp.cy}};
    WinMapWindowPoints(window, HWND_DESKTOP, corners, 2);
    LONG screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // The window system measures y upwards from the bottom. On a screen 768 high, a window at y
    // 300 with height 160 has its upper edge at 460, so the logged top is 768 - 460 = 308.
    Log("rect %s %d %d %d %d", name, corners[0].x, screenHeight - corners[1].y, swp.cx, swp.cy);
}

// Called once, after the frame has its final place; later moves are not logged. The labels and the
// check box are looked up in the client, since they are its children and not the frame's.
void LogFrameRects() {
    LogRect("frame", frameWindow);
    LogRect("titlebar", WinWindowFromID(frameWindow, FID_TITLEBAR));
    LogRect("minmax", WinWindowFromID(frameWindow, FID_MINMAX));
    LogRect("sysmenu", WinWindowFromID(frameWindow, FID_SYSMENU));
    HWND client = WinWindowFromID(frameWindow, FID_CLIENT);
    LogRect("client", client);
    LogRect("red", WinWindowFromID(client, ID_RED_LABEL));
    LogRect("black", WinWindowFromID(client, ID_BLACK_LABEL));
    LogRect("check", WinWindowFromID(client, ID_FRAME_CHECK));
}

// Expects a level already limited to 0..LEVEL_LAST. The scroll bar only reports requests, so its
// owner has to move the slider as well as change the text.
void ShowLevel(HWND dialog, SHORT level) {
    WinSendDlgItemMsg(dialog, SCR_LEVEL, SBM_SETPOS, MPFROMSHORT(USHORT(level)), 0);
    std::string text = "Level " + std::to_string(level);
    WinSetDlgItemText(dialog, TXT_LEVEL, text.c_str());
    Log("scroll %d", level);
}

MRESULT EXPENTRY DialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        // The starting position 3 must agree with the "Level 3" text in the template. ShowLevel is
        // not used here, so opening the dialog logs no scroll line.
        WinSendDlgItemMsg(dialog, SCR_LEVEL, SBM_SETSCROLLBAR, MPFROMSHORT(3), MPFROM2SHORT(0, LEVEL_LAST));
        // Logged from here because WinDlgBox does not return until the dialog is over, too late
        // for a test to aim at anything.
        LogRect("dialog", dialog);
        static constexpr struct {
            const char* name;
            USHORT id;
        } CONTROLS[] = {{"sound", CHK_SOUND},   {"light", CHK_LIGHT}, {"options", GRP_OPTIONS}, {"slow", RAD_SLOW},
                        {"medium", RAD_MEDIUM}, {"fast", RAD_FAST},   {"speed", GRP_SPEED},     {"scroll", SCR_LEVEL},
                        {"level", TXT_LEVEL},   {"ok", DID_OK},       {"cancel", DID_CANCEL}};
        for (const auto& control : CONTROLS) LogRect(control.name, WinWindowFromID(dialog, control.id));
        LogRect("dialogtitle", WinWindowFromID(dialog, FID_TITLEBAR));
        // FALSE says that the focus was not set here, so the system gives it to a control itself.
        return FALSE;
    }
    case WM_CONTROL: {
        USHORT id = SHORT1FROMMP(mp1);
        USHORT code = SHORT2FROMMP(mp1);
        if (code == BN_CLICKED) {
            // The notification carries only the id and the code, so the check state has to be
            // asked for.
            Log("control %u %lu", id, static_cast<unsigned long>(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, 0, 0)));
        }
        return 0;
    }
    case WM_HSCROLL: {
        SHORT pos = SHORT(WinSendDlgItemMsg(dialog, SCR_LEVEL, SBM_QUERYPOS, 0, 0));
        switch (SHORT2FROMMP(mp2)) {
        case SB_LINELEFT: pos -= 1; break;
        case SB_LINERIGHT: pos += 1; break;
        case SB_PAGELEFT: pos -= 3; break;
        case SB_PAGERIGHT: pos += 3; break;
        case SB_SLIDERTRACK:
        // While the slider is dragged, and when it is let go, the message itself holds the
        // position; the other cases step from the current one.
        case SB_SLIDERPOSITION: pos = SHORT(SHORT1FROMMP(mp2)); break;
        default: return 0;
        }
        // A page step can overshoot: 9 + 3 = 12 becomes 10, and 1 - 3 = -2 becomes 0. The signed
        // type is what makes the second case detectable.
        if (pos < 0) pos = 0;
        if (pos > LEVEL_LAST) pos = LEVEL_LAST;
        ShowLevel(dialog, pos);
        return 0;
    }
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK || SHORT1FROMMP(mp1) == DID_CANCEL) {
            // The id becomes the result of WinDlgBox, which RunDialog then logs.
            WinDismissDlg(dialog, SHORT1FROMMP(mp1));
            return 0;
        }
        break;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}

void RunDialog(HWND owner) {
    // Blocks until DialogProc dismisses the dialog, but messages are still dispatched meanwhile,
    // so the raise timer goes on working.
    ULONG result = WinDlgBox(HWND_DESKTOP, owner, DialogProc, NULLHANDLE, DLG_DEMO, nullptr);
    Log("dialog %lu", static_cast<unsigned long>(result));
}

MRESULT EXPENTRY ClientProc(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_BUTTON1DOWN:
        // The outer cast restores the sign: a coordinate of 0xFFFF is logged as -1, not 65535.
        Log("button1down %d %d", SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
        // Lets the user drag the frame by its client area. The send returns only when the drag
        // ends, so the line above is written first.
        WinSendMsg(frameWindow, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), 0);
        return 0;
    case WM_BUTTON1DBLCLK: Log("button1dblclk %d %d", SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))); return 0;
    case WM_BUTTON2DOWN: {
        Log("button2down %d %d", SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
        HWND menu = WinLoadMenu(client, NULLHANDLE, MENU_DEMO);
        // The choice does not come back from this call; it arrives later as WM_COMMAND. The
        // constrain flags keep the menu on the screen when the click is near an edge.
        WinPopupMenu(client, client, menu, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)), 0,
                     PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD);
        return 0;
    }
    case WM_CHAR:
        // Pressing and releasing a key both send WM_CHAR; releases are accepted but not logged.
        if (!(SHORT1FROMMP(mp1) & KC_KEYUP)) {
            Log("char %u %u", SHORT2FROMMP(mp2), SHORT1FROMMP(mp2) & 0xFF);
        }
        return TRUE;
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == ID_FRAME_CHECK && SHORT2FROMMP(mp1) == BN_CLICKED) {
            Log("control %u %lu", ID_FRAME_CHECK,
                static_cast<unsigned long>(WinSendDlgItemMsg(client, ID_FRAME_CHECK, BM_QUERYCHECK, 0, 0)));
        }
        return 0;
    case WM_COMMAND:
        // Logged before the command runs, so this line comes ahead of any dialog or message box
        // result.
        Log("command %u", SHORT1FROMMP(mp1));
        switch (SHORT1FROMMP(mp1)) {
        case CMD_DIALOG: RunDialog(client); break;
        case CMD_MSGBOX: {
            ULONG result = WinMessageBox(HWND_DESKTOP, client, "Is the demo working?", "Demo Box", 0,
                                         MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
            Log("msgbox %lu", static_cast<unsigned long>(result));
            break;
        }
        // The zeros for position and size are ignored, because neither SWP_MOVE nor SWP_SIZE is
        // given.
        case CMD_HIDE: WinSetWindowPos(frameWindow, HWND_TOP, 0, 0, 0, 0, SWP_HIDE); break;
        case CMD_EXIT: WinPostMsg(client, WM_QUIT, 0, 0); break;
        }
        return 0;
    case WM_ACTIVATE:
        Log("activate %u", SHORT1FROMMP(mp1));
        // A hidden frame chosen from the window list comes back.
        if (SHORT1FROMMP(mp1) == 1 && HWNDFROMMP(mp2) == frameWindow) {
            WinSetWindowPos(frameWindow, HWND_TOP, 0, 0, 0, 0, SWP_SHOW);
        }
        return 0;
    case WM_MINMAXFRAME: {
        const SWP* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
        // A missing structure is logged as flags 0.
        Log("minmax %lu", static_cast<unsigned long>(swp ? swp->fl : 0));
        return 0;
    }
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == RAISE_TIMER_ID) {
            // Changes only the stacking order, without activation, so the keyboard focus stays
            // where it is.
            WinSetWindowPos(frameWindow, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
            Log("timer");
        }
        return 0;
    }
    return WinDefWindowProc(client, msg, mp1, mp2);
}

// An option whose values are missing falls through to the last branch, so "--at 5" is reported as
// unknown. Text that is not a number reads as 0, which for --raise-every means no timer.
bool ParseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--title" && i + 1 < argc) {
            options.title = argv[++i];
        } else if (arg == "--at" && i + 2 < argc) {
            options.x = std::atoi(argv[++i]);
            options.y = std::atoi(argv[++i]);
        } else if (arg == "--raise-every" && i + 1 < argc) {
            options.raiseEvery = static_cast<ULONG>(std::atoi(argv[++i]));
        } else if (arg == "--dialog") {
            options.dialogAtStart = true;
        } else {
            std::fprintf(stderr, "pm_demo: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// The client is both parent and owner of these controls, so the check box reports its clicks to
// ClientProc.
void CreateChildren(HWND client) {
    static const BYTE RED[3] = {0x00, 0x00, 0xFF};  // blue, green, red
    static const BYTE BLACK[3] = {0x00, 0x00, 0x00};
    const PRESPARAMS font{DIALOG_FONT};
    HWND red = WinCreateWindow(client, WC_STATIC, "ALARM ALARM", WS_VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER, 10, 70,
                               120, 24, client, HWND_TOP, ID_RED_LABEL, nullptr, &font);
    WinSetPresParam(red, PP_FOREGROUNDCOLOR, sizeof RED, RED);
    HWND black = WinCreateWindow(client, WC_STATIC, "NORMAL NORMAL", WS_VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER, 10,
                                 40, 120, 24, client, HWND_TOP, ID_BLACK_LABEL, nullptr, &font);
    WinSetPresParam(black, PP_FOREGROUNDCOLOR, sizeof BLACK, BLACK);
    WinCreateWindow(client, WC_BUTTON, "~Armed", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 150, 70, 100, 20, client,
                    HWND_TOP, ID_FRAME_CHECK, nullptr, &font);
}

}  // namespace

int main(int argc, char** argv) {
    if (!ParseOptions(argc, argv)) return 2;
    hab = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    if (queue == NULLHANDLE) {
        std::fprintf(stderr, "pm_demo: no message queue (is there a display?)\n");
        return 254;
    }
    // The null module and the id form the key here, and RunDialog and the right-click handler must
    // ask with the same pair.
    WinRegisterDialogResource(NULLHANDLE, DLG_DEMO, &DIALOG);
    WinRegisterMenuResource(NULLHANDLE, MENU_DEMO, &MENU);
    WinRegisterClass(hab, "PMDEMO", ClientProc, 0, 0);

    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_HIDEBUTTON | FCF_DLGBORDER | FCF_TASKLIST;
    HWND client = NULLHANDLE;
    // The frame style is 0, so the frame stays hidden while its controls are made and shows only
    // with SWP_SHOW below. WS_VISIBLE applies to the client.
    frameWindow =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "PMDEMO", options.title, WS_VISIBLE, NULLHANDLE, 0, &client);
    CreateChildren(client);
    WinSetWindowPos(frameWindow, HWND_TOP, options.x, options.y, 300, 160,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    WinSetFocus(HWND_DESKTOP, client);
    LogFrameRects();
    if (options.raiseEvery > 0) WinStartTimer(hab, client, RAISE_TIMER_ID, options.raiseEvery);
    // Posted rather than sent, so the dialog opens from the message loop, after startup is
    // complete.
    if (options.dialogAtStart) WinPostMsg(client, WM_COMMAND, MPFROMSHORT(CMD_DIALOG), 0);

    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    Log("exit");
    // Torn down in reverse order of creation: the window needs the queue, and the queue needs the
    // anchor block.
    WinDestroyWindow(frameWindow);
    WinDestroyMsgQueue(queue);
    WinTerminate(hab);
    return 0;
}
