// The SDL display on a real X server: each test starts its own Xvfb (and,
// where it says so, a window manager) and checks the result through a
// connection of its own, as another client of the server sees it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/pm/display/sdl_display.h"
#include "platform/pm/gfx/canvas.h"

// Xlib last: its macros must not meet the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pm {
namespace {

bool OnPath(const char* program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args) {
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

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = 0;
}

// Window id in property `name` of w on connection d, 0 when absent.
Window WindowProp(::Display* d, Window w, const char* name) {
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  Window out = 0;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                         &data) == Success && data && n == 1) {
    out = *reinterpret_cast<Window*>(data);
  }
  if (data) XFree(data);
  return out;
}

class SdlDisplayTest : public ::testing::Test {
 protected:
  void StartServer(bool withWindowManager) {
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
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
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
      for (int i = 0; i < 100 && !WindowManagerUp(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(WindowManagerUp());
    }
    std::string error;
    display_ = SdlDisplay::Open(&error);
    ASSERT_NE(display_, nullptr) << error;
    height_ = display_->ScreenHeight();
  }

  void TearDown() override {
    display_.reset();
    if (x_) XCloseDisplay(x_);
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

  Window Xid(SurfaceId id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(display_->WindowOf(id), &info)) return 0;
    return info.info.x11.window;
  }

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
                           XA_WINDOW, &type, &format, &n, &after, &data) == Success && data) {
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
    info.kind = SurfaceKind::kFrame;
    info.rect = r;
    info.title = "Calvane \xF8";
    info.visible = visible;
    info.taskList = true;
    return info;
  }

  pid_t xvfb_ = 0, wm_ = 0;
  std::string name_;
  ::Display* x_ = nullptr;
  std::unique_ptr<SdlDisplay> display_;
  int height_ = 0;
};

TEST(SdlDisplayOpen, NoScreenIsAClearFailure) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string error;
  EXPECT_EQ(SdlDisplay::Open(&error), nullptr);
  EXPECT_NE(error.find("DISPLAY is not set"), std::string::npos) << error;
  EXPECT_NE(error.find("TORVIS_DISPLAY=headless"), std::string::npos) << error;
}

TEST_F(SdlDisplayTest, WindowsSitWhereTheWindowSystemPutsThem) {
  StartServer(false);
  EXPECT_EQ(display_->ScreenWidth(), 1280);
  EXPECT_EQ(height_, 1024);
  EXPECT_STREQ(display_->Name(), "sdl");
  display_->CreateSurface(7, Frame({100, 200, 160, 80}));
  Pump();
  Window w = Xid(7);
  ASSERT_NE(w, 0u);
  int x, y;
  unsigned cx, cy;
  Geometry(w, &x, &y, &cx, &cy);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 1024 - 200 - 80);  // lower-left 200 is 744 rows from the top
  EXPECT_EQ(cx, 160u);
  EXPECT_EQ(cy, 80u);
  EXPECT_EQ(MapState(w), IsViewable);

  display_->SetGeometry(7, {300, 0, 120, 60});
  Pump();
  Geometry(w, &x, &y, &cx, &cy);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 1024 - 60);  // resting on the bottom of the screen
  EXPECT_EQ(cx, 120u);
  EXPECT_EQ(cy, 60u);

  // The title in UTF-8 for the desktop.
  char* title = nullptr;
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(x_, w, XInternAtom(x_, "_NET_WM_NAME", False), 0, 64, False,
                               XInternAtom(x_, "UTF8_STRING", False), &type, &format, &n, &after, &data),
            Success);
  title = reinterpret_cast<char*>(data);
  EXPECT_STREQ(title, "Calvane \u00B0");
  if (data) XFree(data);
}

TEST_F(SdlDisplayTest, PresentShowsThePixelsAndUploadsOnlyTheChangedPart) {
  StartServer(false);
  display_->CreateSurface(7, Frame({100, 200, 160, 80}));
  Pump();
  gfx::Bitmap pixels(160, 80, gfx::Opaque(gfx::kRed));
  gfx::Canvas(pixels).FillRect({0, 0, 160, 10}, gfx::kWhite);  // the bottom ten rows
  display_->Present(7, pixels, {0, 0, 160, 80});
  Pump(100);
  Window w = Xid(7);
  EXPECT_EQ(PixelOnScreen(w, 5, 0), 0xFF0000u);   // top row
  EXPECT_EQ(PixelOnScreen(w, 5, 79), 0xFFFFFFu);  // bottom row, drawn at y = 0
  EXPECT_EQ(PixelOnScreen(w, 5, 69), 0xFF0000u);

  // Everything turns blue in the buffer, but only a 10 x 10 corner is said
  // to have changed: only that part may reach the screen.
  pixels.Fill(gfx::Opaque(0x0000FF));
  display_->Present(7, pixels, {150, 70, 10, 10});  // the top-right corner
  Pump(100);
  EXPECT_EQ(PixelOnScreen(w, 155, 5), 0x0000FFu);
  EXPECT_EQ(PixelOnScreen(w, 145, 5), 0xFF0000u);
  EXPECT_EQ(PixelOnScreen(w, 155, 15), 0xFF0000u);
  EXPECT_EQ(PixelOnScreen(w, 5, 79), 0xFFFFFFu);
}

