// Tips: a small window that a window owns and shows beside one of its
// controls (a tool) once the pointer has rested on it for the hover time.
// The tip never takes the focus or the pointer, stays on the screen, and goes
// away when the pointer leaves the tool, a key or button is pressed, or a
// menu opens. Nothing runs while no tip is pending: the hover time is one
// timer, started when the pointer enters a tool and stopped when it fires or
// the pointer leaves.
#pragma once

#include <string>
#include <vector>

#include "platform/pm/pm_types.h"

inline constexpr PCSZ WC_TIP = "#13";

// Sent to the tip's owner when the pointer has rested on a tool: mp1 the
// tool's id, mp2 the tool's window. The owner sets the content with
// WinSetTipContent and returns TRUE; FALSE shows no tip.
inline constexpr ULONG WM_QUERYTIP = 0x00A0;

inline constexpr ULONG TIP_HOVER_TIME = 500;  // milliseconds

// What a tip shows: lines of text and, below them, a line graph of values
// (oldest first; a value that is not finite leaves a gap). The graph spans
// graphLow to graphHigh; when they are equal, the range of the values.
struct TIPCONTENT {
    std::string text;  // code page 437, lines separated by '\n'
    std::vector<float> graph;
    float graphLow = 0;
    float graphHigh = 0;
};

// A tip owned by hwndOwner, shown after hoverMs; NULLHANDLE when the owner
// does not exist. The tip is destroyed with its owner.
HWND WinCreateTip(HWND hwndOwner, ULONG hoverMs = TIP_HOVER_TIME);
// Makes hwndTool (and what lies inside it) one of the tip's tools.
BOOL WinAddTipTool(HWND hwndTip, HWND hwndTool);
// Sets what the tip shows; while it is shown it is resized, placed again and
// repainted. Any thread.
BOOL WinSetTipContent(HWND hwndTip, const TIPCONTENT* content);
// Hides the tip (it shows again only after the pointer enters a tool anew).
BOOL WinHideTip(HWND hwndTip);
// The tool whose tip is shown, NULLHANDLE when the tip is hidden. Any thread.
HWND WinQueryTipTool(HWND hwndTip);

namespace pm {

// The graph of values in a box of cx by cy pixels: one run of points per
// stretch of finite values, x spread evenly over the box (the newest at the
// right edge), y from low (0) to high (cy - 1). low == high: the values'
// own range; a flat series lies in the middle.
std::vector<std::vector<POINTL>> TipGraphRuns(const std::vector<float>& values, int cx, int cy, float low, float high);

// Where a tip of cx by cy goes beside a tool at toolRect (screen
// coordinates, lower-left origin, x y cx cy): right of the tool with its top
// at the tool's top, or left of it where the right does not fit, and always
// inside the screen.
POINTL TipPlacement(LONG toolX, LONG toolY, LONG toolCx, LONG toolCy, LONG cx, LONG cy, LONG screenCx, LONG screenCy);

}  // namespace pm
