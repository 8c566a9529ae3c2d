#include "monitor/view_layout.h"

#include <algorithm>

#include "resources/resource_ids.h"
#include "settings/settings.h"

FrameDecorations frameDecorations;
HWND frameWindow = NULLHANDLE;
uint16_t initialPlacementFlags = 0;
SWP InitialDialogPos;

namespace {

SWP PositionOf(HWND window) {
    SWP swp;
    WinQueryWindowPos(window, &swp);
    return swp;
}

struct Extent {
    LONG cx, cy;
};

// The frame's size around a client of cx x cy: what the frame's own edge
// and title bar take now (nothing while the desktop decorates it).
Extent FrameSizeFor(HWND frame, LONG cx, LONG cy) {
    RECTL r{0, 0, cx, cy};
    WinCalcFrameRect(frame, &r, FALSE);
    return {r.xRight - r.xLeft, r.yTop - r.yBottom};
}

// The client's size inside the frame as it is now.
Extent ClientSizeOf(HWND frame) {
    const SWP f = PositionOf(frame);
    RECTL r{0, 0, f.cx, f.cy};
    WinCalcFrameRect(frame, &r, TRUE);
    return {r.xRight - r.xLeft, r.yTop - r.yBottom};
}

// Frame resizes keep the lower-left corner and the place in the z-order.
void ResizeFrameForClient(LONG cx, LONG cy) {
    const Extent s = FrameSizeFor(frameWindow, cx, cy);
    WinSetWindowPos(frameWindow, HWND_TOP, 0, 0, s.cx, s.cy, SWP_SIZE);
}
void MoveDialog(HWND dialog, LONG x, LONG y) { WinSetWindowPos(dialog, HWND_TOP, x, y, 0, 0, SWP_MOVE); }

SWP GroupPosition(HWND dialog, USHORT groupId) { return PositionOf(WinWindowFromID(dialog, groupId)); }

uint16_t GroupViewBit(USHORT groupId) {
    switch (groupId) {
    case GRP_VOLTAGES: return OPT_VIEW_VOLTAGES;
    case GRP_FANS: return OPT_VIEW_FANS;
    case GRP_TEMPERATURES: return OPT_VIEW_TEMPERATURES;
    default: return 0;
    }
}

void SetOptionFlags(uint16_t flags) { WriteSetting(settings.optionFlags, flags); }

}  // namespace

void FrameDecorations::Bind(HWND frameWindowHandle) {
    frame = frameWindowHandle;
    titleBar = WinWindowFromID(frame, FID_TITLEBAR);
    minMax = WinWindowFromID(frame, FID_MINMAX);
    systemMenu = WinWindowFromID(frame, FID_SYSMENU);
}

void FrameDecorations::SetAttached(bool show) {
    if (show == attached || titleBar == NULLHANDLE) return;
    attached = show;
    // The client keeps its size; the frame gains or loses the title bar's
    // row (none while the desktop draws the title bar).
    const Extent client = ClientSizeOf(frame);
    if (show) {
        WinSetParent(titleBar, frame, TRUE);
        WinSetParent(minMax, frame, TRUE);
        WinSetParent(systemMenu, frame, TRUE);
    } else {
        WinSetParent(titleBar, HWND_OBJECT, FALSE);
        WinSetParent(minMax, HWND_OBJECT, FALSE);
        WinSetParent(systemMenu, HWND_OBJECT, FALSE);
    }
    const Extent f = FrameSizeFor(frame, client.cx, client.cy);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, f.cx, f.cy, show ? SWP_SIZE | SWP_SHOW : SWP_SIZE);
}

uint16_t ViewFlagsAfterSelect(uint16_t flags, View view) {
    uint16_t bits = 0;
    switch (view) {
    case View::ALL: bits = 0; break;
    case View::VOLTAGES: bits = OPT_VIEW_VOLTAGES; break;
    case View::FANS: bits = OPT_VIEW_FANS; break;
    case View::TEMPERATURES: bits = OPT_VIEW_TEMPERATURES; break;
    case View::FANS_TEMP: bits = OPT_VIEW_FANS_TEMP; break;
    }
    return uint16_t((flags & ~OPT_VIEW_MASK) | bits);
}

uint16_t ViewFlagsAfterToggle(uint16_t flags, USHORT groupId) {
    return uint16_t((flags ^ GroupViewBit(groupId)) & ~OPT_VIEW_FANS_TEMP);
}

namespace {

// Set by every layout; the user-interface thread's alone.
View shownView = View::ALL;

View ViewOfGroup(USHORT groupId) {
    switch (groupId) {
    case GRP_VOLTAGES: return View::VOLTAGES;
    case GRP_FANS: return View::FANS;
    case GRP_TEMPERATURES: return View::TEMPERATURES;
    }
    return View::ALL;
}

}  // namespace

View ShownView() { return shownView; }

void PlaceFrameInitially(HWND dialog) {
    shownView = View::ALL;
    MoveDialog(dialog, 0, 0);
    InitialDialogPos = PositionOf(dialog);
    // The title bar is still attached here, so its full height counts.
    const Extent f = FrameSizeFor(frameWindow, InitialDialogPos.cx, InitialDialogPos.cy);
    WinSetWindowPos(frameWindow, HWND_TOP, settings.windowX, settings.windowY, f.cx, f.cy, initialPlacementFlags);
    if (initialPlacementFlags & SWP_HIDE) WinSetWindowPos(frameWindow, HWND_TOP, 0, 0, 0, 0, SWP_HIDE);
}

