// The monitors of an X screen, asked with the extension libraries loaded
// for the query alone (see x11_monitors.h), on a real X server.

#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/pm/x_display_fixture.h"

#include "platform/pm/display/x11_monitors.h"

namespace pm {
namespace {

template <typename Backend>
using XMonitorsTest = testing::XDisplayTest<Backend>;
TYPED_TEST_SUITE(XMonitorsTest, testing::Backends, testing::BackendNames);

// The libraries of the monitor query this process has mapped now.
std::vector<std::string> MappedExtensionLibraries() {
    std::vector<std::string> found;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        for (const char* name : {"libXinerama", "libXrandr", "libXext", "libXrender"}) {
            if (line.find(std::string("/") + name) != std::string::npos && (found.empty() || found.back() != name))
                found.push_back(name);
        }
    }
    return found;
}

// Two screens as one through Xinerama (Xvfb puts both at the top-left
// corner; Xephyr side by side is the whole-program tests'): its screens, the
// display's work areas in lower-left terms, nothing of the libraries left
// mapped, and the display's own connection untouched by them (it still
// makes windows, and closes at the end without calling into them).
TYPED_TEST(XMonitorsTest, XineramaScreensAndTheLibrariesGoAfterTheQuery) {
    this->StartServer(false, {"-screen", "1", "800x600x24", "+xinerama"});
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    ASSERT_EQ(MappedExtensionLibraries(), std::vector<std::string>{}) << "mapped before any query";
    const x11::Monitors m = x11::QueryMonitors(this->name_.c_str());
    EXPECT_EQ(m.rects, (std::vector<gfx::Rect>{{0, 0, 1280, 1024}, {0, 0, 800, 600}}));
    EXPECT_EQ(m.problem, "");
    EXPECT_EQ(MappedExtensionLibraries(), std::vector<std::string>{});
    const int height = this->display_->ScreenHeight();
    EXPECT_EQ(this->display_->WorkAreas(),
              (std::vector<gfx::Rect>{{0, height - 1024, 1280, 1024}, {0, height - 600, 800, 600}}));
    EXPECT_EQ(MappedExtensionLibraries(), std::vector<std::string>{});
    this->display_->CreateSurface(2, this->Frame({100, 100, 100, 50}));
    this->display_->Wait(0);
    EXPECT_TRUE(this->Eventually([&] { return this->MapState(this->Xid(2)) == IsViewable; }));
}

// One screen without Xinerama: RandR's one monitor.
TYPED_TEST(XMonitorsTest, RandrMonitorWithoutXinerama) {
    this->StartServer(false);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    const x11::Monitors m = x11::QueryMonitors(this->name_.c_str());
    EXPECT_EQ(m.rects, (std::vector<gfx::Rect>{{0, 0, 1280, 1024}}));
    EXPECT_EQ(m.problem, "");
    EXPECT_EQ(MappedExtensionLibraries(), std::vector<std::string>{});
}

// A library that does not load: the other one answers where it can; with
// neither, no monitor is known and the problem names both.
TYPED_TEST(XMonitorsTest, AMissingLibraryIsAProblemOnlyWhenNoMonitorIsKnown) {
    this->StartServer(false, {"-screen", "1", "800x600x24", "+xinerama"});
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    const char* absent = "libtorvis-absent-monitors.so.1";
    const char* alsoAbsent = "libtorvis-absent-monitors.so.2";
    struct Case {
        x11::MonitorLibraries libraries;
        size_t monitors;
        std::vector<const char*> named;
    };
    const Case cases[] = {
        {{absent, "libXrandr.so.2"}, 1, {}},  // RandR's one monitor of the whole screen
        {{"libXinerama.so.1", absent}, 2, {}},
        {{absent, alsoAbsent}, 0, {absent, alsoAbsent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.libraries.xinerama) + " " + c.libraries.randr);
        const x11::Monitors m = x11::QueryMonitors(this->name_.c_str(), c.libraries);
        EXPECT_EQ(m.rects.size(), c.monitors);
        EXPECT_EQ(m.problem.empty(), c.named.empty()) << m.problem;
        for (const char* name : c.named) EXPECT_NE(m.problem.find(name), std::string::npos) << m.problem;
    }
    EXPECT_EQ(MappedExtensionLibraries(), std::vector<std::string>{});
}

// A server that does not answer: no monitor, and why.
TEST(XMonitors, NoConnectionIsAProblem) {
    const x11::Monitors m = x11::QueryMonitors(":9876.0");
    EXPECT_TRUE(m.rects.empty());
    EXPECT_EQ(m.problem, "a connection to ask the X server for its monitors does not open");
}

}  // namespace
}  // namespace pm
