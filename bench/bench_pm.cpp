// The window system's costs: a send within a thread, a send across
// threads, a full repaint of a dialog with fifteen controls, and one refresh
// cycle's worth of control calls from another thread (with the owner's
// wake-ups counted).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/pm/display/headless_display.h"
#include "platform/pm/pm.h"
#include "resources/resources.h"

namespace {

MRESULT EXPENTRY EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER) return mp1 + 1;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HAB Setup() {
    static HAB hab = [] {
        setenv("TORVIS_DISPLAY", "headless", 1);
        HAB h = WinInitialize(0);
        WinCreateMsgQueue(h, 0);
        WinRegisterClass(h, "BenchEcho", EchoProc, 0, 0);
        RegisterResources();
        return h;
    }();
    return hab;
}

void Pump(HAB hab) {
    QMSG q;
    while (WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
}

void BM_SendWithinThread(benchmark::State& state) {
    HAB hab = Setup();
    HWND w = WinCreateWindow(HWND_OBJECT, "BenchEcho", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);
    MPARAM v = 0;
    for (auto _ : state) {
        v = WinSendMsg(w, WM_USER, v, 0);
        benchmark::DoNotOptimize(v);
    }
    WinDestroyWindow(w);
    (void)hab;
}
BENCHMARK(BM_SendWithinThread);

// The window belongs to a second thread that reads its queue; this thread
// sends to it and waits for each answer.
void BM_SendAcrossThreads(benchmark::State& state) {
    HAB hab = Setup();
    std::atomic<HWND> w{0};
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        HMQ q = WinCreateMsgQueue(hab, 0);
        w = WinCreateWindow(HWND_OBJECT, "BenchEcho", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);
        QMSG m;
        while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &m);
        WinDestroyMsgQueue(q);
    });
    while (!w) std::this_thread::yield();
    MPARAM v = 0;
    for (auto _ : state) {
        v = WinSendMsg(w, WM_USER, v, 0);
        benchmark::DoNotOptimize(v);
    }
    stop = true;
    WinPostMsg(w, WM_QUIT, 0, 0);
    owner.join();
}
BENCHMARK(BM_SendAcrossThreads)->UseRealTime();

// The main sensor window's template: three group boxes and twelve check boxes.
void BM_FullRepaintFifteenControls(benchmark::State& state) {
    HAB hab = Setup();
    HWND dlg = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, &mainDialogTemplate, nullptr);
    Pump(hab);
    for (auto _ : state) {
        WinInvalidateRect(dlg, nullptr, TRUE);
        WinUpdateWindow(dlg);
    }
    state.counters["controls"] = double(15);
    WinDestroyWindow(dlg);
}
BENCHMARK(BM_FullRepaintFifteenControls);

// One refresh cycle's calls on the main window from the monitor thread:
// twelve check state queries, colours and texts, then the owner's repaint.
void BM_RefreshCycleFromAnotherThread(benchmark::State& state) {
    HAB hab = Setup();
    HWND dlg = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, &mainDialogTemplate, nullptr);
    Pump(hab);
    pm::HeadlessDisplay* screen = pm::HeadlessDisplay::Current();
    const uint8_t red[3] = {0, 0, 255}, black[3] = {0, 0, 0};
    long cycles = 0;
    int wakesBefore = screen->Wakes();
    for (auto _ : state) {
        std::thread monitor([&] {
            HMQ q = WinCreateMsgQueue(hab, 0);
            for (USHORT id = 3001; id <= 3012; ++id) {
                benchmark::DoNotOptimize(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, 0, 0));
                WinSetPresParam(WinWindowFromID(dlg, id), PP_FOREGROUNDCOLOR, 3, (cycles & 1) ? red : black);
                WinSetDlgItemText(dlg, id, (cycles & 1) ? "+12.10 V" : "10000 rpm");
            }
            WinDestroyMsgQueue(q);
        });
        monitor.join();
        Pump(hab);
        ++cycles;
    }
    state.counters["owner_wakes_per_cycle"] = double(screen->Wakes() - wakesBefore) / double(cycles);
    WinDestroyWindow(dlg);
}
BENCHMARK(BM_RefreshCycleFromAnotherThread)->UseRealTime();

}  // namespace
