// Check boxes read and set from another thread, as the refresh cycle does:
// the calls are answered without the owner thread running, and the owner
// repaints the change when it next reads its queue.
#include <thread>

#include "platform/pm/controls/style_painter.h"
#include "platform/pm/pm_internal.h"
#include "tests/platform/pm/controls_fixture.h"

namespace controls_test {
namespace {

const DLGTITEM ITEMS[] = {
    {WC_BUTTON, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 3001, 6, 20, 46, 6, "Fan1"},
    {WC_BUTTON, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTO3STATE, 3002, 6, 12, 46, 6, "Fan2"},
};
const DLGTEMPLATE DIALOG = {
    {WC_FRAME, WS_VISIBLE | FS_DLGBORDER, 130, 50, 50, 60, 32, "Threads"},
    0,
    ITEMS,
};

using CrossThreadCheckTest = ControlsTest;

TEST_F(CrossThreadCheckTest, OtherThreadReadsAndSetsWithoutTheOwnerRunning) {
    Open(DIALOG);
    HWND fan1 = Item(3001), fan2 = Item(3002);
    Send(3001, BM_SETCHECK, 1);
    gfx::Rect r = RectInDialog(fan1);
    controls::CheckLayout layout = controls::LayoutCheck({0, 0, r.cx, r.cy}, pm::WindowFont(fan1));
    gfx::Rect inside = layout.box.Offset(r.x, r.y).Inset(1);
    ASSERT_GT(CountPixels(Pixels(), inside, IsBlack), 6);

    ULONG seen = 99, old1 = 99, old2 = 99, seen2 = 99;
    // This thread does not read its queue until the other one has finished:
    // every call below must be served without it.
    std::thread other([&] {
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        seen = ULONG(WinSendMsg(fan1, BM_QUERYCHECK, 0, 0));
        old1 = ULONG(WinSendMsg(fan1, BM_SETCHECK, MPFROMSHORT(0), 0));
        old2 = ULONG(WinSendMsg(fan2, BM_SETCHECK, MPFROMSHORT(2), 0));
        seen2 = ULONG(WinSendMsg(fan2, BM_QUERYCHECK, 0, 0));
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    });
    other.join();
    EXPECT_EQ(seen, 1u);
    EXPECT_EQ(old1, 1u);
    EXPECT_EQ(old2, 0u);
    EXPECT_EQ(seen2, 2u);
    EXPECT_EQ(CheckOf(3001), 0u);
    EXPECT_EQ(CheckOf(3002), 2u);
    // The owner repaints at its next read: the mark is gone.
    EXPECT_EQ(CountPixels(Pixels(), inside, IsBlack), 0);
    EXPECT_TRUE(Reports().empty());
}

// A control's state record dies with the window on its owner thread, so only
// that thread is handed a pointer to it; another gets null and an error, and
// cannot replace it.
TEST_F(CrossThreadCheckTest, ControlStateIsHandedOnlyToTheOwnerThread) {
    Open(DIALOG);
    HWND fan1 = Item(3001);
    pm::ControlState* own = pm::GetControlState(fan1);
    ASSERT_NE(own, nullptr);

    pm::ControlState* seen = own;
    ERRORID getError = 0, setError = 0;
    std::thread other([&] {
        HAB hab = WinInitialize(0);
        seen = pm::GetControlState(fan1);
        getError = WinGetLastError(hab);
        pm::SetControlState(fan1, nullptr);
        setError = WinGetLastError(hab);
        WinTerminate(hab);
    });
    other.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(getError, PMERR_WRONG_THREAD);
    EXPECT_EQ(setError, PMERR_WRONG_THREAD);
    EXPECT_EQ(pm::GetControlState(fan1), own);
    // The control still works on its state.
    Send(3001, BM_SETCHECK, 1);
    EXPECT_EQ(CheckOf(3001), 1u);
}

}  // namespace
}  // namespace controls_test
