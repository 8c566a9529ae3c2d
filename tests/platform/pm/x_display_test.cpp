// The displays that run on X, on a real X server (see x_display_fixture.h).

#include "platform/pm/core.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/pm/x_display_fixture.h"

#include "platform/pm/gfx/canvas.h"
#include "platform/pm/gfx/icon.h"
#include "resources/resources.h"

#include <algorithm>
#include <vector>

namespace pm {
namespace {

template <typename Backend>
using XDisplayTest = testing::XDisplayTest<Backend>;
TYPED_TEST_SUITE(XDisplayTest, testing::Backends, testing::BackendNames);

TYPED_TEST(XDisplayTest, NoScreenIsAClearFailure) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string error;
    EXPECT_EQ(TypeParam::Open(&error), nullptr);
    EXPECT_NE(error.find("DISPLAY is not set"), std::string::npos) << error;
    EXPECT_NE(error.find("TORVIS_DISPLAY=headless"), std::string::npos) << error;
}

TYPED_TEST(XDisplayTest, WindowsSitWhereTheWindowSystemPutsThem) {
    this->StartServer(false);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    EXPECT_EQ(this->display_->ScreenWidth(), 1280);
    EXPECT_EQ(this->height_, 1024);
    EXPECT_STREQ(this->display_->Name(), "x11");
    this->display_->CreateSurface(7, this->Frame({100, 200, 160, 80}));
    this->Pump();
    Window w = this->Xid(7);
    ASSERT_NE(w, 0u);
    int x, y;
    unsigned cx, cy;
    this->Geometry(w, &x, &y, &cx, &cy);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 1024 - 200 - 80);  // lower-left 200 is 744 rows from the top
    EXPECT_EQ(cx, 160u);
    EXPECT_EQ(cy, 80u);
    EXPECT_EQ(this->MapState(w), IsViewable);

    this->display_->SetGeometry(7, {300, 0, 120, 60});
    this->Pump();
    this->Geometry(w, &x, &y, &cx, &cy);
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
    ASSERT_EQ(XGetWindowProperty(this->x_, w, XInternAtom(this->x_, "_NET_WM_NAME", False), 0, 64, False,
                                 XInternAtom(this->x_, "UTF8_STRING", False), &type, &format, &n, &after, &data),
              Success);
    title = reinterpret_cast<char*>(data);
    EXPECT_STREQ(title, "Calvane \u00B0");
    if (data) XFree(data);
}

// A frame of no size (as the program's frame is while a message box shows
// at its start) is not put on the screen as a 1 x 1 window, with or without
// a window manager, and appears once it has a size.
TYPED_TEST(XDisplayTest, WindowOfNoSizeStaysUnmappedUntilItHasASize) {
    for (bool wm : {false, true}) {
        SCOPED_TRACE(wm ? "openbox" : "no window manager");
        this->StartServer(wm);
        if (this->HasFatalFailure() || this->IsSkipped()) return;
        this->display_->CreateSurface(7, this->Frame({0, 0, 0, 0}));
        this->display_->Activate(7);
        this->display_->CreateSurface(8, this->Frame({0, 0, 0, 0}, false));
        this->display_->Show(8, false);
        this->Pump(500);
        EXPECT_EQ(this->MapState(this->Xid(7)), IsUnmapped);
        EXPECT_EQ(this->MapState(this->Xid(8)), IsUnmapped);
        EXPECT_FALSE(this->InClientList(this->Xid(7)));
        EXPECT_FALSE(this->InClientList(this->Xid(8)));

        this->display_->SetGeometry(7, {100, 200, 160, 80});
        ASSERT_TRUE(this->Eventually([&] { return this->MapState(this->Xid(7)) == IsViewable; }));
        int x, y;
        unsigned cx, cy;
        EXPECT_TRUE(this->Eventually([&] {
            this->Geometry(this->Xid(7), &x, &y, &cx, &cy);
            return x == 100 && y == this->height_ - 200 - 80 && cx == 160u && cy == 80u;
        })) << x
            << "," << y << " " << cx << "x" << cy;

        this->display_->SetGeometry(7, {100, 200, 0, 0});
        EXPECT_TRUE(this->Eventually([&] { return this->MapState(this->Xid(7)) == IsUnmapped; }));
        this->TearDown();  // the next round starts a server of its own
    }
}

