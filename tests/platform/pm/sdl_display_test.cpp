// The SDL display on a real X server (see sdl_test_xserver.h).

#include "tests/platform/pm/sdl_test_xserver.h"

#include "platform/pm/gfx/canvas.h"

namespace pm {
namespace {

using testing::SdlDisplayTest;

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
  if (HasFatalFailure() || IsSkipped()) return;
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

// A frame of no size (as the program's frame is while a message box shows
// at its start) is not put on the screen as a 1 x 1 window, with or without
// a window manager, and appears once it has a size.
TEST_F(SdlDisplayTest, WindowOfNoSizeStaysUnmappedUntilItHasASize) {
  for (bool wm : {false, true}) {
    SCOPED_TRACE(wm ? "openbox" : "no window manager");
    StartServer(wm);
    if (HasFatalFailure() || IsSkipped()) return;
    display_->CreateSurface(7, Frame({0, 0, 0, 0}));
    display_->Activate(7);
    display_->CreateSurface(8, Frame({0, 0, 0, 0}, false));
    display_->Show(8, false);
    Pump(500);
    EXPECT_EQ(MapState(Xid(7)), IsUnmapped);
    EXPECT_EQ(MapState(Xid(8)), IsUnmapped);
    EXPECT_FALSE(InClientList(Xid(7)));
    EXPECT_FALSE(InClientList(Xid(8)));

    display_->SetGeometry(7, {100, 200, 160, 80});
    ASSERT_TRUE(Eventually([&] { return MapState(Xid(7)) == IsViewable; }));
    int x, y;
    unsigned cx, cy;
    EXPECT_TRUE(Eventually([&] {
      Geometry(Xid(7), &x, &y, &cx, &cy);
      return x == 100 && y == height_ - 200 - 80 && cx == 160u && cy == 80u;
    })) << x << "," << y << " " << cx << "x" << cy;

    display_->SetGeometry(7, {100, 200, 0, 0});
    EXPECT_TRUE(Eventually([&] { return MapState(Xid(7)) == IsUnmapped; }));
    TearDown();  // the next round starts a server of its own
  }
}

TEST_F(SdlDisplayTest, IconReachesTheDesktop) {
  StartServer(false);
  if (HasFatalFailure() || IsSkipped()) return;
  display_->CreateSurface(7, Frame({100, 200, 160, 80}));
  gfx::Bitmap icon(32, 32, 0);  // transparent but for a green square
  gfx::Canvas(icon).FillRect({8, 8, 16, 16}, 0x00C000);
  display_->SetIcon(7, icon);
  Pump(100);
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(x_, Xid(7), XInternAtom(x_, "_NET_WM_ICON", False), 0, 2 + 32 * 32, False,
                               XA_CARDINAL, &type, &format, &n, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(n, 2u + 32 * 32);
  auto* v = reinterpret_cast<unsigned long*>(data);  // Xlib hands 32-bit items as longs
  EXPECT_EQ(v[0], 32u);
  EXPECT_EQ(v[1], 32u);
  EXPECT_EQ(v[2 + 0] >> 24, 0u);                    // top-left corner transparent
  EXPECT_EQ(v[2 + 16 * 32 + 16] & 0xFFFFFFFF, 0xFF00C000u);  // the square, opaque
  XFree(data);
}

TEST_F(SdlDisplayTest, PresentShowsThePixelsAndUploadsOnlyTheChangedPart) {
  StartServer(false);
  if (HasFatalFailure() || IsSkipped()) return;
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

TEST_F(SdlDisplayTest, WithoutWindowManagerHiddenWindowsAreUnmapped) {
  StartServer(false);
  if (HasFatalFailure() || IsSkipped()) return;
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
  if (HasFatalFailure() || IsSkipped()) return;
  EXPECT_TRUE(display_->WindowManagerRunning());
  display_->CreateSurface(7, Frame({100, 200, 160, 80}));
  Window w = Xid(7);
  EXPECT_TRUE(Eventually([&] { return InClientList(w) && WmState(w) == NormalState; }));

  display_->Show(7, false);
  // Iconified, not withdrawn: still listed.
  EXPECT_TRUE(Eventually([&] { return WmState(w) == IconicState; }));
  EXPECT_TRUE(InClientList(w));

  display_->Show(7, true);
  EXPECT_TRUE(Eventually([&] { return WmState(w) == NormalState && MapState(w) == IsViewable; }));
  int x, y;
  unsigned cx, cy;
  EXPECT_TRUE(Eventually([&] {
    Geometry(w, &x, &y, &cx, &cy);
    return x == 100 && y == 744;
  })) << x << "," << y;
}

// Shown and hidden again before the window manager has mapped it (a
// program started hidden does that): it ends up listed and iconified, not
// on the screen.
TEST_F(SdlDisplayTest, FrameHiddenBeforeTheWindowManagerMappedItEndsIconified) {
  StartServer(true);
  if (HasFatalFailure() || IsSkipped()) return;
  display_->CreateSurface(8, Frame({500, 500, 100, 50}));
  display_->Show(8, false);
  display_->Show(8, true);
  display_->Activate(8);
  display_->Show(8, false);
  Window w = Xid(8);
  EXPECT_TRUE(Eventually([&] { return InClientList(w) && WmState(w) == IconicState; }));
  Pump(1000);
  EXPECT_EQ(WmState(w), IconicState);
  EXPECT_NE(MapState(w), IsViewable);
}

TEST_F(SdlDisplayTest, FrameHiddenFromTheStartIsListedIconified) {
  StartServer(true);
  if (HasFatalFailure() || IsSkipped()) return;
  display_->CreateSurface(8, Frame({500, 500, 100, 50}, false));
  display_->Show(8, false);
  Window w = Xid(8);
  EXPECT_TRUE(Eventually([&] { return InClientList(w) && WmState(w) == IconicState; }));
  display_->Show(8, true);
  EXPECT_TRUE(Eventually([&] { return WmState(w) == NormalState && MapState(w) == IsViewable; }));
}

// Bottom-to-top position of w in the window manager's stacking list, or -1.
int StackIndex(::Display* x, Window w) {
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  int index = -1;
  if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_CLIENT_LIST_STACKING", False), 0, 1024, False,
                         XA_WINDOW, &type, &format, &n, &after, &data) == Success && data) {
    for (unsigned long i = 0; i < n; ++i)
      if (reinterpret_cast<Window*>(data)[i] == w) index = int(i);
  }
  if (data) XFree(data);
  return index;
}

TEST_F(SdlDisplayTest, RaiseRestacksWithoutTakingTheFocus) {
  StartServer(true);
  if (HasFatalFailure() || IsSkipped()) return;
  display_->CreateSurface(1, Frame({100, 100, 200, 100}));
  display_->CreateSurface(2, Frame({150, 150, 200, 100}));
  Window a = Xid(1), b = Xid(2);
  ASSERT_TRUE(Eventually([&] { return InClientList(a) && InClientList(b); }));
  display_->Activate(1);
  auto focused = [&](Window w) {
    Window f;
    int revert;
    XGetInputFocus(x_, &f, &revert);
    return f == w;
  };
  ASSERT_TRUE(Eventually([&] { return focused(a) && StackIndex(x_, a) > StackIndex(x_, b); }));
  display_->Raise(2);
  EXPECT_TRUE(Eventually([&] { return StackIndex(x_, b) > StackIndex(x_, a); }));
  Pump(300);
  EXPECT_TRUE(focused(a));  // the raised frame did not take the focus
}

TEST_F(SdlDisplayTest, MenusAndUnlistedWindowsStayOutOfTheWindowList) {
  StartServer(true);
  if (HasFatalFailure() || IsSkipped()) return;
  SurfaceInfo dialog = Frame({10, 10, 50, 50});
  dialog.kind = SurfaceKind::kDialog;
  dialog.taskList = false;
  display_->CreateSurface(3, dialog);
  SurfaceInfo menu = dialog;
  menu.kind = SurfaceKind::kPopupMenu;
  menu.rect = {200, 200, 60, 90};
  menu.owner = 3;
  display_->CreateSurface(4, menu);
  EXPECT_TRUE(Eventually([&] { return InClientList(Xid(3)); }));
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
