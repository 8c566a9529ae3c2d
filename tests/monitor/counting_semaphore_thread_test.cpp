#include "monitor/counting_semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Waits until `count` threads are blocked in Wait (the counter shows them).
void AwaitWaiters(const CountingSemaphore& s, int count) {
    while (s.Counter() > -count) std::this_thread::yield();
}

struct Waiters {
    explicit Waiters(CountingSemaphore& s, int n) {
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&s, this] {
                s.Wait();
                passed.fetch_add(1);
            });
    }
    ~Waiters() {
        for (auto& t : threads) t.join();
    }
    std::atomic<int> passed{0};
    std::vector<std::thread> threads;
};

TEST(CountingSemaphore, SignalWithoutWaiterIsRememberedForTheNextWait) {
    CountingSemaphore s;
    s.Signal();
    EXPECT_EQ(s.Counter(), 1);
    s.Wait();  // must not block
    EXPECT_EQ(s.Counter(), 0);
}

TEST(CountingSemaphore, SignalsAreCounted) {
    CountingSemaphore s;
    s.Signal();
    s.Signal();
    s.Wait();
    s.Wait();
    EXPECT_EQ(s.Counter(), 0);
}

TEST(CountingSemaphore, NotifyWithoutWaiterIsLost) {
    CountingSemaphore s;
    s.Notify();
    s.Notify();
    EXPECT_EQ(s.Counter(), 0);
    Waiters w(s, 1);
    AwaitWaiters(s, 1);
    EXPECT_EQ(w.passed.load(), 0);  // the earlier notifies did not let it through
    s.Notify();
    while (w.passed.load() < 1) std::this_thread::yield();
    EXPECT_EQ(s.Counter(), 0);
}

TEST(CountingSemaphore, NotifyReleasesExactlyOneOfSeveralWaiters) {
    CountingSemaphore s;
    Waiters w(s, 2);
    AwaitWaiters(s, 2);
    s.Notify();
    while (w.passed.load() < 1) std::this_thread::yield();
    EXPECT_EQ(s.Counter(), -1);
    EXPECT_EQ(w.passed.load(), 1);
    s.Signal();
    while (w.passed.load() < 2) std::this_thread::yield();
    EXPECT_EQ(s.Counter(), 0);
}

TEST(CountingSemaphore, SignalToAWaiterIsNotBankedAsWell) {
    CountingSemaphore s;
    {
        Waiters w(s, 1);
        AwaitWaiters(s, 1);
        s.Signal();
    }
    EXPECT_EQ(s.Counter(), 0);
    s.Notify();  // nobody waits: lost, so the counter stays at 0
    EXPECT_EQ(s.Counter(), 0);
}

// Releases racing with waiters from several threads: none may be lost, or a
// waiter would hang, and none invented, or the counter would end above 0.
TEST(CountingSemaphore, EverySignalReachesExactlyOneWaitUnderContention) {
    constexpr int WAITERS = 4, SIGNALLERS = 2, ROUNDS = 2000;
    static_assert(WAITERS * ROUNDS % SIGNALLERS == 0);
    CountingSemaphore s;
    std::atomic<int> passed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < WAITERS; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < ROUNDS; ++k) {
                s.Wait();
                passed.fetch_add(1);
            }
        });
    for (int i = 0; i < SIGNALLERS; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < WAITERS * ROUNDS / SIGNALLERS; ++k) s.Signal();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(passed.load(), WAITERS * ROUNDS);
    EXPECT_EQ(s.Counter(), 0);
}

}  // namespace
