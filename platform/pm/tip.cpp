// Tips: the registry of tips and their tools (under the table lock, since
// pointer input is routed under it), the hover timer, and the tip window
// that measures, places and paints its content.
//
// A hidden tip sits under HWND_OBJECT, so it holds no surface; it moves to the
// desktop as a TIP surface when shown.

#include <algorithm>
#include <cmath>

#include "platform/pm/core.h"
#include "platform/pm/gfx/canvas.h"

namespace pm::core {
namespace {

// Shows a tip once the pointer has rested on one of its tools. Pointer routing records the tool
// and starts a timer on the tip's thread; when it fires, the tip asks its owner, which may fill in
// the content, and is then placed and painted. When the pointer leaves, the timer is stopped or a
// hide message is posted. Records and hover state are shared under the table lock, while content
// belongs to the tip's thread. The lock is let go before messages are sent or windows moved, so
// the state is checked again afterwards.
constexpr ULONG TIP_TIMER_ID = 1;
// Private to the tip window: hide it now (posted from input routing).
constexpr ULONG TM_HIDE = 0x00A1;

constexpr gfx::Color TIP_BACKGROUND = gfx::Rgb(0xFF, 0xFF, 0xE1);
constexpr gfx::Color TIP_BORDER = gfx::BLACK;
constexpr gfx::Color GRAPH_BACKGROUND = gfx::WHITE;
constexpr gfx::Color GRAPH_FRAME = gfx::BEVEL_DARK;
constexpr gfx::Color GRAPH_LINE = gfx::Rgb(0x00, 0x00, 0xA0);

struct TipRecord {
    HWND tip GUARDED_BY(Lock()) = 0;
    HWND owner GUARDED_BY(Lock()) = 0;
    ULONG hoverMs GUARDED_BY(Lock()) = TIP_HOVER_TIME;
    std::vector<HWND> tools GUARDED_BY(Lock());
    // 0 while the tip is hidden. It is set before the window is shown and cleared before it is
    // hidden, and Hide relies on it to know whether there is anything to do.
    HWND shownTool GUARDED_BY(Lock()) = 0;
};

// Adding or erasing a record can move the others, so a pointer from RecordOf holds only until the
// lock is released and must be fetched again after that.
std::vector<TipRecord> tips GUARDED_BY(Lock());
HWND hoverTool GUARDED_BY(Lock()) = 0;  // the tool under the pointer, 0 for none
HWND hoverTip GUARDED_BY(Lock()) = 0;   // its tip

TipRecord* RecordOf(HWND tip) REQUIRES(Lock()) {
    for (TipRecord& r : tips)
        if (r.tip == tip) return &r;
    return nullptr;
}

bool Within(Window* w, HWND ancestor) REQUIRES(Lock()) {
    // Climbs from the window itself to its top-level window, so a tool also covers its children.
    // The depth limit ends the walk even if the parent links formed a ring.
    for (int depth = 0; w && depth < 64; ++depth) {
        if (w->hwnd == ancestor) return true;
        if (w->parent <= HWND_OBJECT) break;
        w = Find(w->parent);
    }
    return false;
}

void StartTimerLocked(HWND hwnd, ULONG ms) REQUIRES(Lock()) {
    Window* w = Find(hwnd);
    if (!w || !w->thread) return;
    auto& timers = w->thread->timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) REQUIRES(Lock()) { return t.hwnd == hwnd && t.id == TIP_TIMER_ID; });
    // A tip has at most one hover timer: starting it again reuses the entry and counts from now.
    // The thread is woken so that it takes the new due time into account.
    if (it == timers.end()) it = timers.insert(timers.end(), Timer{hwnd, TIP_TIMER_ID, {}, {}});
    it->period = std::chrono::milliseconds(std::max<ULONG>(ms, 1));
    it->due = TimerNow() + it->period;
    WakeLocked(*w->thread);
}

