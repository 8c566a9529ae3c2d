/*
 * Reads two registers of one emulated board while another thread changes them, one directly
 * through Apply and one through a timeline that the moving clock sets off. A read may give the old
 * or the new value, but nothing else.
 */
#include "platform/hw/emulated/board.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/hw/via_registers.h"

namespace {

// The window thread and the monitor thread take turns with the hardware; the
// board itself must stay whole even when a reader and a change overlap.
TEST(EmulatedBoardThreads, ReadsDuringChangesSeeOneValueOrTheOther) {
    // Atomic because the changer sets it while the board reads it.
    std::atomic<uint64_t> now{0};
    auto board = std::make_shared<EmulatedBoard>(BoardKind::VIA686, [&now] { return now.load(); });
    board->Via()->SetConfigWord(VIA_BASE_REGISTER, 0x6001);
    board->Via()->SetConfigWord(VIA_ENABLE_REGISTER, 0x0001);
    std::vector<BoardStep> steps(50);
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].atMs = (i + 1) * 10;
        BoardAction a;
        a.kind = BoardAction::VIA_RAW;
        a.reg = 0x23;
        a.value = i % 2 ? 0x11 : 0x22;
        steps[i].actions.emplace_back(int(i + 1), a);
    }
    board->SetTimeline(steps);

    std::atomic<bool> done{false};
    std::thread changer([&] {
        std::string error;
        for (int i = 0; i < 2000; ++i) {
            BoardAction a;
            a.kind = BoardAction::VIA_RAW;
            a.reg = 0x22;
            a.value = i % 2 ? 0xAA : 0x55;
            board->Apply(a, &error);
            // Ends at 1999 / 4 = 499 ms, just short of the last step at 500 ms; that one waits for
            // the final jump to 1000.
            now.store(uint64_t(i) / 4);
        }
        done = true;
    });
    int reads = 0;
    while (!done || reads < 100) {
        uint8_t v = board->In(0x6022);
        // 168 here and 210 below are what the registers hold before any change.
        ASSERT_TRUE(v == 0xAA || v == 0x55 || v == 168) << int(v);
        uint8_t t = board->In(0x6023);
        ASSERT_TRUE(t == 0x11 || t == 0x22 || t == 210) << int(t);
        ++reads;
    }
    changer.join();
    now = 1000;
    EXPECT_EQ(board->In(0x6023), 0x11) << "the whole timeline has run; the last step wins";
}

}  // namespace
