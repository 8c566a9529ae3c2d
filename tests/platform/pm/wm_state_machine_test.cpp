// The window-manager state machine on its own: a backend that records every
// request and a reports sink that records what the window system is told.
// Sequences are compared whole, as one table per case.

#include "platform/pm/display/wm_state_machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace pm {
namespace {

constexpr SurfaceId FRAME = 7;
constexpr int SCREEN_HEIGHT = 1000;

using Log = std::vector<std::string>;

// Records each request as one line; every request takes the next serial, as
// on an X connection.
class Recorder : public WmPrimitives, public WmReports {
public:
    Log log;
    bool windowManager = true;
    bool viewable = true;
    unsigned long serial = 1;

    unsigned long NextSerial() override { return serial; }
    void MapWindow(SurfaceId id) override { Add("map", id); }
    void MapWindowIconic(SurfaceId id) override { Add("map-iconic", id); }
    void IconifyWindow(SurfaceId id) override { Add("iconify", id); }
    void WithdrawWindow(SurfaceId id) override { Add("withdraw", id); }
    void PlaceWindow(SurfaceId id, int x, int y) override {
        Add("place", id, std::to_string(x) + "," + std::to_string(y));
    }
    void ResizeWindow(SurfaceId id, int cx, int cy) override {
        Add("resize", id, std::to_string(cx) + "x" + std::to_string(cy));
    }
    void RaiseWindow(SurfaceId id) override { Add("raise", id); }
    void FocusWindow(SurfaceId id) override { Add("focus", id); }
    void ActivateWindow(SurfaceId id) override { Add("activate", id); }
    bool GrabPointer(bool grab) override {
        Add(grab ? "grab" : "ungrab", 0);
        return grab;
    }
    bool WindowManagerPresent() override { return windowManager; }
    bool WindowViewable(SurfaceId) override { return viewable; }

    void Activated(SurfaceId id, bool active) override { log.push_back(Line("told-active", id, active ? "1" : "0")); }
    void Minimized(SurfaceId id, bool minimized) override {
        log.push_back(Line("told-minimized", id, minimized ? "1" : "0"));
    }
    void Moved(SurfaceId id, int x, int y) override {
        log.push_back(Line("told-moved", id, std::to_string(x) + "," + std::to_string(y)));
    }

    // What was recorded since the last call.
    Log Take() {
        Log out;
        out.swap(log);
        return out;
    }

private:
    static std::string Line(const char* what, SurfaceId id, const std::string& more = "") {
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict, wrongly)
        // about " " + a temporary string.
        std::string s = what;
        if (id) s.append(" ").append(std::to_string(id));
        if (!more.empty()) s.append(" ").append(more);
        return s;
    }
    void Add(const char* what, SurfaceId id, const std::string& more = "") {
        log.push_back(Line(what, id, more));
        ++serial;
    }
};

SurfaceInfo Frame(gfx::Rect r, bool visible) {
    SurfaceInfo info;
    info.kind = SurfaceKind::FRAME;
    info.rect = r;
    info.visible = visible;
    info.taskList = true;
    return info;
}

// The frame at lower-left (100, 700), 200 x 100: top-left (100, 200).
constexpr gfx::Rect PLACE = {100, 700, 200, 100};