void StopTimerLocked(HWND hwnd) REQUIRES(Lock()) {
    Window* w = Find(hwnd);
    if (!w || !w->thread) return;
    auto& timers = w->thread->timers;
    timers.erase(
        std::remove_if(timers.begin(), timers.end(),
                       [&](const Timer& t) REQUIRES(Lock()) { return t.hwnd == hwnd && t.id == TIP_TIMER_ID; }),
        timers.end());
}

// Ends what the hovered tip does: the pending timer, or the tip shown.
void QuietHoverLocked() REQUIRES(Lock()) {
    if (!hoverTip) return;
    StopTimerLocked(hoverTip);
    // Posted rather than done here, because hiding belongs on the tip's own thread and the caller
    // holds the table lock.
    if (TipRecord* r = RecordOf(hoverTip); r && r->shownTool) PostLocked(hoverTip, TM_HIDE, 0, 0);
}

// Owner thread: set and painted on the tip's own thread.
struct TipState : ControlState {
    TIPCONTENT content;
};

TipState* StateOf(HWND h) { return pm::GetControlStateAs<TipState>(h); }

int Scaled(int v) { return std::max(1, int(v * pm::DisplayScale() + 0.5f)); }
int Padding() { return Scaled(4); }
int GraphWidth() { return Scaled(160); }
int GraphHeight() { return Scaled(40); }

// Splits at each line feed and keeps empty lines: "a\n" gives "a" and "". Empty text would give
// one empty line, which is why callers test for it first.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Must add up the same parts as Paint lays out. At scale 1, two lines of 15 pixels, the wider one
// 100, above a graph give a width of 160 + 8 = 168 and a height of 30 + 4 + 40 + 8 = 82.
void Measure(HWND tip, const TIPCONTENT& c, LONG* cx, LONG* cy) {
    gfx::Font& f = pm::WindowFont(tip);
    int width = 0, height = 0;
    if (!c.text.empty()) {
        for (const std::string& line : Lines(c.text)) width = std::max(width, f.TextWidth(line));
        height = int(Lines(c.text).size()) * f.LineSkip();
    }
    if (!c.graph.empty()) {
        width = std::max(width, GraphWidth());
        height += (height ? Padding() : 0) + GraphHeight();
    }
    *cx = width + 2 * Padding();
    *cy = height + 2 * Padding();
}

// Sizes and places the tip beside its tool; false when the tool is gone.
bool Place(HWND tip, HWND tool, bool show) {
    TipState* st = StateOf(tip);
    if (!st) return false;
    LONG tx = 0, ty = 0, tcx = 0, tcy = 0;
    {
        Guard lk(Lock());
        Window* t = Find(tool);
        // A tool that was destroyed or is no longer on screen gives false; hiding the tip is then
        // left to the caller.
        if (!t || !IsOnScreen(t) || !ScreenOrigin(t, &tx, &ty)) return false;
        tcx = t->cx;
        tcy = t->cy;
    }
    LONG cx, cy;
    Measure(tip, st->content, &cx, &cy);
    POINTL at = pm::TipPlacement(tx, ty, tcx, tcy, cx, cy, SysValue(SV_CXSCREEN), SysValue(SV_CYSCREEN));
    // Moving to the desktop comes first, since that is what gives the tip a surface to show. A tip
    // already on the desktop is only resized and moved.
    if (show) WinSetParent(tip, HWND_DESKTOP, FALSE);
    SetWindowPosNow(tip, HWND_TOP, at.x, at.y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER | (show ? SWP_SHOW : 0));
    // New content may need the same size and place as the old, so the repaint is asked for in any
    // case.
    pm::Invalidate(tip);
    return true;
}

void Hide(HWND tip) {
    {
        Guard lk(Lock());
        TipRecord* r = RecordOf(tip);
        if (!r || !r->shownTool) return;
        r->shownTool = 0;
    }
    // The reverse of showing: first out of sight, then back under HWND_OBJECT, where it holds no
    // surface.
    SetWindowPosNow(tip, 0, 0, 0, 0, 0, SWP_HIDE);
    WinSetParent(tip, HWND_OBJECT, FALSE);
}

