// The painter's costs: what one refresh of the main window's labels takes.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <string>

#include "platform/pm/gfx/canvas.h"
#include "platform/pm/gfx/cp437.h"
#include "platform/pm/gfx/font.h"
#include "platform/pm/gfx/png.h"

namespace {

using namespace gfx;

// One label as a check box paints it: background, text, focus-free.
void PaintLabel(Canvas& c, const Rect& r, const std::string& text, Font& font) {
    // The fill comes first because it covers the whole rectangle and would wipe out the text. It
    // also removes the previous reading, which may have been wider than the new one.
    c.FillRect(r, DIALOG_BACKGROUND);
    c.Text(r, text, font, BLACK, TEXT_LEFT | TEXT_V_CENTER);
}

// The same reading drawn again: the render cache serves it.
void BM_LabelRepaintCached(benchmark::State& state) {
    // Font, bitmap and canvas are set up before the loop, so their cost stays out of the measured
    // time.
    Font& font = GetFont("9.WarpSans");
    Bitmap b(200, 100, Opaque(DIALOG_BACKGROUND));
    Canvas c(b);
    for (auto _ : state) PaintLabel(c, {10, 10, 70, 14}, "+12.10 V", font);
}
BENCHMARK(BM_LabelRepaintCached);

// A new reading each time, as after most refreshes: a fresh render.
void BM_LabelRepaintNewText(benchmark::State& state) {
    Font& font = GetFont("9.WarpSans");
    Bitmap b(200, 100, Opaque(DIALOG_BACKGROUND));
    Canvas c(b);
    int n = 0;
    for (auto _ : state) {
        char text[32];
        // The number runs from 1000 to 100999 before it starts again, so a text comes back only
        // after 100000 iterations. The longest, "100999 rpm", fits easily in the buffer.
        std::snprintf(text, sizeof text, "%d rpm", 1000 + (n++ % 100000));
        PaintLabel(c, {10, 10, 70, 14}, text, font);
    }
}
BENCHMARK(BM_LabelRepaintNewText);

// All twelve labels of one refresh with new texts.
void BM_TwelveLabelsRefresh(benchmark::State& state) {
    Font& font = GetFont("9.WarpSans");
    Bitmap b(240, 120, Opaque(DIALOG_BACKGROUND));
    Canvas c(b);
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 12; ++i) {
            char text[32];
            // The counter runs on across labels and refreshes, so each label's number moves by 12
            // per refresh: label 0 shows "+0.00 V", then "+0.12 V".
            std::snprintf(text, sizeof text, "+%d.%02d V", i, (n++) % 100);
            // Three columns 80 apart and four rows 15 apart. The last label, i = 11, starts at
            // 160, 45 and ends at 235, 59, inside the 240 by 120 bitmap.
            PaintLabel(c, {(i % 3) * 80, (i / 3) * 15, 75, 14}, text, font);
        }
    }
}
BENCHMARK(BM_TwelveLabelsRefresh);

void BM_TextWidth(benchmark::State& state) {
    Font& font = GetFont("9.WarpSans");
    // DoNotOptimize keeps the compiler from dropping a call whose result is otherwise unused.
    for (auto _ : state) benchmark::DoNotOptimize(font.TextWidth("Temperature Limits"));
}
BENCHMARK(BM_TextWidth);

void BM_BevelledButton(benchmark::State& state) {
    Font& font = GetFont("10.System Proportional");
    Bitmap b(100, 40, Opaque(DIALOG_BACKGROUND));
    Canvas c(b);
    for (auto _ : state) {
        // All three steps share one rectangle and paint over each other, so the order is
        // background, edge, caption. The "~" in the caption marks the mnemonic letter, which
        // TEXT_MNEMONIC asks for.
        c.FillRect({0, 0, 57, 18}, DIALOG_BACKGROUND);
        c.Bevel({0, 0, 57, 18}, true, 2);
        c.Text({0, 0, 57, 18}, "~Cancel", font, BLACK, TEXT_CENTER | TEXT_V_CENTER | TEXT_MNEMONIC);
    }
}
BENCHMARK(BM_BevelledButton);

void BM_FillWindow(benchmark::State& state) {
    Bitmap b(300, 200);
    Canvas c(b);
    // The rectangle covers the whole bitmap, so one iteration fills 60000 pixels.
    for (auto _ : state) c.FillRect({0, 0, 300, 200}, DIALOG_BACKGROUND);
}
BENCHMARK(BM_FillWindow);

void BM_Cp437ToUtf8(benchmark::State& state) {
    // The literal is split after \xF8 because a hex escape takes in every hex digit that follows
    // it, and the F would become part of the number.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Cp437ToUtf8("176 \xF8"
                        "F"));
}
BENCHMARK(BM_Cp437ToUtf8);

void BM_WritePngDialog(benchmark::State& state) {
    Bitmap b(300, 200, Opaque(DIALOG_BACKGROUND));
    Canvas(b).Text({0, 0, 300, 200}, "Setup Dialog", GetFont("9.WarpSans"), BLACK, TEXT_CENTER | TEXT_V_CENTER);
    // The process id in the name keeps two runs at the same time from writing to one file.
    std::string path = "/tmp/bench_gfx_" + std::to_string(getpid()) + ".png";
    // Each iteration writes to the same path, so the time includes the file access as well as the
    // encoding, and only one file is left to remove.
    for (auto _ : state) benchmark::DoNotOptimize(WritePng(b, path));
    std::remove(path.c_str());
}
BENCHMARK(BM_WritePngDialog);

}  // namespace
