// The window-object layer on the headless display: Create and the binding at
// WM_CREATE, WindowProc's dispatch, the base handler, Destroy, the virtual
// slot order, and the application's queue and loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "appbase/application.h"
#include "appbase/window.h"
#include "platform/os/dos_device.h"
#include "platform/os/dos_module.h"
#include "platform/os/startup_data.h"
#include "tests/appbase/headless_session.h"

namespace {

// Runs real windows through a recording subclass whose overrides note each message and the
// object's fields, then let the base class act, so a test can compare arrival order with object
// state. WindowProc finds the object through a pointer bound to the client window, and the base
// handler turns a close into WM_QUIT on the shared queue. The tests share that queue and several
// process-wide variables, so the ones that count WM_QUIT drain the queue first, and replaced queue
// and module handles are put back. Cases that must end the process run in a child and are judged
// by its exit code.
testing::Environment* const session = testing::AddGlobalTestEnvironment(new HeadlessSession);

// Records what reaches the object, and the object's state at that moment.
class RecordingWindow : public Window {
public:
    struct Seen {
        HWND hwnd;
        ULONG msg;
        HWND frameThen;
        ULONG widthThen;
        ULONG heightThen;
    };

    MRESULT HandleMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override {
        // The snapshot comes before the base handler runs. It therefore shows changes WindowProc
        // made on the way in, but none that the handler makes.
        seen.push_back({hwnd, msg, frame, clientWidth, clientHeight});
        return Window::HandleMessage(hwnd, msg, mp1, mp2);
    }
    void AfterCreate() override {
        ++afterCreateCalls;
        frameAtAfterCreate = frame;
        clientAtAfterCreate = client;
    }

    int Count(ULONG msg) const {
        int n = 0;
        for (const Seen& s : seen) n += s.msg == msg ? 1 : 0;
        return n;
    }

    std::vector<Seen> seen;
    int afterCreateCalls = 0;
    // Null until the hook runs, so a Create that skips AfterCreate cannot match the real handles.
    HWND frameAtAfterCreate = NULLHANDLE;
    HWND clientAtAfterCreate = NULLHANDLE;

