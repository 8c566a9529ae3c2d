// Test support: a window-system session on the headless display for the test
// program's main thread, and a watcher that answers message boxes the code
// under test shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "appbase/program_values.h"
#include "platform/pm/pm.h"
#include "resources/resources.h"
#include "tests/support/headless_pm.h"
#include "tests/support/test_files.h"

// Connects the main thread once per test program, with the resources registered.
class HeadlessSession : public testing::Environment {
public:
    void SetUp() override {
        setenv("TORVIS_BEEP", "off", 0);
        test_support::HeadlessConnection c = test_support::ConnectHeadless();
        anchorBlock = c.hab;
        messageQueue = c.hmq;
        ASSERT_NE(messageQueue, NULLHANDLE);
        RegisterResources();
    }
};

// The whole text of a file; empty when it cannot be read.
inline std::string ReadTextFile(const std::string& path) { return test_support::ReadFile(path); }

// Removes and dispatches whatever the queue holds now; WM_QUIT is counted,
// not acted on.
inline int DrainQueue() { return test_support::DispatchQueued(anchorBlock, test_support::OnQuit::SKIP); }

// The texts of a window and of its children, in z-order.
inline std::vector<std::string> TextsOf(HWND window) {
    std::vector<std::string> texts;
    char buffer[256];
    WinQueryWindowText(window, sizeof buffer, buffer);
    texts.emplace_back(buffer);
    for (HWND child = WinQueryWindow(window, QW_TOP); child != NULLHANDLE; child = WinQueryWindow(child, QW_NEXT)) {
        WinQueryWindowText(child, sizeof buffer, buffer);
        texts.emplace_back(buffer);
    }
    return texts;
}

// A message box seen by the watcher: its caption first, then its children's texts.
struct SeenBox {
    std::vector<std::string> texts;
    HWND owner = NULLHANDLE;
};

// Answers the message boxes shown on this thread: Arm() posts it a message
// that the box's modal loop dispatches; it then records the box (the
// top-level window that has one of the marker texts, as its caption or in a
// child) and presses its push button. Each Arm answers one box.
class BoxWatcher {
public:
    explicit BoxWatcher(std::vector<std::string> markers) : markers_(std::move(markers)) {
        instance = this;
        WinRegisterClass(anchorBlock, "BOXWATCHER", Proc, 0, 0);
        window_ =
            WinCreateWindow(HWND_OBJECT, "BOXWATCHER", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
    }
    ~BoxWatcher() {
        WinDestroyWindow(window_);
        instance = nullptr;
    }

    void Arm() { WinPostMsg(window_, WM_USER, MPVOID, MPVOID); }

    std::vector<SeenBox> seen;

private:
    static constexpr int MAX_RETRIES = 2000;

    HWND FindBox() const {
        std::vector<HWND> candidates = {WinQueryActiveWindow(HWND_DESKTOP)};
        for (HWND w = WinQueryWindow(HWND_DESKTOP, QW_TOP); w != NULLHANDLE; w = WinQueryWindow(w, QW_NEXT)) {
            candidates.push_back(w);
        }
        for (HWND w : candidates) {
            if (w == NULLHANDLE) continue;
            for (const std::string& text : TextsOf(w)) {
                for (const std::string& marker : markers_) {
                    if (text == marker) return w;
                }
            }
        }
        return NULLHANDLE;
    }

    void Answer(MPARAM retries) {
        const HWND box = FindBox();
        if (box == NULLHANDLE) {
            // The box may not be up yet: look again on the next round.
            if (retries < MAX_RETRIES) WinPostMsg(window_, WM_USER, retries + 1, MPVOID);
            return;
        }
        seen.push_back({TextsOf(box), WinQueryWindow(box, QW_OWNER)});
        for (HWND child = WinQueryWindow(box, QW_TOP); child != NULLHANDLE; child = WinQueryWindow(child, QW_NEXT)) {
            if (WinSendMsg(child, WM_QUERYDLGCODE, MPVOID, MPVOID) & DLGC_PUSHBUTTON) {
                WinSendMsg(child, BM_CLICK, MPFROMLONG(FALSE), MPVOID);
                return;
            }
        }
        WinDismissDlg(box, MBID_OK);
    }

    static MRESULT EXPENTRY Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        if (msg == WM_USER && instance != nullptr) {
            instance->Answer(mp1);
            return 0;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }

    static inline BoxWatcher* instance = nullptr;
    std::vector<std::string> markers_;
    HWND window_ = NULLHANDLE;
};

// Runs an action from inside whatever modal loop this thread enters next:
// Post() queues a message whose dispatch runs the action once ready() holds
// (looked at again on each later round of the loop).
class RunInsideLoop {
public:
    RunInsideLoop(std::function<bool()> ready, std::function<void()> action)
        : ready_(std::move(ready)), action_(std::move(action)) {
        WinRegisterClass(anchorBlock, "RUNINSIDELOOP", Proc, 0, 4);
        window_ =
            WinCreateWindow(HWND_OBJECT, "RUNINSIDELOOP", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
        current = this;
    }
    ~RunInsideLoop() {
        WinDestroyWindow(window_);
        current = nullptr;
    }

    void Post() { WinPostMsg(window_, WM_USER, MPVOID, MPVOID); }

    bool ran = false;

private:
    static constexpr MPARAM MAX_ROUNDS = 5000;

    static MRESULT EXPENTRY Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        if (msg == WM_USER && current != nullptr && !current->ran) {
            if (current->ready_()) {
                current->ran = true;
                current->action_();
            } else if (mp1 < MAX_ROUNDS) {
                WinPostMsg(hwnd, WM_USER, mp1 + 1, MPVOID);
            }
            return 0;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }

    static inline RunInsideLoop* current = nullptr;
    std::function<bool()> ready_;
    std::function<void()> action_;
    HWND window_ = NULLHANDLE;
};
