// The window-object layer: a Window owns one standard frame window with its
// client and receives the client's messages through a virtual handler.
// The virtual slots, in this order, are binding: HandleMessage, AfterCreate,
// Destroy. There is deliberately no virtual destructor (it would take slots);
// window objects have static lifetime.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/os_types.h"
#include "platform/pm/pm.h"

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Slot 0: WM_CREATE gives 0, WM_CLOSE posts WM_QUIT to hwnd (ReportPmError
    // when that fails), WM_ERASEBACKGROUND gives 1, the rest WinDefWindowProc.
    virtual MRESULT HandleMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
    // Slot 1: called by Create once the standard window exists.
    virtual void AfterCreate();
    // Slot 2: destroys the frame (and the client with it), frees a loaded
    // resource module.
    virtual void Destroy();

    // Loads the resource module unless resourcesInProgram, binds this object
    // to the client created by WinCreateStdWindow, then calls AfterCreate.
    // When the window cannot be created, shows the error (ReportPmError),
    // posts WM_QUIT to messageQueue and returns without AfterCreate.
    // className is kept by pointer and must outlive the object; title is
    // copied and cut to 63 characters.
    void Create(const char* className, const char* title, ULONG creationFlags, bool resourcesInProgram);
    void RegisterWindowClass();

    const char* className = nullptr;
    char title[64] = {};
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    ULONG clientWidth = 0;   // from the last WM_SIZE (low word of mp2)
    ULONG clientHeight = 0;  // from the last WM_SIZE (high word of mp2)

protected:
    ~Window() = default;
};

// The window procedure registered for every class a Window creates: finds the
// object through the client's window word (bound at WM_CREATE) and hands it
// each message; messages before WM_CREATE take the default path.
MRESULT EXPENTRY WindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Frame style and client style every Window::Create uses, and the resource id
// of the frame icon.
inline constexpr ULONG WINDOW_FRAME_STYLE = 0x80400000;   // WS_VISIBLE | WS_ANIMATE
inline constexpr ULONG WINDOW_CLIENT_STYLE = 0x80000000;  // WS_VISIBLE
inline constexpr ULONG WINDOW_RESOURCE_ID = 1000;

// The resource module's name for an invocation path: the name after the last
// "\", ":" or "/", without its extension, with ".DLL" appended.
std::string ResourceModuleName(std::string_view argument0);

// WM_CLOSE's handling in every window object: posts WM_QUIT to hwnd and shows
// the window-system error when the post fails.
void PostQuitOrReport(HWND hwnd);
