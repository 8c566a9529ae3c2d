// The display's wait ends on a wake-up from any thread (see sdl_test_xserver.h).

#include "tests/platform/pm/sdl_test_xserver.h"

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

}  // namespace
}  // namespace pm
