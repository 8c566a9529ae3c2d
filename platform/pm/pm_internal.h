// What the built-in control classes need from the window system's core
// beyond the public services of pm.h.
//
// Rules for a control's window procedure:
// - It runs on the thread that owns the window. Text (WinQueryWindowText or
//   WindowText) and presentation parameters are read at paint time. A class
//   registered with paramsRepaintOnly lets another thread change them
//   without a message reaching the control (the core stores them and
//   schedules the repaint itself); every other window gets
//   WM_SETWINDOWPARAMS / WM_PRESPARAMCHANGED on its owner thread.
// - WM_PAINT: paint through a PaintScope. The parent's background is already
//   painted underneath, and siblings later in child order are painted over
//   the control afterwards; a control that is transparent (a group box)
//   paints only its own lines and text.
// - Control state lives in a typed record (ControlState), not in window words.
// - Unhandled messages go to WinDefWindowProc, which passes WM_CHAR on to the
//   owner (so a dialog sees Tab, arrows, Enter and Esc).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pm/gfx/canvas.h"
#include "platform/pm/gfx/color.h"
#include "platform/pm/gfx/font.h"
#include "platform/pm/gfx/geometry.h"
#include "platform/pm/pm.h"

namespace pm {

// Registers WC_BUTTON, WC_STATIC, WC_SCROLLBAR, WC_TITLEBAR, WC_MINMAX and
// WC_SYSMENU. Implemented with the controls; WinInitialize calls it once.
void RegisterBuiltinControlClasses();

// WinRegisterClass for a built-in control. paramsRepaintOnly: the procedure
// answers WM_SETWINDOWPARAMS and WM_PRESPARAMCHANGED only by repainting, so
// WinSetWindowText and WinSetPresParam from another thread may store the
// value and schedule one repaint without waking the owner (the refresh cycle
// sets twelve labels and colours that way). A window of the class whose
// procedure was replaced with WinSubclassWindow gets its messages on the
// owner thread like any other.
BOOL RegisterControlClass(PCSZ name, PFNWP proc, ULONG style, ULONG cbWindowData, bool paramsRepaintOnly);

// ---------------------------------------------------------------------------
// Typed per-control state

struct ControlState {
    virtual ~ControlState() = default;

