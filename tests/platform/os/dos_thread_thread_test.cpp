// Threads and RAM semaphores of the kernel-service stand-in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/os/dos_device.h"
#include "platform/os/dos_sem.h"
#include "platform/os/dos_thread.h"

namespace {

using namespace std::chrono_literals;

// Polls until pred holds or about five seconds pass.
template <typename Pred>
bool Eventually(Pred pred) {
    // Up to 5000 sleeps of at least 1 ms give the five seconds. The check after the loop catches a
    // change made during the last sleep.
    for (int i = 0; i < 5000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return pred();
}

// The thread procedures take no argument, so they hand their results to the tests through these
// globals.
std::atomic<std::thread::id> ranOn;
std::atomic<int> runs{0};

void RecordThread() {
    // The id is stored before the count goes up: a test that sees the new count also sees the id
    // belonging to that run.
    ranOn.store(std::this_thread::get_id());
    runs.fetch_add(1);
}

TEST(DosCreateThread, RunsTheProcedureOnANewThreadAndReturnsDistinctIds) {
    runs = 0;
    TID first = 0;
    TID second = 0;
    ASSERT_EQ(DosCreateThread(RecordThread, &first, 1024), NO_ERROR);
    // The second thread is created only after the first has reported, or ranOn could already hold
    // the second one's id.
    ASSERT_TRUE(Eventually([] { return runs.load() == 1; }));
    EXPECT_NE(ranOn.load(), std::this_thread::get_id());
    ASSERT_EQ(DosCreateThread(RecordThread, &second, 2048), NO_ERROR);
    ASSERT_TRUE(Eventually([] { return runs.load() == 2; }));
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
}

TEST(DosCreateThread, RejectsANullProcedure) {
    TID tid = 0;
    EXPECT_EQ(DosCreateThread(nullptr, &tid, 1024), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(tid, 0u);
}

// 0 means that DeepProcedure has not finished yet.
std::atomic<unsigned> deepResult{0};

// Uses far more stack than the 1024 bytes asked for, as host calls do.
unsigned Deep(int depth) {
    // Deep(40) nests 41 calls of 4096 bytes each, at least 167936 bytes of stack. The volatile
    // reads below keep the frames in use.
    volatile char frame[4096];
    // The mask keeps the fill value within 0 to 127, so it reads back as positive whether char is
    // signed or not.
    std::memset(const_cast<char*>(frame), depth & 0x7F, sizeof frame);
    if (depth == 0) return frame[100];
    return frame[200] + Deep(depth - 1);
}

// Adding 1 keeps the result apart from the "not finished" 0. The sum 40 + 39 + ... + 0 is 820, so
// 821 is stored.
void DeepProcedure() { deepResult.store(Deep(40) + 1); }

TEST(DosCreateThread, GivesAtLeastTheHostStackForASmallRequest) {
    deepResult = 0;
    ASSERT_EQ(DosCreateThread(DeepProcedure, nullptr, 1024), NO_ERROR);
    ASSERT_TRUE(Eventually([] { return deepResult.load() != 0; }));
    EXPECT_EQ(deepResult.load(), 40u * 41u / 2u + 1u);
}

TEST(DosSetPrty, AcceptsNoChangeAndRejectsAnUnknownScope) {
    EXPECT_EQ(DosSetPrty(PRTYS_THREAD, PRTYC_NOCHANGE, 0, 0), NO_ERROR);
    EXPECT_EQ(DosSetPrty(PRTYS_PROCESS, PRTYC_NOCHANGE, 0, 0), NO_ERROR);
    EXPECT_EQ(DosSetPrty(7, PRTYC_NOCHANGE, 0, 0), ERROR_INVALID_PARAMETER);
}

// Usable during static initialisation of other modules.
constinit RamSemaphore staticSemaphore;

TEST(DosSem, ZeroedStorageIsThePlatformsInitialState) { EXPECT_TRUE(DosSemStorageIsSound()); }

TEST(DosSem, RequestOnAClearSemaphorePassesAndSetsIt) {
    RamSemaphore sem;
    EXPECT_EQ(DosSemRequest(&sem, SEM_INDEFINITE_WAIT), NO_ERROR);
    // The request before this one set the semaphore, so an immediate request fails until it is
    // cleared.
    EXPECT_EQ(DosSemRequest(&sem, SEM_IMMEDIATE_RETURN), ERROR_SEM_TIMEOUT);
    EXPECT_EQ(DosSemClear(&sem), NO_ERROR);
    EXPECT_EQ(DosSemRequest(&sem, SEM_IMMEDIATE_RETURN), NO_ERROR);
}

TEST(DosSem, SetMakesTheNextRequestWaitAndATimedRequestExpires) {
    EXPECT_EQ(DosSemSet(&staticSemaphore), NO_ERROR);
    EXPECT_EQ(DosSemRequest(&staticSemaphore, 20), ERROR_SEM_TIMEOUT);
    EXPECT_EQ(DosSemClear(&staticSemaphore), NO_ERROR);
    EXPECT_EQ(DosSemRequest(&staticSemaphore, 20), NO_ERROR);
    // The request that passed left the semaphore set; clearing it restores the state it had before
    // the test.
    DosSemClear(&staticSemaphore);
}

TEST(DosSem, NullHandleAndBadTimeoutAreRejected) {
    EXPECT_EQ(DosSemSet(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosSemClear(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosSemRequest(nullptr, SEM_INDEFINITE_WAIT), ERROR_INVALID_HANDLE);
    RamSemaphore sem;
    // -2 is neither a waiting time nor one of the special values for immediate and indefinite
    // waits.
    EXPECT_EQ(DosSemRequest(&sem, -2), ERROR_INVALID_PARAMETER);
}

// At namespace scope because PassGate takes no argument, and because its thread is never joined
// and could outlive a local semaphore.
RamSemaphore gate;
std::atomic<int> passed{0};

void PassGate() {
    DosSemRequest(&gate, SEM_INDEFINITE_WAIT);
    passed.fetch_add(1);
}

TEST(DosSem, ClearReleasesABlockedThread) {
    passed = 0;
    DosSemSet(&gate);
    ASSERT_EQ(DosCreateThread(PassGate, nullptr, 1024), NO_ERROR);
    // Gives the new thread time to reach its request. If it is slower than that, the check below
    // still passes, so a busy machine causes no false failure.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(passed.load(), 0) << "a request on a set semaphore must block";
    DosSemClear(&gate);
    EXPECT_TRUE(Eventually([] { return passed.load() == 1; }));
    // The waiter set the semaphore again as it passed.
    EXPECT_EQ(DosSemRequest(&gate, SEM_IMMEDIATE_RETURN), ERROR_SEM_TIMEOUT);
    DosSemClear(&gate);
}

TEST(DosSem, OneClearLetsExactlyOneOfTwoWaitersPass) {
    passed = 0;
    DosSemSet(&gate);
    ASSERT_EQ(DosCreateThread(PassGate, nullptr, 1024), NO_ERROR);
    ASSERT_EQ(DosCreateThread(PassGate, nullptr, 1024), NO_ERROR);
    std::this_thread::sleep_for(30ms);
    DosSemClear(&gate);
    ASSERT_TRUE(Eventually([] { return passed.load() >= 1; }));
    // A second waiter let through by mistake would get time to show up here.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(passed.load(), 1);
    DosSemClear(&gate);
    // The second waiter must be through before the test ends, or it would count itself into a
    // later test's passed.
    EXPECT_TRUE(Eventually([] { return passed.load() == 2; }));
    DosSemClear(&gate);
}

}  // namespace