// The program's icon at the sizes a desktop picks from, made from its two
// images (32 and 40 pixels) by whole steps: _NET_WM_ICON holds each, in
// order, with transparent corners around the chip and the chip's dark
// centre opaque.
TYPED_TEST(XDisplayTest, IconReachesTheDesktopAtEverySize) {
    this->StartServer(false);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    this->display_->CreateSurface(7, this->Frame({100, 200, 160, 80}));
    std::vector<gfx::Bitmap> art;
    for (const ICONIMAGE& im : iconMainTemplate.images)
        art.push_back(gfx::BitmapFromIcon(im.cx, im.cy, im.masks, im.colour));
    const std::vector<const gfx::Bitmap*> images = {&art[0], &art[1]};
    const int sizes[] = {16, 32, 48, 64};
    std::vector<gfx::Bitmap> icons;
    for (int size : sizes) icons.push_back(gfx::WholeStepIcon(images, size));
    this->display_->SetIcon(7, icons);
    this->Pump(100);
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(this->x_, this->Xid(7), XInternAtom(this->x_, "_NET_WM_ICON", False), 0, 1 << 16,
                                 False, XA_CARDINAL, &type, &format, &n, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    auto* v = reinterpret_cast<unsigned long*>(data);  // Xlib hands 32-bit items as longs
    size_t at = 0;
    for (int size : sizes) {
        SCOPED_TRACE(size);
        ASSERT_LE(at + 2 + size_t(size * size), size_t(n));
        EXPECT_EQ(v[at], unsigned(size));
        EXPECT_EQ(v[at + 1], unsigned(size));
        auto pixel = [&](int x, int y) { return uint32_t(v[at + 2 + size_t(y * size + x)] & 0xFFFFFFFF); };
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(pixel(x, y) >> 24, 0u) << "corner " << x << "," << y;
        // The chip's face lies a little above the middle.
        const uint32_t centre = pixel(size / 2, size * 44 / 100);
        EXPECT_EQ(centre >> 24, 0xFFu);
        EXPECT_LT(((centre >> 16) & 0xFF) + ((centre >> 8) & 0xFF) + (centre & 0xFF), 3u * 64);
        at += 2 + size_t(size * size);
    }
    EXPECT_EQ(at, size_t(n)) << "nothing after the last size";
    XFree(data);
    // No icon removes the property.
    this->display_->SetIcon(7, {});
    this->Pump(100);
    data = nullptr;
    ASSERT_EQ(XGetWindowProperty(this->x_, this->Xid(7), XInternAtom(this->x_, "_NET_WM_ICON", False), 0, 4, False,
                                 AnyPropertyType, &type, &format, &n, &after, &data),
              Success);
    EXPECT_EQ(type, Atom(None));
    if (data) XFree(data);
}

TYPED_TEST(XDisplayTest, PresentShowsThePixelsAndUploadsOnlyTheChangedPart) {
    this->StartServer(false);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    this->display_->CreateSurface(7, this->Frame({100, 200, 160, 80}));
    this->Pump();
    gfx::Bitmap pixels(160, 80, gfx::Opaque(gfx::RED));
    gfx::Canvas(pixels).FillRect({0, 0, 160, 10}, gfx::WHITE);  // the bottom ten rows
    this->display_->Present(7, pixels, {0, 0, 160, 80});
    this->Pump(100);
    Window w = this->Xid(7);
    EXPECT_EQ(this->PixelOnScreen(w, 5, 0), 0xFF0000u);   // top row
    EXPECT_EQ(this->PixelOnScreen(w, 5, 79), 0xFFFFFFu);  // bottom row, drawn at y = 0
    EXPECT_EQ(this->PixelOnScreen(w, 5, 69), 0xFF0000u);

    // Everything turns blue in the buffer, but only a 10 x 10 corner is said
    // to have changed: only that part may reach the screen.
    pixels.Fill(gfx::Opaque(0x0000FF));
    this->display_->Present(7, pixels, {150, 70, 10, 10});  // the top-right corner
    this->Pump(100);
    EXPECT_EQ(this->PixelOnScreen(w, 155, 5), 0x0000FFu);
    EXPECT_EQ(this->PixelOnScreen(w, 145, 5), 0xFF0000u);
    EXPECT_EQ(this->PixelOnScreen(w, 155, 15), 0xFF0000u);
    EXPECT_EQ(this->PixelOnScreen(w, 5, 79), 0xFFFFFFu);
}

TYPED_TEST(XDisplayTest, WithoutWindowManagerHiddenWindowsAreUnmapped) {
    this->StartServer(false);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    EXPECT_FALSE(this->display_->WindowManagerRunning());
    this->display_->CreateSurface(7, this->Frame({100, 200, 160, 80}));
    this->Pump();
    Window w = this->Xid(7);
    this->display_->Show(7, false);
    this->Pump();
    EXPECT_EQ(this->MapState(w), IsUnmapped);
    this->display_->Show(7, true);
    this->Pump();
    EXPECT_EQ(this->MapState(w), IsViewable);
    this->display_->SetMinimized(7, true);
    this->Pump();
    EXPECT_EQ(this->MapState(w), IsUnmapped);
    this->display_->SetMinimized(7, false);
    this->Pump();
    EXPECT_EQ(this->MapState(w), IsViewable);
}

TYPED_TEST(XDisplayTest, HiddenFrameStaysInTheWindowList) {
    this->StartServer(true);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    EXPECT_TRUE(this->display_->WindowManagerRunning());
    this->display_->CreateSurface(7, this->Frame({100, 200, 160, 80}));
    Window w = this->Xid(7);
    EXPECT_TRUE(this->Eventually([&] { return this->InClientList(w) && this->WmState(w) == NormalState; }));

    this->display_->Show(7, false);
    // Iconified, not withdrawn: still listed.
    EXPECT_TRUE(this->Eventually([&] { return this->WmState(w) == IconicState; }));
    EXPECT_TRUE(this->InClientList(w));

    this->display_->Show(7, true);
    EXPECT_TRUE(this->Eventually([&] { return this->WmState(w) == NormalState && this->MapState(w) == IsViewable; }));
    int x, y;
    unsigned cx, cy;
    EXPECT_TRUE(this->Eventually([&] {
        this->Geometry(w, &x, &y, &cx, &cy);
        return x == 100 && y == 744;
    })) << x
        << "," << y;
}

// Shown and hidden again before the window manager has mapped it (a
// program started hidden does that): it ends up listed and iconified, not
// on the screen.
TYPED_TEST(XDisplayTest, FrameHiddenBeforeTheWindowManagerMappedItEndsIconified) {
    this->StartServer(true);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    this->display_->CreateSurface(8, this->Frame({500, 500, 100, 50}));
    this->display_->Show(8, false);
    this->display_->Show(8, true);
    this->display_->Activate(8);
    this->display_->Show(8, false);
    Window w = this->Xid(8);
    EXPECT_TRUE(this->Eventually([&] { return this->InClientList(w) && this->WmState(w) == IconicState; }));
    this->Pump(1000);
    EXPECT_EQ(this->WmState(w), IconicState);
    EXPECT_NE(this->MapState(w), IsViewable);
}

TYPED_TEST(XDisplayTest, FrameHiddenFromTheStartIsListedIconified) {
    this->StartServer(true);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    this->display_->CreateSurface(8, this->Frame({500, 500, 100, 50}, false));
    this->display_->Show(8, false);
    Window w = this->Xid(8);
    EXPECT_TRUE(this->Eventually([&] { return this->InClientList(w) && this->WmState(w) == IconicState; }));
    this->display_->Show(8, true);
    EXPECT_TRUE(this->Eventually([&] { return this->WmState(w) == NormalState && this->MapState(w) == IsViewable; }));
}

// Bottom-to-top position of w in the window manager's stacking list, or -1.
int StackIndex(::Display* x, Window w) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    int index = -1;
    if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_CLIENT_LIST_STACKING", False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        data) {
        for (unsigned long i = 0; i < n; ++i)
            if (reinterpret_cast<Window*>(data)[i] == w) index = int(i);
    }
    if (data) XFree(data);
    return index;
}

