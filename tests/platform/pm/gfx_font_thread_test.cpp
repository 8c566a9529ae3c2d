#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/pm/gfx/canvas.h"
#include "platform/pm/gfx/font.h"

namespace gfx {
namespace {

// Windows of different threads paint at the same time: fonts, their caches
// and the text renderer are shared by all of them.
TEST(GfxFontThreads, ConcurrentMeasuringAndDrawingAgree) {
    const std::string text = "Temperatures";
    const int expected = GetFont("9.WarpSans").TextWidth(text);
    std::vector<std::thread> threads;
    std::vector<int> widths(4, 0), inked(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            Bitmap b(120, 20, Opaque(WHITE));
            Canvas c(b);
            for (int i = 0; i < 200; ++i) {
                // Fresh texts keep the render cache busy; the checked one comes last.
                Font& f = GetFont(i % 2 ? "9.WarpSans" : "10.System Proportional", 1.0f + float(t % 2));
                c.Text({0, 0, 120, 20}, std::to_string(t * 1000 + i) + " rpm", f, BLACK, TEXT_LEFT);
            }
            Font& warp = GetFont("9.WarpSans");
            widths[size_t(t)] = warp.TextWidth(text);
            c.FillRect({0, 0, 120, 20}, WHITE);
            c.Text({0, 0, 120, 20}, text, warp, BLACK, TEXT_LEFT | TEXT_V_CENTER);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 120; ++x) inked[size_t(t)] += c.ColorAt(x, y) != WHITE;
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(widths[size_t(t)], expected);
        EXPECT_EQ(inked[size_t(t)], inked[0]);  // every thread drew the same picture
        EXPECT_GT(inked[size_t(t)], 20);
    }
}

}  // namespace
}  // namespace gfx
