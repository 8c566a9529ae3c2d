#pragma once
// A private X server for the tests of the X11 display: each test starts its
// own Xvfb (and, where asked, a window manager), opens the display on it and
// checks results through a connection of its own, as another client of the
// server sees them. Everything started is stopped by process id, and dies
// with the test process. The tests are typed on the display they reach
// through a backend type.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/pm/display/x11_display.h"

// Xlib last: its macros must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pm::testing {

inline bool OnPath(const char* program) {
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline pid_t Spawn(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

inline void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

// Window id in property `name` of w on connection d, 0 when absent.
inline Window WindowProp(::Display* d, Window w, const char* name) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    Window out = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                           &data) == Success &&
        data && n == 1) {
        out = *reinterpret_cast<Window*>(data);
    }
    if (data) XFree(data);
    return out;
}

// How a test reaches each display.
struct X11Backend {
    using DisplayType = X11Display;
    static std::unique_ptr<X11Display> Open(std::string* error) { return X11Display::Open(error); }
    static Window Xid(X11Display& d, SurfaceId id) { return d.WindowOf(id); }
    static int ErrorsIgnored(X11Display& d) { return d.ErrorsIgnored(); }
};

struct BackendNames {
    template <typename T>
    static std::string GetName(int) {
        return "X11";
    }
};

using Backends = ::testing::Types<X11Backend>;

template <typename Backend>
class XDisplayTest : public ::testing::Test {
protected:
    // Xvfb with one screen of 1280 x 1024, or the screens given by extra
    // arguments (e.g. a second -screen and +xinerama).
    void StartServer(bool withWindowManager, const std::vector<std::string>& extra = {}) {
        if (!OnPath("Xvfb") || (withWindowManager && !OnPath("openbox"))) GTEST_SKIP() << "Xvfb or openbox missing";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<std::string> args = {
                "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        xvfb_ = pid;
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
        x_ = XOpenDisplay(name_.c_str());
        ASSERT_NE(x_, nullptr);
        if (withWindowManager) {
            wm_ = Spawn({"openbox", "--sm-disable"});
            for (int i = 0; i < 100 && !WindowManagerUp(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ASSERT_TRUE(WindowManagerUp());
            // The check window comes early in the window manager's start, and a
            // window mapped just then is lost: probe windows, a fresh one every
            // fifth of a second, show when it has begun to manage them.
            bool managed = false;
            for (int attempt = 0; attempt < 50 && !managed; ++attempt) {
                Window probe = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 10, 10, 0, 0, 0);
                XMapWindow(x_, probe);
                XSync(x_, False);
                for (int i = 0; i < 8 && !managed; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
                    managed = InClientList(probe);
                }
                XDestroyWindow(x_, probe);
                XSync(x_, False);
            }
            ASSERT_TRUE(managed) << "the window manager does not manage windows";
        }
        std::string error;
        display_ = Backend::Open(&error);
        ASSERT_NE(display_, nullptr) << error;
        height_ = display_->ScreenHeight();
    }

    void TearDown() override {
        display_.reset();
        if (x_) XCloseDisplay(x_);
        x_ = nullptr;
        Stop(wm_);
        Stop(xvfb_);
    }

    bool WindowManagerUp() {
        Window child = WindowProp(x_, DefaultRootWindow(x_), "_NET_SUPPORTING_WM_CHECK");
        return child && WindowProp(x_, child, "_NET_SUPPORTING_WM_CHECK") == child;
    }

    // Lets the display handle what arrived for a while.
    void Pump(int ms = 300) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) display_->Wait(20);
        XSync(x_, False);
    }

    // Pumps until pred holds or five seconds pass; true when it held. The
    // window manager works at its own pace, more slowly on a loaded machine.
    template <typename Pred>
    bool Eventually(Pred pred) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            XSync(x_, False);
            if (pred()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            display_->Wait(20);
        }
    }

    Window Xid(SurfaceId id) { return Backend::Xid(*display_, id); }
    int ErrorsIgnored() { return Backend::ErrorsIgnored(*display_); }

    // Top-left screen position and size as the X server has them.
    void Geometry(Window w, int* x, int* y, unsigned* cx, unsigned* cy) {
        Window child, root;
        int gx, gy;
        unsigned border, depth;
        XGetGeometry(x_, w, &root, &gx, &gy, cx, cy, &border, &depth);
        XTranslateCoordinates(x_, w, DefaultRootWindow(x_), 0, 0, x, y, &child);
    }

    int MapState(Window w) {
        XWindowAttributes a;
        XGetWindowAttributes(x_, w, &a);
        return a.map_state;
    }

    long WmState(Window w) {
        Atom type;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        Atom wmState = XInternAtom(x_, "WM_STATE", False);
        long state = -1;
        if (XGetWindowProperty(x_, w, wmState, 0, 2, False, wmState, &type, &format, &n, &after, &data) == Success &&
            data && n >= 1) {
            state = reinterpret_cast<long*>(data)[0];
        }
        if (data) XFree(data);
        return state;
    }

    bool InClientList(Window w) {
        Atom type;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_CLIENT_LIST", False), 0, 1024, False,
                               XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
            data) {
            auto* list = reinterpret_cast<Window*>(data);
            for (unsigned long i = 0; i < n; ++i) found |= list[i] == w;
        }
        if (data) XFree(data);
        return found;
    }

    // The colour at window pixel (x, y), top-left origin, as the server shows it.
    unsigned long PixelOnScreen(Window w, int x, int y) {
        XImage* img = XGetImage(x_, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return ~0ul;
        unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
        XDestroyImage(img);
        return p;
    }

    SurfaceInfo Frame(gfx::Rect r, bool visible = true) {
        SurfaceInfo info;
        info.kind = SurfaceKind::FRAME;
        info.rect = r;
        info.title = "Calvane \xF8";
        info.visible = visible;
        info.taskList = true;
        return info;
    }

    pid_t xvfb_ = 0, wm_ = 0;
    std::string name_;
    ::Display* x_ = nullptr;
    std::unique_ptr<typename Backend::DisplayType> display_;
    int height_ = 0;
};

}  // namespace pm::testing