TYPED_TEST(XDisplayTest, RaiseRestacksWithoutTakingTheFocus) {
    this->StartServer(true);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    this->display_->CreateSurface(1, this->Frame({100, 100, 200, 100}));
    this->display_->CreateSurface(2, this->Frame({150, 150, 200, 100}));
    Window a = this->Xid(1), b = this->Xid(2);
    ASSERT_TRUE(this->Eventually([&] { return this->InClientList(a) && this->InClientList(b); }));
    this->display_->Activate(1);
    auto focused = [&](Window w) {
        Window f;
        int revert;
        XGetInputFocus(this->x_, &f, &revert);
        return f == w;
    };
    ASSERT_TRUE(this->Eventually([&] { return focused(a) && StackIndex(this->x_, a) > StackIndex(this->x_, b); }));
    this->display_->Raise(2);
    EXPECT_TRUE(this->Eventually([&] { return StackIndex(this->x_, b) > StackIndex(this->x_, a); }));
    this->Pump(300);
    EXPECT_TRUE(focused(a));  // the raised frame did not take the focus
}

TYPED_TEST(XDisplayTest, MenusAndUnlistedWindowsStayOutOfTheWindowList) {
    this->StartServer(true);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    SurfaceInfo dialog = this->Frame({10, 10, 50, 50});
    dialog.kind = SurfaceKind::DIALOG;
    dialog.taskList = false;
    this->display_->CreateSurface(3, dialog);
    SurfaceInfo menu = dialog;
    menu.kind = SurfaceKind::POPUP_MENU;
    menu.rect = {200, 200, 60, 90};
    menu.owner = 3;
    this->display_->CreateSurface(4, menu);
    EXPECT_TRUE(this->Eventually([&] { return this->InClientList(this->Xid(3)); }));
    XWindowAttributes a;
    XGetWindowAttributes(this->x_, this->Xid(4), &a);
    EXPECT_TRUE(a.override_redirect);  // the menu is not managed at all
    EXPECT_FALSE(this->InClientList(this->Xid(4)));
    // The dialog is managed but asks to be left out of the task bar.
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool skip = false;
    ASSERT_EQ(XGetWindowProperty(this->x_, this->Xid(3), XInternAtom(this->x_, "_NET_WM_STATE", False), 0, 16, False,
                                 XA_ATOM, &type, &format, &n, &after, &data),
              Success);
    Atom skipAtom = XInternAtom(this->x_, "_NET_WM_STATE_SKIP_TASKBAR", False);
    for (unsigned long i = 0; i < n; ++i) skip |= reinterpret_cast<Atom*>(data)[i] == skipAtom;
    if (data) XFree(data);
    EXPECT_TRUE(skip);
    this->display_->DestroySurface(4);
    this->display_->DestroySurface(3);
    this->Pump(100);
    EXPECT_EQ(this->Xid(4), 0u);
}