TEST_F(SdlDisplayTest, WakeEndsTheWaitFromAnyThread) {
  StartServer(false);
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

TEST_F(SdlDisplayTest, WithoutWindowManagerHiddenWindowsAreUnmapped) {
  StartServer(false);
  EXPECT_FALSE(display_->WindowManagerRunning());
  display_->CreateSurface(7, Frame({100, 200, 160, 80}));
  Pump();
  Window w = Xid(7);
  display_->Show(7, false);
  Pump();
  EXPECT_EQ(MapState(w), IsUnmapped);
  display_->Show(7, true);
  Pump();
  EXPECT_EQ(MapState(w), IsViewable);
  display_->SetMinimized(7, true);
  Pump();
  EXPECT_EQ(MapState(w), IsUnmapped);
  display_->SetMinimized(7, false);
  Pump();
  EXPECT_EQ(MapState(w), IsViewable);
}

TEST_F(SdlDisplayTest, HiddenFrameStaysInTheWindowList) {
  StartServer(true);
  EXPECT_TRUE(display_->WindowManagerRunning());
  display_->CreateSurface(7, Frame({100, 200, 160, 80}));
  Pump(500);
  Window w = Xid(7);
  EXPECT_TRUE(InClientList(w));
  EXPECT_EQ(WmState(w), NormalState);

  display_->Show(7, false);
  Pump(500);
  EXPECT_EQ(WmState(w), IconicState);  // iconified, not withdrawn
  EXPECT_TRUE(InClientList(w));

  display_->Show(7, true);
  Pump(500);
  EXPECT_EQ(WmState(w), NormalState);
  EXPECT_EQ(MapState(w), IsViewable);
  int x, y;
  unsigned cx, cy;
  Geometry(w, &x, &y, &cx, &cy);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 744);
}

TEST_F(SdlDisplayTest, FrameHiddenFromTheStartIsListedIconified) {
  StartServer(true);
  display_->CreateSurface(8, Frame({500, 500, 100, 50}, false));
  display_->Show(8, false);
  Pump(500);
  Window w = Xid(8);
  EXPECT_TRUE(InClientList(w));
  EXPECT_EQ(WmState(w), IconicState);
  display_->Show(8, true);
  Pump(500);
  EXPECT_EQ(WmState(w), NormalState);
  EXPECT_EQ(MapState(w), IsViewable);
}

TEST_F(SdlDisplayTest, MenusAndUnlistedWindowsStayOutOfTheWindowList) {
  StartServer(true);
  SurfaceInfo dialog = Frame({10, 10, 50, 50});
  dialog.kind = SurfaceKind::kDialog;
  dialog.taskList = false;
  display_->CreateSurface(3, dialog);
  SurfaceInfo menu = dialog;
  menu.kind = SurfaceKind::kPopupMenu;
  menu.rect = {200, 200, 60, 90};
  menu.owner = 3;
  display_->CreateSurface(4, menu);
  Pump(500);
  XWindowAttributes a;
  XGetWindowAttributes(x_, Xid(4), &a);
  EXPECT_TRUE(a.override_redirect);  // the menu is not managed at all
  EXPECT_FALSE(InClientList(Xid(4)));
  // The dialog is managed but asks to be left out of the task bar.
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool skip = false;
  ASSERT_EQ(XGetWindowProperty(x_, Xid(3), XInternAtom(x_, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM, &type,
                               &format, &n, &after, &data),
            Success);
  Atom skipAtom = XInternAtom(x_, "_NET_WM_STATE_SKIP_TASKBAR", False);
  for (unsigned long i = 0; i < n; ++i) skip |= reinterpret_cast<Atom*>(data)[i] == skipAtom;
  if (data) XFree(data);
  EXPECT_TRUE(skip);
  display_->DestroySurface(4);
  display_->DestroySurface(3);
  Pump(100);
  EXPECT_EQ(display_->WindowOf(4), nullptr);
}

}  // namespace
}  // namespace pm