// The hover time has passed: asks the owner and shows the tip.
void HoverDue(HWND tip) {
    HWND owner = 0, tool = 0;
    USHORT id = 0;
    {
        Guard lk(Lock());
        // The timer has a period and would fire again; stopping it here makes it a single shot.
        StopTimerLocked(tip);
        TipRecord* r = RecordOf(tip);
        Window* t = Find(hoverTool);
        // The pointer may have left, or the tool been hidden or barred from input, between the
        // timer falling due and this message.
        if (!r || hoverTip != tip || !t || !IsOnScreen(t) || !InputAllowedLocked(t)) return;
        owner = r->owner;
        tool = hoverTool;
        id = t->id;
    }
    // Sent without the lock, since the owner's procedure may call the tip functions, for instance
    // to set the content. After a refusal the timer is not started again until the pointer has
    // left the tool and come back.
    if (!LONGFROMMR(WinSendMsg(owner, WM_QUERYTIP, MPFROMSHORT(id), MPFROMHWND(tool)))) return;
    {
        Guard lk(Lock());
        TipRecord* r = RecordOf(tip);
        // The pointer may have moved on while the owner answered.
        if (!r || hoverTool != tool) return;
        r->shownTool = tool;
    }
    // shownTool is already set at this point, so Hide can undo a showing that failed.
    if (!Place(tip, tool, true)) Hide(tip);
}

void Paint(HWND tip) {
    pm::PaintScope p(tip);
    TipState* st = StateOf(tip);
    if (!p.Ok() || !st) return;
    gfx::Canvas& c = p.Canvas();
    const gfx::Rect b = p.Bounds();
    c.FillRect(b, TIP_BACKGROUND);
    c.FrameRect(b, TIP_BORDER);
    gfx::Font& f = pm::WindowFont(tip);
    // y grows upwards, so the layout starts at the upper edge and subtracts. With a height of 82,
    // padding 4 and lines of 15, top is 78 and the first line's box starts at y 63.
    int top = b.cy - Padding();
    if (!st->content.text.empty()) {
        for (const std::string& line : Lines(st->content.text)) {
            c.Text({Padding(), top - f.LineSkip(), b.cx - 2 * Padding(), f.LineSkip()}, line, f, gfx::WINDOW_TEXT,
                   gfx::TEXT_LEFT | gfx::TEXT_V_CENTER);
            top -= f.LineSkip();
        }
        top -= Padding();
    }
    if (st->content.graph.empty()) return;
    const gfx::Rect g{Padding(), top - GraphHeight(), b.cx - 2 * Padding(), GraphHeight()};
    c.FillRect(g, GRAPH_BACKGROUND);
    c.FrameRect(g, GRAPH_FRAME);
    // One pixel smaller on each side, so the curve does not cover the frame; the runs below are
    // computed for this same inner size.
    gfx::Canvas inner = c.Sub({g.x + 1, g.y + 1, g.cx - 2, g.cy - 2});
    for (const auto& run :
         pm::TipGraphRuns(st->content.graph, g.cx - 2, g.cy - 2, st->content.graphLow, st->content.graphHigh)) {
        // A run of one value has no line to draw and would otherwise be invisible.
        if (run.size() == 1) inner.SetPixel(int(run[0].x), int(run[0].y), GRAPH_LINE);
        for (size_t i = 1; i < run.size(); ++i)
            inner.Line(int(run[i - 1].x), int(run[i - 1].y), int(run[i].x), int(run[i].y), GRAPH_LINE);
    }
}