// The atoms of a window's property of type ATOM, by name.
std::vector<std::string> AtomNames(::Display* x, Window w, const char* property) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> out;
    if (XGetWindowProperty(x, w, XInternAtom(x, property, False), 0, 16, False, XA_ATOM, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        for (unsigned long i = 0; i < n; ++i) {
            char* name = XGetAtomName(x, reinterpret_cast<Atom*>(data)[i]);
            out.push_back(name ? name : "");
            if (name) XFree(name);
        }
    }
    if (data) XFree(data);
    return out;
}

bool Has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Dialogs and menus name the window they belong to and their kind, so that a
// window manager keeps them above it.
TYPED_TEST(XDisplayTest, DialogsAndMenusAreTransientsOfTheirOwnersWindow) {
    this->StartServer(false);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    this->display_->CreateSurface(2, this->Frame({100, 100, 200, 120}));
    SurfaceInfo dialog = this->Frame({120, 120, 150, 80});
    dialog.kind = SurfaceKind::DIALOG;
    dialog.taskList = false;
    dialog.owner = 2;
    this->display_->CreateSurface(3, dialog);
    SurfaceInfo menu = dialog;
    menu.kind = SurfaceKind::POPUP_MENU;
    this->display_->CreateSurface(4, menu);
    SurfaceInfo box = dialog;
    box.kind = SurfaceKind::MESSAGE_BOX;
    box.owner = 0;
    this->display_->CreateSurface(5, box);
    this->Pump(50);  // the display's requests reach the server
    const struct {
        SurfaceId id;
        const char* type;
        Window owner;
    } cases[] = {
        {2, "_NET_WM_WINDOW_TYPE_NORMAL", 0},
        {3, "_NET_WM_WINDOW_TYPE_DIALOG", this->Xid(2)},
        {4, "_NET_WM_WINDOW_TYPE_POPUP_MENU", this->Xid(2)},
        {5, "_NET_WM_WINDOW_TYPE_DIALOG", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AtomNames(this->x_, this->Xid(c.id), "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{c.type})
            << c.id;
        Window owner = 0;
        if (!XGetTransientForHint(this->x_, this->Xid(c.id), &owner)) owner = 0;
        EXPECT_EQ(owner, c.owner) << c.id;
    }
}

// On top is the window manager's to keep where it offers it; without one the
// display says it cannot, and asks nothing.
TYPED_TEST(XDisplayTest, StayOnTopOnlyThroughAWindowManagerThatOffersIt) {
    for (bool withWindowManager : {false, true}) {
        SCOPED_TRACE(withWindowManager ? "openbox" : "no window manager");
        this->StartServer(withWindowManager);
        if (this->HasFatalFailure() || this->IsSkipped()) return;
        this->display_->CreateSurface(2, this->Frame({100, 100, 200, 120}));
        this->Pump(50);
        EXPECT_EQ(this->display_->SetStayOnTop(2, true), withWindowManager);
        EXPECT_EQ(this->Eventually(
                      [&] { return Has(AtomNames(this->x_, this->Xid(2), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); }),
                  withWindowManager);
        if (withWindowManager) {
            EXPECT_TRUE(this->display_->SetStayOnTop(2, false));
            EXPECT_TRUE(this->Eventually(
                [&] { return !Has(AtomNames(this->x_, this->Xid(2), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); }));
        }
        this->TearDown();
    }
}

// The work area the window manager publishes for the current desktop cuts
// the monitor; without one the monitor is whole.
TYPED_TEST(XDisplayTest, WorkAreasAreTheMonitorsInsideTheWorkArea) {
    this->StartServer(false);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    EXPECT_EQ(this->display_->WorkAreas(), (std::vector<gfx::Rect>{{0, 0, 1280, 1024}}));
    const Window root = DefaultRootWindow(this->x_);
    // Two desktops; the second is current and has a panel of 30 rows at the top.
    long areas[8] = {0, 0, 1280, 1024, 0, 30, 1280, 994};
    long current = 1;
    XChangeProperty(this->x_, root, XInternAtom(this->x_, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(areas), 8);
    XChangeProperty(this->x_, root, XInternAtom(this->x_, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&current), 1);
    XSync(this->x_, False);
    // Lower-left origin: the panel takes the top rows.
    EXPECT_EQ(this->display_->WorkAreas(), (std::vector<gfx::Rect>{{0, 0, 1280, 994}}));
}

// Whatever covered the window, another window or the window manager moving
// things around, every exposed part shows the last picture again at once,
// without a new one from the window system.
TYPED_TEST(XDisplayTest, UncoveredPartsShowThePictureAgain) {
    for (bool wm : {false, true}) {
        SCOPED_TRACE(wm ? "openbox" : "no window manager");
        this->StartServer(wm);
        if (this->HasFatalFailure() || this->IsSkipped()) return;
        this->display_->CreateSurface(7, this->Frame({100, 200, 160, 80}));
        Window w = this->Xid(7);
        ASSERT_TRUE(this->Eventually([&] { return this->MapState(w) == IsViewable; }));
        gfx::Bitmap pixels(160, 80, gfx::Opaque(gfx::RED));
        this->display_->Present(7, pixels, {0, 0, 160, 80});
        ASSERT_TRUE(this->Eventually([&] { return this->PixelOnScreen(w, 80, 40) == 0xFF0000u; }));
        // A plain window of another client over most of it, then away again.
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = 0x00FF00;
        Window cover = XCreateWindow(this->x_, DefaultRootWindow(this->x_), 90, 1024 - 200 - 80 - 10, 150, 90, 0,
                                     CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        XMapRaised(this->x_, cover);
        XSync(this->x_, False);
        int rx, ry;
        unsigned rcx, rcy;
        this->Geometry(w, &rx, &ry, &rcx, &rcy);
        auto onRoot = [&](int x, int y) {
            XImage* img = XGetImage(this->x_, DefaultRootWindow(this->x_), rx + x, ry + y, 1, 1, AllPlanes, ZPixmap);
            unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : ~0ul;
            if (img) XDestroyImage(img);
            return p;
        };
        ASSERT_TRUE(this->Eventually([&] { return onRoot(80, 40) == 0x00FF00u; }));
        XDestroyWindow(this->x_, cover);
        XSync(this->x_, False);
        EXPECT_TRUE(this->Eventually(
            [&] { return onRoot(5, 5) == 0xFF0000u && onRoot(80, 40) == 0xFF0000u && onRoot(130, 70) == 0xFF0000u; }));
        this->TearDown();
    }
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

using X11DisplayTest = testing::XDisplayTest<testing::X11Backend>;

// What another client sees of a window: its maps, unmaps and WM_STATE
// values, in order.
class WindowEventLog {
public:
    WindowEventLog(::Display* x, Window w) : x_(x), w_(w), wmState_(XInternAtom(x, "WM_STATE", False)) {
        XSelectInput(x_, w_, StructureNotifyMask | PropertyChangeMask);
        XSync(x_, False);
    }

    // Everything the server has sent so far, added to the log.
    const std::vector<std::string>& Read() {
        while (XPending(x_) > 0) {
            XEvent e;
            XNextEvent(x_, &e);
            if (e.xany.window != w_) continue;
            if (e.type == MapNotify) log_.push_back("map");
            if (e.type == UnmapNotify) log_.push_back("unmap");
            if (e.type == PropertyNotify && e.xproperty.atom == wmState_ && e.xproperty.state == PropertyNewValue)
                log_.push_back(std::string("state ") + StateName());
        }
        return log_;
    }

private:
    const char* StateName() {
        Atom type;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        long state = -1;
        if (XGetWindowProperty(x_, w_, wmState_, 0, 2, False, wmState_, &type, &format, &n, &after, &data) == Success &&
            data && n >= 1)
            state = reinterpret_cast<long*>(data)[0];
        if (data) XFree(data);
        return state == NormalState ? "normal" : state == IconicState ? "iconic" : "other";
    }

    ::Display* x_;
    Window w_;
    Atom wmState_;
    std::vector<std::string> log_;
};

struct StartSequence {
    const char* name;
    bool shown;
    // The window manager handles what was sent after the size before the
    // program goes on, as on a loaded machine where it runs in between.
    bool windowManagerAhead;
    std::vector<std::string> seen;  // what the other client sees of the frame, whole
};

void PrintTo(const StartSequence& c, std::ostream* os) { *os << c.name; }

class X11StartSequenceTest : public testing::XDisplayTest<testing::X11Backend>,
                             public ::testing::WithParamInterface<StartSequence> {
protected:
    // Waits until the window manager has handled every request sent so far:
    // it manages windows in the order their maps reach it, so once a window
    // mapped now is in its list, all it had to do for ours is done.
    bool WindowManagerCaughtUp() {
        Window probe = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(x_, probe);
        bool managed = Eventually([&] { return InClientList(probe); });
        XDestroyWindow(x_, probe);
        XSync(x_, False);
        return managed;
    }

    // The same without letting the display wait (which would end the
    // program's burst of calls): polls the window manager's list.
    bool WindowManagerCaughtUpWithoutWaiting() {
        Window probe = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(x_, probe);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool managed = false;
        while (!(managed = InClientList(probe)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        XDestroyWindow(x_, probe);
        XSync(x_, False);
        return managed;
    }
};

// A frame placed and shown in one burst (its size before the show, as the
// window system sends it) and one hidden from the start, under a window
// manager: each reaches the screen in one step, with no state in between.
TEST_P(X11StartSequenceTest, FrameReachesItsStartStateInOneStep) {
    const StartSequence& c = GetParam();
    StartServer(true);
    if (HasFatalFailure() || IsSkipped()) return;
    display_->CreateSurface(8, Frame({0, 0, 0, 0}, false));
    display_->Wait(0);  // the window exists on the server; of no size, it stays unmapped
    Window w = Xid(8);
    WindowEventLog seen(x_, w);
    display_->SetGeometry(8, {300, 400, 200, 100});
    if (c.windowManagerAhead) {
        display_->WindowManagerRunning();  // a round trip: what the display sent so far reaches the server
        ASSERT_TRUE(WindowManagerCaughtUpWithoutWaiting());
    }
    if (c.shown) {
        display_->Show(8, true);
        display_->Activate(8);
    } else {
        display_->Show(8, false);
    }
    long want = c.shown ? NormalState : IconicState;
    EXPECT_TRUE(Eventually([&] { return InClientList(w) && WmState(w) == want; }));
    ASSERT_TRUE(WindowManagerCaughtUp());
    display_->Wait(0);
    XSync(x_, False);
    EXPECT_EQ(seen.Read(), c.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, X11StartSequenceTest,
    ::testing::Values(StartSequence{"Shown", true, false, {"map", "state normal"}},
                      StartSequence{"ShownWithTheWindowManagerAhead", true, true, {"map", "state normal"}},
                      StartSequence{"Hidden", false, false, {"state iconic"}}),
    [](const ::testing::TestParamInfo<StartSequence>& info) { return std::string(info.param.name); });

// The X server going away is told to the window system once, with the
// reason, from inside the wait (not through Xlib's own exit): the window
// system says so in one line and asks for the end, which then ends the
// process with the lost display's status.
TEST_F(X11DisplayTest, LostConnectionEndsTheProgramWithItsReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StartServer(false);
    if (HasFatalFailure() || IsSkipped()) return;
    display_->CreateSurface(7, Frame({100, 200, 160, 80}));
    Pump(100);
    EXPECT_EXIT(
        {
            XCloseDisplay(x_);
            x_ = nullptr;
            kill(xvfb_, SIGKILL);
            waitpid(xvfb_, nullptr, 0);
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < end) {
                display_->Present(7, gfx::Bitmap(160, 80, gfx::WHITE), {0, 0, 160, 80});
                display_->Wait(100);
                if (core::TakeEndRequest()) core::EndIfDisplayLost();
            }
            std::exit(0);
        },
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 3; },
        "lost the connection to the display \\(the X server closed the connection\\)");
}

// Requests still on their way to windows the display has just closed: the
// server answers each with an error for a window already let go of, which is
// ignored (and counted), and the display goes on making windows.
TYPED_TEST(XDisplayTest, ErrorsForWindowsClosedWhileRequestsWereInFlightAreIgnored) {
    this->StartServer(false);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    ::Display* probe = XOpenDisplay(this->name_.c_str());
    ASSERT_NE(probe, nullptr);
    auto present = [&](Window w) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        bool found = false;
        if (XQueryTree(probe, DefaultRootWindow(probe), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n; ++i) found |= children[i] == w;
        }
        if (children) XFree(children);
        return found;
    };
    const int before = this->ErrorsIgnored();
    constexpr int WINDOWS = 3;
    std::vector<Window> windows;
    for (int i = 0; i < WINDOWS; ++i) {
        const SurfaceId id = SurfaceId(10 + i);
        this->display_->CreateSurface(id, this->Frame({100 + 40 * i, 200, 60, 40}));
        this->display_->Wait(0);  // the window reaches the server before it is asked of
        ASSERT_TRUE(this->Eventually([&] { return this->MapState(this->Xid(id)) == IsViewable; }));
        windows.push_back(this->Xid(id));
    }
    // Queued on the test's connection for every window, not yet sent; then
    // all of them closed before the requests arrive.
    for (Window w : windows) {
        XMoveWindow(this->x_, w, 300, 300);
        XStoreName(this->x_, w, "late");
    }
    for (int i = 0; i < WINDOWS; ++i) this->display_->DestroySurface(SurfaceId(10 + i));
    this->display_->Wait(0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto anyPresent = [&] { return std::any_of(windows.begin(), windows.end(), present); };
    while (anyPresent() && std::chrono::steady_clock::now() < deadline) this->display_->Wait(10);
    ASSERT_FALSE(anyPresent()) << "a closed window is still there";
    XSync(this->x_, False);  // now the requests reach the server
    EXPECT_EQ(this->ErrorsIgnored() - before, 2 * WINDOWS);
    this->display_->CreateSurface(2, this->Frame({400, 400, 100, 50}));
    this->display_->Wait(0);
    EXPECT_TRUE(this->Eventually([&] { return this->MapState(this->Xid(2)) == IsViewable; }));
    XCloseDisplay(probe);
}

// A window closed long ago, with hundreds of others made and closed since
// (menus and dialogs over a long run): a late request for it still gets an
// error that is ignored, and the display goes on.
TYPED_TEST(XDisplayTest, ErrorsForAWindowClosedLongAgoAreIgnored) {
    this->StartServer(false);
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    this->display_->CreateSurface(10, this->Frame({100, 200, 60, 40}));
    this->display_->Wait(0);
    const Window early = this->Xid(10);
    ASSERT_NE(early, 0u);
    this->display_->DestroySurface(10);
    constexpr int LATER = 600;
    for (int i = 0; i < LATER; ++i) {
        const SurfaceId id = SurfaceId(100 + i);
        SurfaceInfo info = this->Frame({120 + i % 50, 220, 60, 40}, false);
        info.kind = i % 2 ? SurfaceKind::POPUP_MENU : SurfaceKind::DIALOG;
        info.taskList = false;
        this->display_->CreateSurface(id, info);
        this->display_->DestroySurface(id);
        if (i % 50 == 0) this->display_->Wait(0);
    }
    // The probe for a window manager reads a property: a round trip on the
    // display's connection, after which the server has done all it was asked.
    this->display_->WindowManagerRunning();
    auto present = [&] {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        bool found = false;
        if (XQueryTree(this->x_, DefaultRootWindow(this->x_), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n; ++i) found |= children[i] == early;
        }
        if (children) XFree(children);
        return found;
    };
    ASSERT_FALSE(present()) << "the early window is still there";
    const int before = this->ErrorsIgnored();
    XMoveWindow(this->x_, early, 300, 300);
    XStoreName(this->x_, early, "late");
    XSync(this->x_, False);
    EXPECT_EQ(this->ErrorsIgnored() - before, 2);
    this->display_->CreateSurface(2, this->Frame({400, 400, 100, 50}));
    this->display_->Wait(0);
    EXPECT_TRUE(this->Eventually([&] { return this->MapState(this->Xid(2)) == IsViewable; }));
}

}  // namespace
}  // namespace pm
