/*
 * Asks an X server for the rectangles of its monitors over a connection opened and closed within
 * the query. Xinerama is asked first; RandR is loaded and asked only when Xinerama gave no
 * rectangle. Both libraries are opened at run time, so a missing one becomes a text in the result
 * instead of keeping the program from starting. A problem is reported only when no rectangle was
 * found.
 */
#include "platform/pm/display/x11_monitors.h"

#include <dlfcn.h>

#include <optional>

#include "platform/pm/display/x11_window.h"

// For the types and the declarations the loaded calls are checked against;
// nothing of either library is linked.
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace pm::x11 {

namespace {

// F is deduced from the field passed in, so the symbol is cast to the type the library's own
// header declares for it.
template <typename F>
bool Resolve(void* library, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

// A library loaded for one query; unloaded when it goes.
class Library {
public:
    // RTLD_NOW makes a library with unresolved functions fail here rather than at a later call.
    // The text of dlerror is copied at once, because a later dl call may overwrite it.
    explicit Library(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) {
            const char* e = dlerror();
            error_ = e ? e : std::string("cannot load ") + soname;
        }
    }
    ~Library() {
        if (handle_) dlclose(handle_);
    }
    // A copy would close the same handle a second time.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    void* Handle() const { return handle_; }
    const std::string& Error() const { return error_; }

private:
    void* handle_;
    std::string error_;
};

// decltype names the type of a function without referring to its symbol, so nothing has to be
// linked. The pointers may be called only while the Library they came from is alive.
struct Xinerama {
    decltype(&XineramaQueryExtension) queryExtension = nullptr;
    decltype(&XineramaIsActive) isActive = nullptr;
    decltype(&XineramaQueryScreens) queryScreens = nullptr;
};

struct Randr {
    decltype(&XRRQueryExtension) queryExtension = nullptr;
    decltype(&XRRQueryVersion) queryVersion = nullptr;
    decltype(&XRRGetMonitors) getMonitors = nullptr;
    decltype(&XRRFreeMonitors) freeMonitors = nullptr;
};

// Xinerama's screens; false, with the reason, when the library is unusable.
bool XineramaScreens(::Display* x, const Library& library, const char* soname, std::vector<gfx::Rect>* out,
                     std::string* problem) {
    Xinerama f;
    if (!library.Handle()) {
        *problem = library.Error();
        return false;
    }
    if (!Resolve(library.Handle(), "XineramaQueryExtension", &f.queryExtension) ||
        !Resolve(library.Handle(), "XineramaIsActive", &f.isActive) ||
        !Resolve(library.Handle(), "XineramaQueryScreens", &f.queryScreens)) {
        *problem = std::string(soname) + " lacks the calls that name the monitors";
        return false;
    }
    // An absent or inactive extension is no failure: the list stays empty and the result is still
    // true, which sends QueryMonitors on to RandR without a problem text.
    int events = 0, errors = 0;
    if (f.queryExtension(x, &events, &errors) && f.isActive(x)) {
        int n = 0;
        if (XineramaScreenInfo* screens = f.queryScreens(x, &n)) {
            for (int i = 0; i < n; ++i)
                out->push_back({screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height});
            XFree(screens);
        }
    }
    return true;
}

// RandR's monitors (version 1.5 and later); false, with the reason, when the
// library is unusable.
bool RandrMonitors(::Display* x, const Library& library, const char* soname, std::vector<gfx::Rect>* out,
                   std::string* problem) {
    Randr f;
    if (!library.Handle()) {
        *problem = library.Error();
        return false;
    }
    if (!Resolve(library.Handle(), "XRRQueryExtension", &f.queryExtension) ||
        !Resolve(library.Handle(), "XRRQueryVersion", &f.queryVersion) ||
        !Resolve(library.Handle(), "XRRGetMonitors", &f.getMonitors) ||
        !Resolve(library.Handle(), "XRRFreeMonitors", &f.freeMonitors)) {
        *problem = std::string(soname) + " lacks the calls that name the monitors";
        return false;
    }
    int events = 0, errors = 0, major = 0, minor = 0;
    // The version is asked for only when the extension is present. 1.5 and 2.0 pass, 1.4 does not,
    // since servers before 1.5 do not know the monitor request.
    if (f.queryExtension(x, &events, &errors) && f.queryVersion(x, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int n = 0;
        // True asks for the active monitors only.
        if (XRRMonitorInfo* monitors = f.getMonitors(x, DefaultRootWindow(x), True, &n)) {
            for (int i = 0; i < n; ++i)
                out->push_back({monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
            f.freeMonitors(monitors);
        }
    }
    return true;
}

// The query's connection, closed when it goes.
class QueryConnection {
public:
    explicit QueryConnection(const char* name) : x_(XOpenDisplay(name)) {
        if (x_) ServeSideConnection(x_);
    }
    // XOpenDisplay gives null on failure, and XCloseDisplay must not be called with that.
    ~QueryConnection() {
        if (x_) XCloseDisplay(x_);
    }
    QueryConnection(const QueryConnection&) = delete;
    QueryConnection& operator=(const QueryConnection&) = delete;
    ::Display* Get() const { return x_; }

private:
    ::Display* x_;
};

}  // namespace

Monitors QueryMonitors(const char* displayName, const MonitorLibraries& libraries) {
    Monitors result;
    // The libraries are declared before the connection, so they are unloaded
    // after it has closed (and their hooks in it have run).
    Library xineramaLibrary(libraries.xinerama);
    // Stays empty until Xinerama has named no monitor. It is declared here, ahead of the
    // connection, rather than where it is filled, because locals are destroyed in reverse order of
    // declaration.
    std::optional<Library> randrLibrary;
    QueryConnection connection(displayName);
    if (!connection.Get()) {
        result.problem = "a connection to ask the X server for its monitors does not open";
        return result;
    }
    std::string xineramaProblem, randrProblem;
    const bool xinerama =
        XineramaScreens(connection.Get(), xineramaLibrary, libraries.xinerama, &result.rects, &xineramaProblem);
    if (!result.rects.empty()) return result;
    randrLibrary.emplace(libraries.randr);
    const bool randr = RandrMonitors(connection.Get(), *randrLibrary, libraries.randr, &result.rects, &randrProblem);
    // One unusable library does not matter when the other names a monitor. If both work but name
    // none, the list is empty and no problem is set, so a caller must not take a missing problem
    // as proof of a rectangle.
    if (result.rects.empty() && (!xinerama || !randr)) {
        result.problem = !xinerama && !randr ? xineramaProblem + "; " + randrProblem
                         : !xinerama         ? xineramaProblem
                                             : randrProblem;
    }
    return result;
}

}  // namespace pm::x11
