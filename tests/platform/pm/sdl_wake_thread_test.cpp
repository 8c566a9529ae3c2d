// The display's wait ends on a wake-up from any thread (see sdl_test_xserver.h).

#include "tests/platform/pm/sdl_test_xserver.h"

#include <atomic>

#include "platform/pm/display/sdl/sdl_x11.h"

namespace pm {
namespace {

using testing::SdlDisplayTest;

TEST_F(SdlDisplayTest, WakeEndsTheWaitFromAnyThread) {
  StartServer(false);
  if (HasFatalFailure() || IsSkipped()) return;
  using Clock = std::chrono::steady_clock;
  // Before the wait: it returns at once.
  display_->Wake();
  auto start = Clock::now();
  display_->Wait(60000);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  // During the wait, from another thread.
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    display_->Wake();
  });
  start = Clock::now();
  display_->Wait(-1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  waker.join();
}

// Windows made and let go of in quick succession while other threads keep
// waking the display, as timers and the sensor thread do: no X error may
// reach the process (the default handler of Xlib ends it), and the display
// goes on working afterwards.
class SdlChurnTest : public SdlDisplayTest {
 protected:
  void ChurnWindows();
  void Run(bool withWindowManager);
};

void SdlChurnTest::ChurnWindows() {
  SdlDisplay& display = *display_;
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
  display.CreateSurface(owner, Frame({100, 300, 200, 100}));
  for (int round = 0; round < 150; ++round) {
    SurfaceId id = SurfaceId(100 + round);
    SurfaceInfo info = Frame({120 + round % 40, 320, 80, 60});
    switch (round % 3) {
      case 0: info.kind = SurfaceKind::kPopupMenu; info.taskList = false; info.owner = owner; break;
      case 1: info.kind = SurfaceKind::kMessageBox; info.taskList = false; info.owner = owner; break;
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
void SdlChurnTest::Run(bool withWindowManager) {
  StartServer(withWindowManager);
  if (HasFatalFailure() || IsSkipped()) return;
  ChurnWindows();
  Pump();
  EXPECT_EQ(sdl::X11ErrorsIgnored(), 0);
  display_->CreateSurface(2, Frame({400, 400, 100, 50}));
  EXPECT_TRUE(Eventually([&] { return MapState(Xid(2)) == IsViewable; }));
}

TEST_F(SdlChurnTest, WindowsComeAndGoWhileOtherThreadsWake) { Run(false); }

TEST_F(SdlChurnTest, WindowsComeAndGoWhileOtherThreadsWakeUnderAWindowManager) { Run(true); }

}  // namespace
}  // namespace pm