    // Destroy has to run here, while seen still exists and virtual calls still reach this class:
    // messages sent during destruction are recorded too. After a test's own Destroy this is a
    // second call, so Destroy must tolerate being repeated.
    ~RecordingWindow() { Destroy(); }
};

constexpr ULONG TEST_FLAGS = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_TASKLIST;

TEST(WindowCreate, BindsAtWmCreateThenStoresHandlesThenCallsAfterCreate) {
    static const char className[] = "TESTCLIENT";
    RecordingWindow w;
    EXPECT_EQ(w.frame, NULLHANDLE);
    EXPECT_EQ(w.client, NULLHANDLE);
    w.Create(className, "Calvane", TEST_FLAGS, true);

    ASSERT_NE(w.frame, NULLHANDLE);
    ASSERT_NE(w.client, NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(w.frame, FID_CLIENT), w.client);
    // With two char pointers EXPECT_EQ compares addresses, not text, which is why the name is a
    // named static array.
    EXPECT_EQ(w.className, className) << "the class name is kept by pointer, not copied";
    EXPECT_STREQ(w.title, "Calvane");
    EXPECT_EQ(creatingWindow, &w);
    // The last argument, true, makes Create work without a resource module. The death test further
    // down passes false to take the other path.
    EXPECT_EQ(resourceModule, NULLHANDLE);

    // WM_CREATE already reached the object, while WinCreateStdWindow had not
    // yet returned the frame handle.
    ASSERT_FALSE(w.seen.empty());
    EXPECT_EQ(w.seen.front().msg, WM_CREATE);
    EXPECT_EQ(w.seen.front().hwnd, w.client);
    EXPECT_EQ(w.seen.front().frameThen, NULLHANDLE);
    EXPECT_EQ(w.Count(WM_CREATE), 1);

    EXPECT_EQ(w.afterCreateCalls, 1);
    EXPECT_EQ(w.frameAtAfterCreate, w.frame);
    EXPECT_EQ(w.clientAtAfterCreate, w.client);

    char text[80];
    WinQueryWindowText(w.frame, sizeof text, text);
    EXPECT_STREQ(text, "Calvane");
}

TEST(WindowCreate, TitleOf63CharactersStaysWholeLongerIsCut) {
    const std::string exact(63, 'a');
    // 67 characters in all. The first 63 and a terminating zero fill 64 bytes, so "cdef" is lost.
    const std::string longer = std::string(63, 'b') + "cdef";
    {
        RecordingWindow w;
        w.Create("TESTCLIENT", exact.c_str(), TEST_FLAGS, true);
        EXPECT_EQ(std::string(w.title), exact);
    }
    {
        RecordingWindow w;
        w.Create("TESTCLIENT", longer.c_str(), TEST_FLAGS, true);
        EXPECT_EQ(std::string(w.title), std::string(63, 'b'));
        // Larger than the 67-character title, so the query cannot be what shortens it: the frame
        // itself was given the cut text.
        char text[128];
        WinQueryWindowText(w.frame, sizeof text, text);
        EXPECT_EQ(std::string(text), std::string(63, 'b'));
    }
}

// A client that refuses WM_CREATE, so the standard window cannot be made.
class RefusingWindow : public RecordingWindow {
public:
    MRESULT HandleMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override {
        // A TRUE result from WM_CREATE makes the window system abandon the window. Returning
        // before the recording call also means this message does not appear in seen.
        if (msg == WM_CREATE) return MRESULT(TRUE);
        return RecordingWindow::HandleMessage(hwnd, msg, mp1, mp2);
    }
};

TEST(WindowCreate, AWindowThatCannotBeCreatedIsReportedAndEndsTheMainLoop) {
    // A WM_QUIT left by an earlier test would otherwise be counted as this failure's.
    DrainQueue();
    RefusingWindow w;
    BoxWatcher watcher({"Error Returned"});
    // Armed before Create, because the error box appears inside that call.
    watcher.Arm();
    w.Create("TESTREFUSE", "refused", TEST_FLAGS, true);
    EXPECT_EQ(w.frame, NULLHANDLE);
    EXPECT_EQ(w.afterCreateCalls, 0) << "nothing runs on a window that is not there";
    ASSERT_EQ(watcher.seen.size(), 1u);
    const std::vector<std::string>& texts = watcher.seen[0].texts;
    EXPECT_EQ(texts.front(), "Error Returned");
    EXPECT_GT(texts.size(), 1u);
    // The queue now ends the main loop: one WM_QUIT is waiting.
    EXPECT_EQ(DrainQueue(), 1);
    w.Destroy();  // the orderly shutdown after it touches nothing
}

// Both clients use one class name, so only the pointer bound to each window tells their objects
// apart. The two windows are alive together so that a message going to the wrong object would
// show.
TEST(WindowCreate, EachCreateRegistersTheClassAgain) {
    RecordingWindow first;
    RecordingWindow second;
    first.Create("TESTCLIENT2", "one", TEST_FLAGS, true);
    second.Create("TESTCLIENT2", "two", TEST_FLAGS, true);
    // Both clients are bound, each to its own object.
    WinSendMsg(first.client, WM_USER + 1, MPVOID, MPVOID);
    WinSendMsg(second.client, WM_USER + 2, MPVOID, MPVOID);
    EXPECT_EQ(first.Count(WM_USER + 1), 1);
    EXPECT_EQ(first.Count(WM_USER + 2), 0);
    EXPECT_EQ(second.Count(WM_USER + 2), 1);
}

TEST(WindowProc, MessagesBeforeWmCreateTakeTheDefaultPathAndDoNotBind) {
    // A window whose word is free, like a client before its WM_CREATE.
    WinRegisterClass(anchorBlock, "UNBOUND", WinDefWindowProc, 0, 4);
    // The class procedure is WinDefWindowProc, so creating this window does not pass its WM_CREATE
    // to WindowProc. The test can then call WindowProc by hand while the window is still unbound.
    const HWND plain =
        WinCreateWindow(HWND_OBJECT, "UNBOUND", "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(plain, NULLHANDLE);
    RecordingWindow w;
    // Set before the first call, to show that a waiting object is not enough: the message has to
    // be WM_CREATE.
    creatingWindow = &w;

    EXPECT_EQ(WindowProc(plain, WM_SIZE, MPVOID, MPFROM2SHORT(50, 60)),
              WinDefWindowProc(plain, WM_SIZE, MPVOID, MPFROM2SHORT(50, 60)));
    EXPECT_EQ(WindowProc(plain, WM_ERASEBACKGROUND, MPVOID, MPVOID), 0u)
        << "the default path, not the object's handler (which gives 1)";
    EXPECT_TRUE(w.seen.empty());
    // WM_SIZE carried a width of 50, but without a bound object there is nowhere to store it.
    EXPECT_EQ(w.clientWidth, 0u);
    EXPECT_EQ(WinQueryWindowULong(plain, QWL_USER), 0u);

    // WM_CREATE binds creatingWindow, and from then on the object sees all.
    EXPECT_EQ(WindowProc(plain, WM_CREATE, MPVOID, MPVOID), 0u);
    EXPECT_NE(WinQueryWindowULong(plain, QWL_USER), 0u);
    EXPECT_EQ(WindowProc(plain, WM_ERASEBACKGROUND, MPVOID, MPVOID), 1u);
    // Two, not four: the size and erase messages sent before the binding were not recorded.
    ASSERT_EQ(w.seen.size(), 2u);
    EXPECT_EQ(w.seen[0].msg, WM_CREATE);
    EXPECT_EQ(w.seen[1].msg, WM_ERASEBACKGROUND);

    // A later Create does not unbind it.
    RecordingWindow other;
    // This Create points creatingWindow at another object. The plain window must go on using the
    // pointer stored in its own word.
    other.Create("TESTCLIENT", "other", TEST_FLAGS, true);
    WindowProc(plain, WM_USER, MPVOID, MPVOID);
    EXPECT_EQ(w.Count(WM_USER), 1);
    EXPECT_EQ(other.Count(WM_USER), 0);
    // w never received this handle, so its destructor cannot destroy the window. Left alive, the
    // window would keep a pointer to an object that is gone.
    WinDestroyWindow(plain);
}

TEST(WindowProc, WmSizeUpdatesTheClientSizeBeforeTheHandlerRuns) {
    RecordingWindow w;
    w.Create("TESTCLIENT", "size", TEST_FLAGS, true);
    // Drops whatever creation sent, so the count below covers the one message sent here.
    w.seen.clear();
    // The high word is zero-extended, not sign-extended.
    WinSendMsg(w.client, WM_SIZE, MPFROM2SHORT(1, 2), MPFROM2SHORT(300, 0xFFFF));
    ASSERT_EQ(w.Count(WM_SIZE), 1);
    // The new size is in mp2; the 1 and 2 in mp1 are the old size and must not be stored. Sign
    // extension would turn the height 0xFFFF into a number above four billion instead of 65535.
    EXPECT_EQ(w.seen.back().widthThen, 300u);
    EXPECT_EQ(w.seen.back().heightThen, 65535u);
    EXPECT_EQ(w.clientWidth, 300u);
    EXPECT_EQ(w.clientHeight, 65535u);
}

TEST(WindowHandleMessage, BaseResults) {
    RecordingWindow w;
    w.Create("TESTCLIENT", "results", TEST_FLAGS, true);
    DrainQueue();
    EXPECT_EQ(WinSendMsg(w.client, WM_CREATE, MPVOID, MPVOID), 0u);
    EXPECT_EQ(WinSendMsg(w.client, WM_ERASEBACKGROUND, MPVOID, MPVOID), 1u);
    // Compared with a live default call rather than a fixed number, since the rule is only that
    // unknown messages are passed on unchanged.
    EXPECT_EQ(WinSendMsg(w.client, WM_USER + 7, 5, 6), WinDefWindowProc(w.client, WM_USER + 7, 5, 6));
}

TEST(WindowHandleMessage, CloseFromAnySourcePostsExactlyOneQuit) {
    RecordingWindow w;
    w.Create("TESTCLIENT", "close", TEST_FLAGS, true);
    DrainQueue();
    EXPECT_EQ(WinSendMsg(w.client, WM_CLOSE, MPVOID, MPVOID), 0u);
    EXPECT_EQ(DrainQueue(), 1);
    // Posted to the frame, the close reaches the client through the frame.
    WinPostMsg(w.frame, WM_CLOSE, MPVOID, MPVOID);
    // One drain does it all: it dispatches the posted close, the frame hands it to the client, and
    // the WM_QUIT the client posts is counted.
    EXPECT_EQ(DrainQueue(), 1);
    EXPECT_EQ(w.Count(WM_CLOSE), 2);
}

TEST(WindowDestroy, DestroysFrameAndClientAndFreesALoadedModule) {
    RecordingWindow w;
    w.Create("TESTCLIENT", "destroy", TEST_FLAGS, true);
    const HWND frame = w.frame;
    const HWND client = w.client;
    HMODULE module = NULLHANDLE;
    ASSERT_EQ(DosLoadModule(nullptr, 0, "libm.so.6", &module), NO_ERROR);
    // Stored by hand, because this window was created without a module and Destroy looks for one
    // in the global.
    resourceModule = module;
    w.Destroy();
    EXPECT_FALSE(WinIsWindow(anchorBlock, frame));
    EXPECT_FALSE(WinIsWindow(anchorBlock, client));
    EXPECT_EQ(DosFreeModule(module), ERROR_INVALID_HANDLE) << "Destroy freed it already";
    EXPECT_EQ(w.frame, frame) << "the handle is not reset";
    // The destructor of w calls Destroy again at the end of the test, and must not find the handle
    // already freed.
    resourceModule = NULLHANDLE;
}

TEST(ResourceModuleName, BaseNameWithoutExtensionAndDll) {
    // Backslash, slash and colon all end the directory part. Only the last dot starts an
    // extension, so "a.b.c" keeps "a.b", and a dot in a directory, as in "dir.x/prog", does not
    // count.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\TOOLS\\TORVIS.EXE", "TORVIS.DLL"},
        {"D:prog.exe", "prog.DLL"},
        {"/usr/local/bin/torvis", "torvis.DLL"},
        {"build/shell/torvis", "torvis.DLL"},
        {"a.b.c", "a.b.DLL"},
        {"dir.x/prog", "prog.DLL"},
        {"", ".DLL"},
    };
    for (auto [argument0, expected] : cases) EXPECT_EQ(ResourceModuleName(argument0), expected);
}

TEST(WindowCreateDeathTest, MissingResourceModuleBeepsAndEndsTheProcessWithoutAWindow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same name in this process and in the child that runs the statement.
    const std::string log = test_support::TestScratchFile(".log");
    // Clears a log left by an earlier run, so the text read at the end comes from this child
    // alone.
    std::remove(log.c_str());
    EXPECT_EXIT(
        {
            setenv("TORVIS_BEEP", ("log:" + log).c_str(), 1);
            SetStartupData({"/nowhere/NOSUCHPROGRAM.EXE"}, {});
            RecordingWindow w;
            w.Create("TESTCLIENT", "module", TEST_FLAGS, false);
            std::_Exit(5);  // Create must not return
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadTextFile(log), "1000 100\n");
    std::remove(log.c_str());
}

// The slot of a virtual member function in the Itanium C++ ABI: its member
// pointer holds 1 + the byte offset of the slot in the virtual table.
template <typename F>
std::ptrdiff_t SlotOf(F memberFunction) {
    std::ptrdiff_t word = 0;
    static_assert(sizeof(memberFunction) >= sizeof(word));
    std::memcpy(&word, &memberFunction, sizeof word);
    // With 8-byte pointers the third slot lies at offset 16, so the word holds 17 and (17 - 1) / 8
    // gives 2.
    return (word - 1) / std::ptrdiff_t(sizeof(void*));
}

TEST(VirtualSlots, InTheBindingOrder) {
    EXPECT_EQ(SlotOf(&Window::HandleMessage), 0);
    EXPECT_EQ(SlotOf(&Window::AfterCreate), 1);
    EXPECT_EQ(SlotOf(&Window::Destroy), 2);
    EXPECT_EQ(SlotOf(&Application::Terminate), 0);
}

// Counts calls that arrive by virtual dispatch and still lets the base class do its real cleanup.
class CountingApplication : public Application {
public:
    void Terminate() override {
        ++terminated;
        Application::Terminate();
    }
    int terminated = 0;
};

TEST(Application, RunDispatchesUntilQuitAndTerminateThroughSlotZero) {
    RecordingWindow w;
    w.Create("TESTCLIENT", "run", TEST_FLAGS, true);
    DrainQueue();
    WinPostMsg(w.client, WM_USER + 3, MPVOID, MPVOID);
    WinPostMsg(w.frame, WM_CLOSE, MPVOID, MPVOID);  // the client posts WM_QUIT when it sees it
    CountingApplication app;
    app.Run();
    EXPECT_EQ(w.Count(WM_USER + 3), 1);
    EXPECT_EQ(w.Count(WM_CLOSE), 1);

    // The loop ends at WM_QUIT itself; what comes after it stays queued.
    WinPostMsg(w.client, WM_QUIT, MPVOID, MPVOID);
    WinPostMsg(w.client, WM_USER + 4, MPVOID, MPVOID);
    app.Run();
    EXPECT_EQ(w.Count(WM_USER + 4), 0);
    // The drain dispatches what it removes, so the message that Run left behind now reaches the
    // window.
    DrainQueue();
    EXPECT_EQ(w.Count(WM_USER + 4), 1);
}

TEST(ApplicationDeathTest, InitializeEndsWith254WhenNoQueueCanBeCreated) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This thread already has its queue, so the application's creation fails.
    EXPECT_EXIT(
        {
            WinCreateMsgQueue(anchorBlock, 0);
            CountingApplication app;
            app.Initialize();
            std::_Exit(5);
        },
        testing::ExitedWithCode(254), "");
}

TEST(Application, InitializeAndTerminateOnAThreadWithoutAQueue) {
    // Initialize overwrites these process-wide handles from the worker thread. Later tests on the
    // main thread need the old ones back.
    const HAB savedAnchor = anchorBlock;
    const HMQ savedQueue = messageQueue;
    HMQ created = NULLHANDLE;
    HMQ queriedAfterInitialize = NULLHANDLE;
    // Starts at a value that is not null, so the final check fails unless the worker really stored
    // its result.
    HMQ queriedAfterTerminate = 1;
    int terminated = 0;
    std::thread worker([&] {
        CountingApplication app;
        app.Initialize();
        created = messageQueue;
        queriedAfterInitialize = WinQueryQueue(anchorBlock);
        Application& base = app;
        base.Terminate();
        terminated = app.terminated;
        queriedAfterTerminate = WinQueryQueue(anchorBlock);
    });
    // The worker writes to these locals by reference, so they may be read, and the globals
    // restored, only after it has ended.
    worker.join();
    anchorBlock = savedAnchor;
    messageQueue = savedQueue;
    EXPECT_NE(created, NULLHANDLE);
    EXPECT_EQ(queriedAfterInitialize, created);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(queriedAfterTerminate, NULLHANDLE);
}

}  // namespace