MRESULT EXPENTRY TipWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE: pm::SetControlState(hwnd, std::make_unique<TipState>()); return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == TIP_TIMER_ID) HoverDue(hwnd);
        return 0;
    case TM_HIDE: Hide(hwnd); return 0;
    case WM_DESTROY: {
        Guard lk(Lock());
        tips.erase(std::remove_if(tips.begin(), tips.end(),
                                  [&](const TipRecord& r) REQUIRES(Lock()) { return r.tip == hwnd; }),
                   tips.end());
        // Both are cleared together, so the next pointer move counts as entering a tool afresh.
        if (hoverTip == hwnd) hoverTip = hoverTool = 0;
        return 0;
    }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void RegisterTipClass() { WinRegisterClass(0, WC_TIP, TipWndProc, CS_SAVEBITS, 0); }

void TipPointerLocked(HWND target) REQUIRES(Lock()) {
    HWND tool = 0, tip = 0;
    if (Window* t = Find(target)) {
        // The loops do not stop at the first match: where tools are nested or shared between tips,
        // the last one in record order wins.
        for (const TipRecord& r : tips)
            for (HWND candidate : r.tools)
                if (Within(t, candidate)) {
                    tool = candidate;
                    tip = r.tip;
                }
    }
    // Moves inside the same tool neither restart the timer nor hide the tip.
    if (tool == hoverTool) return;
    // Has to run before hoverTip changes, since it works on the tip being left.
    QuietHoverLocked();
    hoverTool = tool;
    hoverTip = tip;
    if (!tool) return;
    Window* tw = Find(tool);
    TipRecord* r = RecordOf(tip);
    if (r && tw && IsOnScreen(tw) && InputAllowedLocked(tw)) StartTimerLocked(tip, r->hoverMs);
}

// The hover tool stays recorded, so a dismissed tip does not return until the pointer has left the
// tool.
void TipDismissLocked() REQUIRES(Lock()) { QuietHoverLocked(); }

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

HWND WinCreateTip(HWND hwndOwner, ULONG hoverMs) {
    {
        Guard lk(Lock());
        // The owner must be a real window, as it is the one asked before each showing; the desktop
        // and the other special handles are refused.
        if (!Find(hwndOwner) || hwndOwner <= HWND_OBJECT) {
            SetError(PMERR_INVALID_HWND, "WinCreateTip: no such owner window");
            return NULLHANDLE;
        }
    }
    // Created empty and without a place; both follow from the content when it is shown. WS_VISIBLE
    // has no effect on the screen as long as the parent is HWND_OBJECT.
    HWND tip = WinCreateWindow(HWND_OBJECT, WC_TIP, "", WS_VISIBLE | WS_SAVEBITS, 0, 0, 0, 0, hwndOwner, HWND_TOP, 0,
                               nullptr, nullptr);
    if (!tip) return NULLHANDLE;
    Guard lk(Lock());
    tips.push_back({tip, hwndOwner, hoverMs, {}, 0});
    return tip;
}

BOOL WinAddTipTool(HWND hwndTip, HWND hwndTool) {
    Guard lk(Lock());
    TipRecord* r = RecordOf(hwndTip);
    if (!r || !Find(hwndTool)) {
        SetError(PMERR_INVALID_HWND, "WinAddTipTool: no such tip or tool");
        return FALSE;
    }
    // Adding a tool twice is accepted and changes nothing.
    if (std::find(r->tools.begin(), r->tools.end(), hwndTool) == r->tools.end()) r->tools.push_back(hwndTool);
    return TRUE;
}

BOOL WinSetTipContent(HWND hwndTip, const TIPCONTENT* content) {
    if (!content) {
        SetError(PMERR_INVALID_PARAMETER, "WinSetTipContent: no content");
        return FALSE;
    }
    bool ok = false;
    // The tip's thread moves the content out of this copy, which leaves the caller's object as it
    // was.
    TIPCONTENT copy = *content;
    MRESULT r = RunOnOwner(
        hwndTip,
        [hwndTip, &copy]() -> MRESULT {
            TipState* st = StateOf(hwndTip);
            if (!st) return FALSE;
            st->content = std::move(copy);
            HWND shown = 0;
            {
                Guard lk(Lock());
                if (TipRecord* rec = RecordOf(hwndTip)) shown = rec->shownTool;
            }
            // A tip on screen is measured and placed again at once, because new content can change
            // its size; if its tool has gone, it is hidden.
            if (shown && !Place(hwndTip, shown, false)) Hide(hwndTip);
            return TRUE;
        },
        &ok);
    return ok && r ? TRUE : FALSE;
}

