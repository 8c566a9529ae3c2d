// The look of every built-in control, in one place: bevels, check boxes,
// radio buttons, group boxes, texts, scroll bars, frames and their controls,
// and menus.
// The controls decide what to show; these functions only draw it, so that a
// change of look touches this file alone.
#pragma once

#include <optional>
#include <string_view>

#include "platform/os/os_types.h"
#include "platform/pm/gfx/bitmap.h"
#include "platform/pm/gfx/canvas.h"
#include "platform/pm/gfx/color.h"
#include "platform/pm/gfx/font.h"
#include "platform/pm/gfx/geometry.h"

namespace controls {

// How a control's text is drawn: its font, its colour (the foreground
// presentation parameter), the background it lies on, and whether the
// control is enabled. A disabled control keeps the hue of its colour but
// greys it towards the background, so a red label stays recognisably red.
struct TextStyle {
    gfx::Font* font = nullptr;
    gfx::Color color = gfx::WINDOW_TEXT;
    gfx::Color background = gfx::DIALOG_BACKGROUND;
    bool enabled = true;
    // A face of the control's own behind a check box's or radio button's
    // label (its PP_HILITEBACKGROUNDCOLOR): the label is drawn inverse, on a
    // block of that colour, which marks it without relying on hue.
    std::optional<gfx::Color> labelFace;

    gfx::Color Ink() const;
};

// Where the parts of a check box or radio button lie inside its rectangle:
// the square box at the left, vertically centred, and the label after it,
// drawn top-aligned in its rectangle. The label's letters (capitals to
// descenders, as rendered) are centred; in a control lower than the font's
// line only the empty leading above them is cut, and in one lower than the
// letters themselves they rest on the bottom edge.
struct CheckLayout {
    gfx::Rect box;
    gfx::Rect label;
};
CheckLayout LayoutCheck(const gfx::Rect& bounds, gfx::Font& font);

void PaintPushButton(gfx::Canvas& canvas, const gfx::Rect& bounds, std::string_view text, const TextStyle& style,
                     bool pressed, bool isDefault, bool focused);
// state: 0 unchecked, 1 checked, 2 indeterminate.
void PaintCheckBox(gfx::Canvas& canvas, const gfx::Rect& bounds, std::string_view text, const TextStyle& style,
                   int state, bool pressed, bool focused);
void PaintRadioButton(gfx::Canvas& canvas, const gfx::Rect& bounds, std::string_view text, const TextStyle& style,
                      bool checked, bool pressed, bool focused);

// A group box is transparent: an etched frame whose top line runs through
// the middle of the title, which sits at the upper left on the background.
void PaintGroupBox(gfx::Canvas& canvas, const gfx::Rect& bounds, std::string_view text, const TextStyle& style);
// Static text laid out by the DT_ flags of its style.
void PaintStaticText(gfx::Canvas& canvas, const gfx::Rect& bounds, std::string_view text, const TextStyle& style,
                     ULONG dtFlags);
// The gfx text flags for DT_ alignment, word break and mnemonic flags.
uint32_t TextFlagsFromDt(ULONG dtFlags);
// An icon at the lower-left corner of bounds, each of its pixels a step x
// step block.
void PaintIcon(gfx::Canvas& canvas, const gfx::Rect& bounds, const gfx::Bitmap& icon, int step = 1);

// A horizontal scroll bar: two arrow buttons, the trough and the thumb.
struct ScrollBarParts {
    gfx::Rect leftArrow;
    gfx::Rect rightArrow;
    gfx::Rect trough;  // between the arrows
    gfx::Rect thumb;   // inside the trough
};
enum class ScrollPart { NONE, LEFT_ARROW, RIGHT_ARROW, PAGE_LEFT, PAGE_RIGHT, THUMB };
void PaintScrollBar(gfx::Canvas& canvas, const ScrollBarParts& parts, ScrollPart pressed, bool enabled, bool focused);

void PaintTitleBar(gfx::Canvas& canvas, const gfx::Rect& bounds, std::string_view text, gfx::Font& font, bool active);

// The small square buttons of a frame: minimise, maximise, restore, hide,
// and the system-menu button (which shows the frame's icon, shrunk to fit,
// when it has one).
enum class FrameGlyph { MINIMIZE, MAXIMIZE, RESTORE, HIDE, SYSTEM_MENU };
void PaintFrameButton(gfx::Canvas& canvas, const gfx::Rect& bounds, FrameGlyph glyph, bool pressed);
void PaintSystemMenuButton(gfx::Canvas& canvas, const gfx::Rect& bounds, const gfx::Bitmap* icon);

// A window's background: what a window without a look of its own shows, and
// what a dialog shows between its controls.
void PaintWindowBackground(gfx::Canvas& canvas, const gfx::Rect& bounds, gfx::Color background);
// A frame (a dialog's too): its background and, when border is above 0, a
// raised bevel of that many pixels around its edge.
void PaintFrame(gfx::Canvas& canvas, const gfx::Rect& bounds, gfx::Color background, int border);

// A popup menu's body: the background with a raised bevel of border pixels.
void PaintMenuBackground(gfx::Canvas& canvas, const gfx::Rect& bounds, int border);
// A separator between menu items: an etched line, its dark row at the top of
// line and its light row below it.
void PaintMenuSeparator(gfx::Canvas& canvas, const gfx::Rect& line);
// How a menu item shows: highlighted (under the pointer or the keyboard),
// disabled, checked, and whether it opens a submenu.
struct MenuItemLook {
    bool highlighted = false;
    bool disabled = false;
    bool checked = false;
    bool submenu = false;
};
// Where the parts of a menu item lie: the check mark centred in the left
// margin (checkInset pixels smaller than the margin or the item's height,
// whichever is less), the text between the margins, the submenu arrow in
// the right margin.
struct MenuItemMargins {
    int left = 0;
    int right = 0;
    int checkInset = 0;
};
void PaintMenuItem(gfx::Canvas& canvas, const gfx::Rect& r, std::string_view text, gfx::Font& font,
                   const MenuItemLook& look, const MenuItemMargins& margins);

}  // namespace controls