struct StartCase {
    const char* name;
    bool windowManager;
    std::function<void(WmStateMachine&)> burst;  // the calls before the loop first waits
    Log requests;                                // everything the burst and the first wait sent
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class WmStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(WmStartTest, FirstMapIsTheStateTheBurstEndedIn) {
    const StartCase& c = GetParam();
    Recorder r;
    r.windowManager = c.windowManager;
    WmStateMachine wm(r, SCREEN_HEIGHT, &r);
    c.burst(wm);
    wm.BeforeWait();
    EXPECT_EQ(r.Take(), c.requests);
    // The next wait sends nothing more.
    wm.BeforeWait();
    EXPECT_EQ(r.Take(), Log{});
}

INSTANTIATE_TEST_SUITE_P(
    Starts, WmStartTest,
    ::testing::Values(
        // A frame placed and shown at once: its size comes before the show.
        StartCase{"SizedThenShown",
                  true,
                  [](WmStateMachine& wm) {
                      wm.Create(FRAME, Frame({0, 0, 0, 0}, false));
                      wm.SetGeometry(FRAME, PLACE);
                      wm.Show(FRAME, true);
                      wm.Activate(FRAME);
                  },
                  {"resize 7 200x100", "map 7", "place 7 100,200"}},
        StartCase{"CreatedShown", true, [](WmStateMachine& wm) { wm.Create(FRAME, Frame(PLACE, true)); }, {"map 7"}},
        StartCase{"CreatedHidden",
                  true,
                  [](WmStateMachine& wm) {
                      wm.Create(FRAME, Frame(PLACE, false));
                      wm.Show(FRAME, false);
                  },
                  {"map-iconic 7"}},
        StartCase{"SizedWhileHidden",
                  true,
                  [](WmStateMachine& wm) {
                      wm.Create(FRAME, Frame({0, 0, 0, 0}, false));
                      wm.SetGeometry(FRAME, PLACE);
                  },
                  {"resize 7 200x100", "map-iconic 7"}},
        StartCase{"ShownThenHidden",
                  true,
                  [](WmStateMachine& wm) {
                      wm.Create(FRAME, Frame(PLACE, true));
                      wm.Activate(FRAME);
                      wm.Show(FRAME, false);
                  },
                  {"map-iconic 7"}},
        StartCase{"HiddenThenShown",
                  true,
                  [](WmStateMachine& wm) {
                      wm.Create(FRAME, Frame(PLACE, false));
                      wm.Show(FRAME, false);
                      wm.Show(FRAME, true);
                  },
                  {"map 7"}},
        // No window manager, so no window list: a hidden frame stays unmapped.
        StartCase{"HiddenWithoutWindowManager",
                  false,
                  [](WmStateMachine& wm) {
                      wm.Create(FRAME, Frame({0, 0, 0, 0}, false));
                      wm.SetGeometry(FRAME, PLACE);
                  },
                  {"resize 7 200x100"}},
        StartCase{"ShownWithoutWindowManager",
                  false,
                  [](WmStateMachine& wm) {
                      wm.Create(FRAME, Frame({0, 0, 0, 0}, false));
                      wm.SetGeometry(FRAME, PLACE);
                      wm.Show(FRAME, true);
                  },
                  {"resize 7 200x100", "map 7", "place 7 100,200"}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A frame shown, its map and normal state reported, with nothing recorded.
struct Shown {
    Recorder r;
    WmStateMachine wm{r, SCREEN_HEIGHT, &r};
    Shown() {
        wm.Create(FRAME, Frame(PLACE, true));
        wm.BeforeWait();
        wm.OnMapped(FRAME, r.serial);
        wm.OnWmState(FRAME, WmState::NORMAL, r.serial);
        r.Take();
    }
};

TEST(WmStateMachineTest, IconicStateFromTheUserIsAMinimise) {
    Shown f;
    f.wm.OnWmState(FRAME, WmState::ICONIC, f.r.serial);
    f.wm.OnUnmapped(FRAME);
    f.wm.OnMapped(FRAME, f.r.serial);
    f.wm.OnWmState(FRAME, WmState::NORMAL, f.r.serial);
    EXPECT_EQ(f.r.Take(), (Log{"told-minimized 7 1", "told-minimized 7 0"}));
}

// A window manager that lags behind reports the iconic state of our own
// minimise only after we asked to restore: that is no new minimise, and
// once the window manager has restored it a user's minimise counts again.
TEST(WmStateMachineTest, LateIconicStateOfOurOwnMinimiseIsNoMinimise) {
    Shown f;
    f.wm.SetMinimized(FRAME, true);
    f.wm.SetMinimized(FRAME, false);
    EXPECT_EQ(f.r.Take(), (Log{"iconify 7", "map 7"}));
    unsigned long late = f.r.serial + 3;  // made after both requests reached the server
    f.wm.OnUnmapped(FRAME);
    f.wm.OnWmState(FRAME, WmState::ICONIC, late);
    f.wm.OnMapped(FRAME, late);
    f.wm.OnWmState(FRAME, WmState::NORMAL, late);
    EXPECT_EQ(f.r.Take(), Log{});
    f.wm.OnWmState(FRAME, WmState::ICONIC, late + 1);
    EXPECT_EQ(f.r.Take(), Log{"told-minimized 7 1"});
}

// Each iconify of ours is answered once: after that answer, a show that
// changes nothing on the screen (the window is already shown) leaves the
// user's next minimise a minimise.
TEST(WmStateMachineTest, MinimiseAfterOurOwnIconifyWasAnsweredCounts) {
    Shown f;
    f.wm.SetMinimized(FRAME, true);
    f.wm.OnWmState(FRAME, WmState::ICONIC, f.r.serial);
    f.wm.OnUnmapped(FRAME);
    f.wm.SetMinimized(FRAME, false);
    f.wm.OnMapped(FRAME, f.r.serial);
    f.wm.OnWmState(FRAME, WmState::NORMAL, f.r.serial);
    f.wm.Show(FRAME, true);
    EXPECT_EQ(f.r.Take(), (Log{"iconify 7", "map 7", "map 7"}));
    f.wm.OnWmState(FRAME, WmState::ICONIC, f.r.serial);
    EXPECT_EQ(f.r.Take(), Log{"told-minimized 7 1"});
}

// A state made before the server handled our map is out of date whatever
// the window manager has reported since.
TEST(WmStateMachineTest, IconicStateFromBeforeOurMapIsNoMinimise) {
    Shown f;
    unsigned long beforeMap = f.r.serial;  // after the hide, before the map
    f.wm.Show(FRAME, false);
    f.wm.OnWmState(FRAME, WmState::ICONIC, f.r.serial);
    f.wm.Show(FRAME, true);
    f.wm.OnWmState(FRAME, WmState::NORMAL, f.r.serial);
    f.r.Take();
    f.wm.OnWmState(FRAME, WmState::ICONIC, beforeMap);
    EXPECT_EQ(f.r.Take(), Log{});
}

TEST(WmStateMachineTest, ChosenInTheWindowListWhileHiddenIsAnActivation) {
    Shown f;
    f.wm.Activate(FRAME);
    f.wm.Show(FRAME, false);
    f.wm.OnWmState(FRAME, WmState::ICONIC, f.r.serial);
    f.wm.OnUnmapped(FRAME);
    f.wm.OnMapped(FRAME, f.r.serial + 1);
    EXPECT_EQ(f.r.Take(), (Log{"activate 7", "iconify 7", "told-active 7 0", "told-active 7 1"}));
}

// A desktop that says nothing of a minimised window's state (a Wayland
// compositor): the display stands its own iconify for the report, and the
// activation that brings the window back for the report of its normal
// state. Hidden, then chosen in the window list: the window system hears of
// the activation and of no minimise of the user's; minimised by the
// program, then chosen: it hears the window is restored.
TEST(WmStateMachineTest, ActivationOfAWindowTheDesktopKeepsNoStateOfRestoresIt) {
    struct Case {
        const char* name;
        std::function<void(WmStateMachine&)> away;
        Log told;
    };
    const Case cases[] = {
        {"hidden", [](WmStateMachine& wm) { wm.Show(FRAME, false); },
         Log{"iconify 7", "told-active 7 0", "told-active 7 1"}},
        {"minimised", [](WmStateMachine& wm) { wm.SetMinimized(FRAME, true); },
         Log{"iconify 7", "told-active 7 0", "told-minimized 7 0", "told-active 7 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown f;
        f.r.serial = 0;
        f.wm.OnFocus(FRAME, true);
        f.wm.AfterEvents();
        f.r.Take();
        c.away(f.wm);
        f.wm.OnWmState(FRAME, WmState::ICONIC, 0);
        f.wm.OnFocus(FRAME, false);
        f.wm.AfterEvents();
        // Chosen in the window list: activated, and so back on the screen.
        f.wm.OnWmState(FRAME, WmState::NORMAL, 0);
        f.wm.OnFocus(FRAME, true);
        f.wm.AfterEvents();
        EXPECT_EQ(f.r.Take(), c.told);
    }
}

TEST(WmStateMachineTest, MapFromBeforeOurHideShowsNothing) {
    Shown f;
    unsigned long beforeHide = f.r.serial - 1;  // the server had not yet handled the hide
    f.wm.Show(FRAME, false);
    f.wm.OnMapped(FRAME, beforeHide);
    EXPECT_EQ(f.r.Take(), Log{"iconify 7"});
}

TEST(WmStateMachineTest, OnlyMovesByOthersAreReported) {
    Shown f;
    f.wm.SetGeometry(FRAME, {150, 650, 200, 100});  // top-left (150, 250)
    f.wm.SetGeometry(FRAME, {160, 650, 200, 100});  // top-left (160, 250)
    f.wm.OnMoved(FRAME, 150, 250);                  // the first, overtaken
    f.wm.OnMoved(FRAME, 160, 250);                  // the latest, ours
    f.wm.OnMoved(FRAME, 300, 400);                  // the user's drag
    EXPECT_EQ(f.r.Take(), (Log{"place 7 150,250", "place 7 160,250", "told-moved 7 300,500"}));
}

TEST(WmStateMachineTest, OpenMenuTakesFocusAndPointerAndGivesThemBack) {
    Shown f;
    SurfaceInfo menu;
    menu.kind = SurfaceKind::POPUP_MENU;
    menu.rect = {120, 600, 80, 60};
    menu.owner = FRAME;
    f.wm.Create(9, menu);
    f.wm.Show(9, true);
    f.wm.Show(9, false);
    f.wm.Destroy(9);
    EXPECT_EQ(f.r.Take(), (Log{"map 9", "raise 9", "focus 9", "grab", "withdraw 9", "ungrab", "focus 7"}));
}

TEST(WmStateMachineTest, FocusChangesAreReportedOnceAfterTheEvents) {
    Shown f;
    f.wm.OnFocus(FRAME, true);
    f.wm.OnFocus(FRAME, false);
    f.wm.OnFocus(FRAME, true);
    f.wm.AfterEvents();
    f.wm.AfterEvents();
    f.wm.OnFocus(FRAME, false);
    f.wm.AfterEvents();
    EXPECT_EQ(f.r.Take(), (Log{"told-active 7 1", "told-active 7 0"}));
}

}  // namespace
}  // namespace pm
