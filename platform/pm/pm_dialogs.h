// Dialogs: templates as constant data, result ids, WM_QUERYDLGCODE results,
// loading, the modal loop and the item calls.
#pragma once

#include <span>

#include "platform/pm/pm_presentation.h"
#include "platform/pm/pm_types.h"

// One item of a dialog template. Positions and sizes are in dialog units,
// the position the lower-left corner relative to the dialog (for the frame
// item: relative to the dialog's parent).
struct DLGTITEM {
    PCSZ className = nullptr;  // WC_BUTTON, WC_STATIC, ..., or a registered name
    ULONG style = 0;
    USHORT id = 0;
    SHORT x = 0, y = 0, cx = 0, cy = 0;
    PCSZ text = "";  // SS_ICON: "#<resource id>", e.g. "#1000"
    std::span<const PRESPARAM> presParams = {};
    const void* ctlData = nullptr;  // e.g. a BTNCDATA, or a FRAMECDATA
};

struct DLGTEMPLATE {
    DLGTITEM frame;           // className WC_FRAME
    ULONG flCreateFlags = 0;  // FCF_ flags of the dialog frame
    std::span<const DLGTITEM> children;
    USHORT focusItem = 0xFFFF;  // index of the child that takes the focus; 0xFFFF none
};

// Dialog result and item ids.
inline constexpr USHORT DID_OK = 1;
inline constexpr USHORT DID_CANCEL = 2;
inline constexpr USHORT DID_ERROR = 0xFFFF;

// WM_QUERYDLGCODE results.
inline constexpr ULONG DLGC_ENTRYFIELD = 0x0001;
inline constexpr ULONG DLGC_BUTTON = 0x0002;
inline constexpr ULONG DLGC_RADIOBUTTON = 0x0004;
inline constexpr ULONG DLGC_STATIC = 0x0008;
inline constexpr ULONG DLGC_DEFAULT = 0x0010;  // the default push button
inline constexpr ULONG DLGC_PUSHBUTTON = 0x0020;
inline constexpr ULONG DLGC_CHECKBOX = 0x0040;
inline constexpr ULONG DLGC_SCROLLBAR = 0x0080;
inline constexpr ULONG DLGC_MENU = 0x0100;
inline constexpr ULONG DLGC_TABONCLICK = 0x0200;

// Creates the dialog of a registered template (or of tmpl), sends WM_INITDLG
// before returning, and returns its frame. The dialog's own handle is known
// to the procedure inside WM_INITDLG.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
HWND WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, const DLGTEMPLATE* tmpl, PVOID pCreateParams);
// Runs the modal loop until WinDismissDlg and returns its result (DID_ERROR
// when the dialog is destroyed otherwise). While it runs the owner takes no
// input, unless the dialog lies inside the owner.
ULONG WinProcessDlg(HWND hwndDlg);
// WinLoadDlg, WinProcessDlg and WinDestroyWindow in one.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT EXPENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
