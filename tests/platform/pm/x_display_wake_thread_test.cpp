// The display's wait ends on a wake-up from any thread (see x_display_fixture.h).

#include "tests/platform/pm/x_display_fixture.h"

#include <atomic>

namespace pm {
namespace {

template <typename Backend>
using XDisplayTest = testing::XDisplayTest<Backend>;
TYPED_TEST_SUITE(XDisplayTest, testing::Backends, testing::BackendNames);

TYPED_TEST(XDisplayTest, WakeEndsTheWaitFromAnyThread) {
    this->StartServer(false);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    using Clock = std::chrono::steady_clock;
    // Before the wait: it returns at once.
    this->display_->Wake();
    auto start = Clock::now();
    this->display_->Wait(60000);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    // During the wait, from another thread.
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        this->display_->Wake();
    });
    start = Clock::now();
    this->display_->Wait(-1);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    waker.join();
}

// Windows made and let go of in quick succession while other threads keep
// waking the display, as timers and the sensor thread do: no X error may
// reach the process (the default handler of Xlib ends it), and the display
// goes on working afterwards.
template <typename Backend>
class ChurnTest : public testing::XDisplayTest<Backend> {
protected:
    void ChurnWindows();
    void Run(bool withWindowManager);
};

template <typename Backend>
void ChurnTest<Backend>::ChurnWindows() {
    auto& display = *this->display_;
    std::atomic<bool> stop{false};
    std::vector<std::thread> wakers;
    for (int i = 0; i < 2; ++i) {
        wakers.emplace_back([&] {
            while (!stop.load()) {
                display.Wake();
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    SurfaceId owner = 1;
    display.CreateSurface(owner, this->Frame({100, 300, 200, 100}));
    for (int round = 0; round < 150; ++round) {
        SurfaceId id = SurfaceId(100 + round);
        SurfaceInfo info = this->Frame({120 + round % 40, 320, 80, 60});
        switch (round % 3) {
        case 0:
            info.kind = SurfaceKind::POPUP_MENU;
            info.taskList = false;
            info.owner = owner;
            break;
        case 1:
            info.kind = SurfaceKind::MESSAGE_BOX;
            info.taskList = false;
            info.owner = owner;
            break;
        default: break;
        }
        display.CreateSurface(id, info);
        display.Activate(id);
        display.Wait(round % 3);
        if (round % 2) {
            display.Show(id, false);
            display.Wait(1);
        }
        display.DestroySurface(id);
        display.Wait(1 + round % 2);
    }
    stop.store(true);
    for (std::thread& w : wakers) w.join();
}

// The churn, then the checks: no X error was even ignored, and a new window
// still reaches the screen.
template <typename Backend>
void ChurnTest<Backend>::Run(bool withWindowManager) {
    this->StartServer(withWindowManager);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    this->ChurnWindows();
    this->Pump();
    EXPECT_EQ(this->ErrorsIgnored(), 0);
    this->display_->CreateSurface(2, this->Frame({400, 400, 100, 50}));
    this->display_->Wait(0);  // the window reaches the server before it is asked of
    EXPECT_TRUE(this->Eventually([&] { return this->MapState(this->Xid(2)) == IsViewable; }));
}

TYPED_TEST_SUITE(ChurnTest, testing::Backends, testing::BackendNames);

TYPED_TEST(ChurnTest, WindowsComeAndGoWhileOtherThreadsWake) { this->Run(false); }

TYPED_TEST(ChurnTest, WindowsComeAndGoWhileOtherThreadsWakeUnderAWindowManager) { this->Run(true); }

}  // namespace
}  // namespace pm