namespace {

// v moved just far enough into [low, high]; to low when the range is empty.
LONG Within(LONG v, LONG low, LONG high) {
    if (v > high) v = high;
    if (v < low) v = low;
    return v;
}

RECTL AreaForFrame(const SWP& f, const RECTL* areas, size_t count) {
    // The area the frame overlaps most; where it overlaps none, the nearest.
    size_t best = 0;
    long long bestOverlap = -1, bestDistance = -1;
    for (size_t i = 0; i < count; ++i) {
        const RECTL& a = areas[i];
        const long long w = std::min<LONG>(a.xRight, f.x + f.cx) - std::max<LONG>(a.xLeft, f.x);
        const long long h = std::min<LONG>(a.yTop, f.y + f.cy) - std::max<LONG>(a.yBottom, f.y);
        const long long overlap = w > 0 && h > 0 ? w * h : 0;
        const long long dx = std::max<long long>({0, a.xLeft - (f.x + f.cx), f.x - a.xRight});
        const long long dy = std::max<long long>({0, a.yBottom - (f.y + f.cy), f.y - a.yTop});
        const long long distance = dx * dx + dy * dy;
        if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = i;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return areas[best];
}

}  // namespace

void KeepFrameOnScreen() {
    SWP f;
    if (!WinQueryWindowPos(frameWindow, &f)) return;
    RECTL areas[16];
    const ULONG n = std::min<ULONG>(WinQueryWorkAreas(HWND_DESKTOP, areas, 16), 16);
    if (n == 0) return;
    const RECTL a = AreaForFrame(f, areas, n);
    const LONG bar = std::min<LONG>(WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR), f.cy);
    // The bar spans the frame's width at its top edge.
    const LONG x = Within(f.x, a.xLeft, a.xRight - f.cx);
    const LONG top = Within(f.y + f.cy, a.yBottom + bar, a.yTop);
    const LONG y = top - f.cy;
    if (x != f.x || y != f.y) WinSetWindowPos(frameWindow, HWND_TOP, x, y, 0, 0, SWP_MOVE);
}

void ApplyViewLayout(HWND dialog, USHORT groupId) {
    // Group boxes keep the frame edge's width as their margin in the client.
    const LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    const uint16_t flags = ReadSetting(settings.optionFlags);
    shownView = (flags & OPT_VIEW_MASK) == 0   ? View::ALL
                : (flags & OPT_VIEW_FANS_TEMP) ? View::FANS_TEMP
                                               : ViewOfGroup(groupId);
    if ((flags & OPT_VIEW_MASK) == 0) {
        MoveDialog(dialog, InitialDialogPos.x, InitialDialogPos.y);
        const SWP d = PositionOf(dialog);
        ResizeFrameForClient(d.cx, d.cy);
    } else if (flags & OPT_VIEW_FANS_TEMP) {
        SWP f = GroupPosition(dialog, GRP_FANS);
        MoveDialog(dialog, bx - f.x, -f.y);
        const SWP v = GroupPosition(dialog, GRP_VOLTAGES);
        f = GroupPosition(dialog, GRP_FANS);
        // The voltages box spans both lower boxes.
        ResizeFrameForClient(2 * bx + v.cx, f.cy);
    } else {
        SWP g = GroupPosition(dialog, groupId);
        // Puts the group box's lower-left corner at (bx, 0) in the client.
        MoveDialog(dialog, bx - g.x, -g.y);
        g = GroupPosition(dialog, groupId);
        ResizeFrameForClient(2 * bx + g.cx, g.cy);
    }
}

void SelectView(HWND dialog, View view) {
    SetOptionFlags(ViewFlagsAfterSelect(ReadSetting(settings.optionFlags), view));
    USHORT group = 0;
    switch (view) {
    case View::VOLTAGES: group = GRP_VOLTAGES; break;
    case View::FANS: group = GRP_FANS; break;
    case View::TEMPERATURES: group = GRP_TEMPERATURES; break;
    case View::ALL:
    case View::FANS_TEMP: group = 0; break;
    }
    ApplyViewLayout(dialog, group);
}

void ToggleGroupView(HWND dialog, USHORT groupId) {
    SetOptionFlags(ViewFlagsAfterToggle(ReadSetting(settings.optionFlags), groupId));
    ApplyViewLayout(dialog, groupId);
}

void ApplyStoredView(HWND dialog) {
    const uint16_t flags = ReadSetting(settings.optionFlags);
    if (flags & OPT_VIEW_VOLTAGES)
        ApplyViewLayout(dialog, GRP_VOLTAGES);
    else if (flags & OPT_VIEW_FANS)
        ApplyViewLayout(dialog, GRP_FANS);
    else if (flags & OPT_VIEW_TEMPERATURES)
        ApplyViewLayout(dialog, GRP_TEMPERATURES);
    else if (flags & OPT_VIEW_FANS_TEMP)
        ApplyViewLayout(dialog, GRP_FANS);  // any group: "Fans & Temp" takes precedence
}
