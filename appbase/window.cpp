#include "appbase/window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "appbase/control_helpers.h"
#include "appbase/program_values.h"
#include "platform/os/dos_exit.h"
#include "platform/os/dos_module.h"
#include "platform/os/startup_data.h"

namespace {

// The window word is 32 bits wide and cannot hold a pointer on this host, so
// it holds the object's number in this table (plus 1; 0 means not bound).
// Objects have static lifetime and are bound on the main thread only.
std::vector<Window*>& BoundObjects() {
    static std::vector<Window*> objects;
    return objects;
}

ULONG NumberOf(Window* object) {
    std::vector<Window*>& objects = BoundObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] == object) return ULONG(i + 1);
    }
    objects.push_back(object);
    return ULONG(objects.size());
}

Window* ObjectOf(ULONG number) {
    const std::vector<Window*>& objects = BoundObjects();
    if (number == 0 || number > objects.size()) return nullptr;
    return objects[number - 1];
}

}  // namespace

std::string ResourceModuleName(std::string_view argument0) {
    const size_t cut = argument0.find_last_of("\\:/");
    std::string_view name = cut == std::string_view::npos ? argument0 : argument0.substr(cut + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name) + ".DLL";
}

void PostQuitOrReport(HWND hwnd) {
    if (!WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID)) ReportPmError();
}

MRESULT Window::HandleMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE: return 0;
    case WM_CLOSE: PostQuitOrReport(hwnd); return 0;
    case WM_ERASEBACKGROUND: return 1;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void Window::AfterCreate() {}

void Window::Destroy() {
    WinDestroyWindow(frame);
    if (resourceModule != NULLHANDLE) DosFreeModule(resourceModule);
}

void Window::Create(const char* classNameText, const char* titleText, ULONG creationFlags, bool resourcesInProgram) {
    if (resourcesInProgram) {
        resourceModule = NULLHANDLE;
    } else {
        const std::string moduleName = ResourceModuleName(StartupArgument0());
        char failName[255];
        if (DosLoadModule(failName, sizeof failName, moduleName.c_str(), &resourceModule) != 0) {
            Beep();
            DosExit(EXIT_PROCESS, 0);
        }
    }

    const size_t length = std::min(std::strlen(titleText), sizeof title - 1);
    std::memcpy(title, titleText, length);
    title[length] = '\0';
    className = classNameText;

    creatingWindow = this;
    RegisterWindowClass();
    frame = WinCreateStdWindow(HWND_DESKTOP, WINDOW_FRAME_STYLE, &creationFlags, className, title, WINDOW_CLIENT_STYLE,
                               resourceModule, WINDOW_RESOURCE_ID, &client);
    if (frame == NULLHANDLE) {
        // Nothing to run: say why, and let the main loop end at once, so the
        // program leaves through its orderly shutdown.
        ReportPmError();
        if (!WinPostQueueMsg(messageQueue, WM_QUIT, MPVOID, MPVOID)) ReportPmError();
        return;
    }
    AfterCreate();
}

void Window::RegisterWindowClass() { WinRegisterClass(anchorBlock, className, WindowProc, CS_SIZEREDRAW, 4); }

MRESULT EXPENTRY WindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* object = ObjectOf(WinQueryWindowULong(hwnd, QWL_USER));
    if (object == nullptr) {
        // Only WM_CREATE binds, and only once a Window::Create has named its
        // object (creatingWindow is never cleared).
        if (msg != WM_CREATE || creatingWindow == nullptr) {
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        object = creatingWindow;
        WinSetWindowULong(hwnd, QWL_USER, NumberOf(object));
    } else if (msg == WM_SIZE) {
        object->clientWidth = SHORT1FROMMP(mp2);
        object->clientHeight = SHORT2FROMMP(mp2);
    }
    return object->HandleMessage(hwnd, msg, mp1, mp2);
}