BOOL WinHideTip(HWND hwndTip) {
    bool ok = false;
    RunOnOwner(
        hwndTip,
        [hwndTip]() -> MRESULT {
            {
                Guard lk(Lock());
                // Stops a showing still pending, which would otherwise bring the tip up right
                // after this call. Only the hovered tip has such a timer.
                if (hoverTip == hwndTip) StopTimerLocked(hwndTip);
            }
            Hide(hwndTip);
            return TRUE;
        },
        &ok);
    return ok ? TRUE : FALSE;
}

HWND WinQueryTipTool(HWND hwndTip) {
    Guard lk(Lock());
    TipRecord* r = RecordOf(hwndTip);
    return r && Find(r->shownTool) ? r->shownTool : NULLHANDLE;
}

namespace pm {

// Turns values, oldest first, into points for a graph of cx by cy pixels with y growing upwards.
// Each unbroken stretch of finite values becomes a run of its own, so that no line is drawn across
// a gap.
std::vector<std::vector<POINTL>> TipGraphRuns(const std::vector<float>& values, int cx, int cy, float low, float high) {
    std::vector<std::vector<POINTL>> runs;
    if (values.empty() || cx <= 0 || cy <= 0) return runs;
    // Written as a negation so that a NaN bound also counts as no range; the range then comes from
    // the finite values themselves.
    if (!(low < high)) {
        bool any = false;
        for (float v : values) {
            if (!std::isfinite(v)) continue;
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
        if (!any) return runs;
    }
    const size_t n = values.size();
    bool inRun = false;
    for (size_t i = 0; i < n; ++i) {
        float v = values[i];
        // A gap still takes its place along x: 1, NaN, 3 gives two runs of one point each, at the
        // left and the right edge.
        if (!std::isfinite(v)) {
            inRun = false;
            continue;
        }
        // The newest value sits at the right edge; a single one there too.
        LONG x = n == 1 ? cx - 1 : LONG(std::lround(double(i) * (cx - 1) / double(n - 1)));
        LONG y;
        if (high > low) {
            // Values outside the range are held at its edge. With a range of 0 to 100 and cy 38,
            // 25 gives 9.25, so row 9, and 150 gives row 37.
            double t = (double(std::clamp(v, low, high)) - low) / (double(high) - low);
            y = LONG(std::lround(t * (cy - 1)));
        } else {
            // All values are equal, so there is no range to divide by, and the line runs through
            // the middle.
            y = (cy - 1) / 2;
        }
        // A run is opened only by a finite value, so gaps at the start or in a row leave no empty
        // runs.
        if (!inRun) runs.emplace_back();
        runs.back().push_back({x, y});
        inRun = true;
    }
    return runs;
}

// Prefers the place to the right of the tool, with the edges of higher y in line. For a tool at x
// 700 and 80 wide, a tip of 168 and a screen of 800, the right side would end at 952, so the tip
// goes to 700 - 4 - 168 = 528 on the left.
POINTL TipPlacement(LONG toolX, LONG toolY, LONG toolCx, LONG toolCy, LONG cx, LONG cy, LONG screenCx, LONG screenCy) {
    constexpr LONG GAP = 4;
    LONG x = toolX + toolCx + GAP;
    if (x + cx > screenCx) x = toolX - GAP - cx;
    // The inner maximum keeps the upper bound from falling below 0 for a tip wider than the
    // screen, which std::clamp does not allow; such a tip starts at 0.
    x = std::clamp<LONG>(x, 0, std::max<LONG>(screenCx - cx, 0));
    LONG y = toolY + toolCy - cy;
    y = std::clamp<LONG>(y, 0, std::max<LONG>(screenCy - cy, 0));
    return {x, y};
}

}  // namespace pm