    // The fast path for calls from other threads: a message that only reads or
    // sets the control's own state may be served here, with the window table
    // locked, on the CALLING thread, without waking the owner. Return true when
    // served, with the result in *result and *repaint set when the control
    // must be repainted (the core then schedules one repaint on the owner).
    // Touch only fields that are std::atomic here; call no window function.
    // Returning false (the default) sends the message normally, as does every
    // message to a subclassed control.
    virtual bool ServeFast(ULONG /*msg*/, MPARAM /*mp1*/, MPARAM /*mp2*/, MRESULT* /*result*/, bool* /*repaint*/) {
        return false;
    }
};

// Attaches a state record to the window (usually in WM_CREATE); it is
// destroyed with the window, after WM_DESTROY. Owner thread only: on any
// other thread both fail with PMERR_WRONG_THREAD (GetControlState returns
// null).
void SetControlState(HWND hwnd, std::unique_ptr<ControlState> state);
ControlState* GetControlState(HWND hwnd);
template <class T>
T* GetControlStateAs(HWND hwnd) {
    return dynamic_cast<T*>(GetControlState(hwnd));
}

// ---------------------------------------------------------------------------
// Painting

// Valid inside WM_PAINT sent by the paint walk: the canvas has its origin at
// the window's lower-left corner and is clipped to the window, its parents
// and the part being repainted. Anywhere else Ok() is false and the window is
// invalidated instead, so that it is repainted in z-order on the next read
// of the queue. The walk hands the changed pixels to the display afterwards.
class PaintScope {
public:
    explicit PaintScope(HWND hwnd);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    bool Ok() const { return canvas_ != nullptr; }
    gfx::Canvas& Canvas() { return *canvas_; }
    // The window's own rectangle, (0, 0, cx, cy).
    gfx::Rect Bounds() const { return bounds_; }
    // The part being repainted, in window coordinates.
    gfx::Rect Dirty() const { return dirty_; }

private:
    std::unique_ptr<gfx::Canvas> canvas_;
    gfx::Rect bounds_;
    gfx::Rect dirty_;
};

// Invalidates the whole window (and its children).
void Invalidate(HWND hwnd);

// ---------------------------------------------------------------------------
// Window facts, read under the table lock

std::string WindowText(HWND hwnd);
ULONG WindowStyle(HWND hwnd);
USHORT WindowId(HWND hwnd);
HWND WindowOwner(HWND hwnd);
HWND WindowParent(HWND hwnd);
// The class name the window was created with ("#3" for WC_BUTTON).
std::string WindowClassName(HWND hwnd);
bool HasFocus(HWND hwnd);
// The timers the calling thread has running (what an idle thread wakes for).
size_t RunningTimers();
// The frame window a control belongs to (its parent chain's first WC_FRAME).
HWND FrameOf(HWND hwnd);
// True while the top-level window containing hwnd is the active one.
bool IsActiveTopLevel(HWND hwnd);

// Children in child order (bottom of the z-order first, which is the order
// of a dialog template).
std::vector<HWND> ChildWindows(HWND parent);
// The WS_GROUP group of a dialog item: from the nearest item at or before it
// that has WS_GROUP (or the first child) up to the item before the next one
// with WS_GROUP, in child order.
std::vector<HWND> GroupOf(HWND item);

// ---------------------------------------------------------------------------
// Notifications to the owner

// WM_CONTROL (id | code << 16, mp2 the control) SENT to the owner.
MRESULT NotifyOwner(HWND control, USHORT code, MPARAM mp2 = 0);
// WM_COMMAND (id, CMDSRC_ | pointer << 16) POSTED to the owner.
BOOL CommandToOwner(HWND control, USHORT source, bool byPointer);

// ---------------------------------------------------------------------------
// Presentation parameters and fonts

// The value of id on the window, else (inherit) on its owner chain, else on
// its parent chain. False when none has it.
bool FindPresParam(HWND hwnd, ULONG id, std::string* value, bool inherit = true);
// PP_FOREGROUNDCOLOR / PP_BACKGROUNDCOLOR (three bytes blue, green, red),
// inherited, or the default given.
gfx::Color ForegroundColor(HWND hwnd, gfx::Color fallback = gfx::WINDOW_TEXT);
gfx::Color BackgroundColor(HWND hwnd, gfx::Color fallback = gfx::DIALOG_BACKGROUND);
// A colour parameter the window holds itself (not inherited), or nothing
// when it has none or its value is shorter than three bytes (an empty value
// clears it).
std::optional<gfx::Color> OwnColor(HWND hwnd, ULONG id);
// The window's font: PP_FONTNAMESIZE, inherited, else the default font; at
// the display's scale.
gfx::Font& WindowFont(HWND hwnd);
// The scale factor of pixel sizes (1.0 at 96 dpi).
float DisplayScale();

// The dialog font and the dialog unit derived from it: a quarter of its
// average character width across, an eighth of its character height up.
gfx::Font& DialogFont();
struct DialogUnits {
    int avgCharWidth;  // pixels
    int charHeight;    // pixels
    LONG ToPixelsX(LONG du) const { return (du * avgCharWidth) / 4; }
    LONG ToPixelsY(LONG du) const { return (du * charHeight) / 8; }
};
DialogUnits CurrentDialogUnits();

// ---------------------------------------------------------------------------
// Frame controls

// Styles of WC_MINMAX (FID_MINMAX): which buttons it shows, left to right
// minimise, maximise, hide. Each button sends WM_SYSCOMMAND (SC_MINIMIZE,
// SC_MAXIMIZE, SC_HIDE; SC_RESTORE while the frame is minimised) to FrameOf.
inline constexpr ULONG MMS_MINBUTTON = 0x0001;
inline constexpr ULONG MMS_MAXBUTTON = 0x0002;
inline constexpr ULONG MMS_HIDEBUTTON = 0x0004;
// The frame's icon (FCF_ICON) nearest to size pixels, or nullptr.
std::shared_ptr<const gfx::Bitmap> FrameIcon(HWND frame, int size);
// The frame's icon (FCF_ICON) for the desktop: 16, 32, 48 and 64 pixels
// square, times the program's scale where it is above 1, each made from the
// icon's images by whole steps (gfx::WholeStepIcon); none without an icon.
std::vector<gfx::Bitmap> FrameIconSizes(HWND frame);
// True while the frame is minimised.
bool IsMinimized(HWND frame);

// ---------------------------------------------------------------------------
// Icons

// The icon image nearest in size to `size` pixels of a registered icon
// resource (module 0 is the program file), as ARGB; nullptr when none.
// Also serves the system icons below. The image is the caller's to keep: a
// later registration of the same id does not take it away.
std::shared_ptr<const gfx::Bitmap> IconBitmap(HMODULE hmod, ULONG id, int size);
// Every image of a registered icon resource, as ARGB, shared like
// IconBitmap's; none when it has none.
std::vector<std::shared_ptr<const gfx::Bitmap>> IconImages(HMODULE hmod, ULONG id);
// The window system's own icons (module 0), e.g. SS_ICON text "#61441".
inline constexpr ULONG SYSICON_HAND = 0xF001;  // the error icon of MB_ICONHAND

// Parses an SS_ICON / resource text "#1234"; 0 when it is not one.
ULONG ResourceIdFromText(std::string_view text);

}  // namespace pm
