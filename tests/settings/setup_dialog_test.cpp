// The setup dialog on the headless display, run modally as the main window
// runs it, with each test's steps dispatched from inside the modal loop.
#include "settings/setup_dialog.h"

#include <gtest/gtest.h>

#include "platform/pm/display/headless_display.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "appbase/control_helpers.h"
#include "appbase/program_values.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/support/headless_pm.h"

namespace {

constexpr ULONG WM_RUN_SCRIPT = WM_USER + 1;

// Holds the steps of the running test. Run stores a closure over its own local variables here, so
// the content is usable just while that call of Run lasts.
std::function<void(HWND)>& Script() {
    static std::function<void(HWND)> script;
    return script;
}

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_RUN_SCRIPT) {
        // The dialog's handle is read when the message is dispatched, not when it was posted,
        // because the dialog does not exist yet at that earlier moment.
        Script()(setupDialogWindow);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Dispatches what is already queued. Clicks and key presses take effect through messages, so a
// check made before this would see the old state.
void Pump() { test_support::DispatchQueued(anchorBlock); }

std::string ItemText(HWND dialog, USHORT id) {
    // Zeroed, so a query that writes nothing yields an empty string.
    char text[64] = {};
    WinQueryDlgItemText(dialog, id, sizeof text, text);
    return text;
}

USHORT BarPosition(HWND dialog) { return SHORT1FROMMR(WinSendDlgItemMsg(dialog, SETUP_SLIDER, SBM_QUERYPOS, 0, 0)); }

struct Range {
    USHORT first, last;
};
// The bar returns both ends in one result: the first in the low half, the last in the high half.
Range BarRange(HWND dialog) {
    const MRESULT r = WinSendDlgItemMsg(dialog, SETUP_SLIDER, SBM_QUERYRANGE, 0, 0);
    return {SHORT1FROMMR(r), SHORT2FROMMR(r)};
}

// Sends the dialog the message the bar would send. The bar itself is not touched, so any movement
// seen afterwards is the dialog's doing. The position matters for the tracking commands. The
// message is sent, not posted, so its effect is there on return.
void Scroll(HWND dialog, USHORT command, USHORT position = 0) {
    WinSendMsg(dialog, WM_HSCROLL, MPFROMSHORT(SETUP_SLIDER), MPFROM2SHORT(position, command));
}

void Click(HWND dialog, USHORT id) {
    WinSendDlgItemMsg(dialog, id, BM_CLICK, 0, 0);
    Pump();
}

// Ends the modal loop the way the OK or Cancel button would, so a script makes this its last step.
void End(HWND dialog, USHORT button) {
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(button), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
}

// The literal is split because C is a hexadecimal digit and would otherwise be taken into the
// escape. The same holds for F below.
const std::string DEG_C =
    "\xF8"
    "C";
const std::string DEG_F =
    "\xF8"
    "F";

class SetupDialog : public ::testing::Test {
protected:
    // The connection and the window class are made once for all tests here. The two globals are
    // filled in before RegisterResources, and the owner's class must exist before SetUp creates a
    // window of it.
    static void SetUpTestSuite() {
        test_support::HeadlessConnection c = test_support::ConnectHeadless();
        anchorBlock = c.hab;
        messageQueue = c.hmq;
        RegisterResources();
        WinRegisterClass(anchorBlock, "SETUP_OWNER", OwnerProc, 0, 4);
    }

    void SetUp() override {
        // The dialog edits the global settings, so each test starts again from the defaults.
        SetDefaults();
        ULONG flags = FCF_TITLEBAR | FCF_DLGBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "SETUP_OWNER", "Owner", WS_VISIBLE, 0, 0, &owner);
        WinSetWindowPos(frame, HWND_TOP, 50, 50, 200, 150, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    }
    void TearDown() override { WinDestroyWindow(frame); }

    // Opens the dialog; script runs inside its modal loop and must end it.
    bool Run(std::function<void(HWND)> script) {
        bool ran = false;
        // Captures by reference, which works because the script is run inside RunSetupDialog,
        // before this function returns.
        Script() = [&](HWND dialog) {
            ran = true;
            ASSERT_NE(dialog, NULLHANDLE);
            script(dialog);
        };
        // Posted before the dialog opens, so it waits in the queue until the modal loop picks it
        // up. Sending it would run the script at once, with no dialog on screen.
        WinPostMsg(owner, WM_RUN_SCRIPT, 0, 0);
        const bool result = RunSetupDialog(owner, settings);
        // Without this, a dialog that closed before the script ran would let every check inside it
        // pass unseen.
        EXPECT_TRUE(ran);
        // The global handle has to be cleared when the dialog closes.
        EXPECT_EQ(setupDialogWindow, NULLHANDLE);
        return result;
    }

    HWND frame = NULLHANDLE;
    HWND owner = NULLHANDLE;
};

TEST_F(SetupDialog, OpensOnTheRememberedIntervalWithCelsius) {
    const bool changed = Run([](HWND d) {
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_GROUP), "Refresh Interval");
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "2.0 seconds");
        // The bar counts tenths of a second: 2000 ms is position 20, and its range of 10 to 100
        // means 1.0 to 10.0 seconds.
        EXPECT_EQ(BarPosition(d), 20);
        EXPECT_EQ(BarRange(d).first, 10);
        EXPECT_EQ(BarRange(d).last, 100);
        EXPECT_TRUE(IsChecked(d, SETUP_CELSIUS));
        EXPECT_FALSE(IsChecked(d, SETUP_FAHRENHEIT));
        EXPECT_TRUE(IsChecked(d, SETUP_SEL_INTERVAL));
        End(d, DID_OK);
    });
    // OK alone is not enough for a true result; the interval must have changed.
    EXPECT_FALSE(changed);
}

TEST_F(SetupDialog, OpensWithFahrenheitCheckedAloneWhenTheUnitIsFahrenheit) {
    settings.optionFlags &= uint16_t(~OPT_CELSIUS);
    Run([](HWND d) {
        EXPECT_FALSE(IsChecked(d, SETUP_CELSIUS));
        EXPECT_TRUE(IsChecked(d, SETUP_FAHRENHEIT));
        End(d, DID_OK);
    });
    EXPECT_FALSE(settings.optionFlags & OPT_CELSIUS);
}

struct SelectionCase {
    USHORT button;
    const char* title;
    USHORT first, last, position;
    const char* text;
};

TEST_F(SetupDialog, EachSelectionShowsItsTitleRangeAndValue) {
    // Positions use each limit's own unit: 5 on the voltage bar is 0.5%, while 20 on the RPM bar
    // is 20%. The interval comes last because it is already selected on opening, so every click
    // here changes the selection.
    const SelectionCase cases[] = {
        {SETUP_SEL_VOLTAGE, "Voltage Limits", 1, 100, 5, "0.5%"},
        {SETUP_SEL_TEMPERATURE, "Temperature Limits", 30, 80, 60,
         "60\xF8"
         "C"},
        {SETUP_SEL_RPM, "RPM Limits", 5, 50, 20, "20%"},
        {SETUP_SEL_INTERVAL, "Refresh Interval", 10, 100, 20, "2.0 seconds"},
    };
    Run([&](HWND d) {
        for (const SelectionCase& c : cases) {
            Click(d, c.button);
            EXPECT_TRUE(IsChecked(d, c.button)) << c.title;
            EXPECT_EQ(ItemText(d, SETUP_SLIDER_GROUP), c.title);
            EXPECT_EQ(BarRange(d).first, c.first) << c.title;
            EXPECT_EQ(BarRange(d).last, c.last) << c.title;
            EXPECT_EQ(BarPosition(d), c.position) << c.title;
            EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), c.text);
            // The slider object keeps its own minimum and position, which must agree with what the
            // bar reports.
            EXPECT_EQ(setupSlider.minimum, c.first);
            EXPECT_EQ(setupSlider.position, c.position);
        }
        End(d, DID_CANCEL);
    });
}

TEST_F(SetupDialog, VoltageLimitStepsByATenthOfAPercent) {
    Run([](HWND d) {
        Click(d, SETUP_SEL_VOLTAGE);
        Scroll(d, SB_LINERIGHT);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "0.6%");
        EXPECT_EQ(BarPosition(d), 6);
        // A move reaches the working copy at once; settings follows on OK, as the check after the
        // run shows.
        EXPECT_EQ(setupWorkingCopy.voltageLimit, 6);
        End(d, DID_OK);
    });
    EXPECT_EQ(settings.voltageLimit, 6);
}

TEST_F(SetupDialog, TabReachesTheSliderWhoseArrowsThenMoveIt) {
    Run([](HWND d) {
        pm::HeadlessDisplay& screen = *pm::HeadlessDisplay::Current();
        const HWND slider = WinWindowFromID(d, SETUP_SLIDER);
        // Starts from a known control, so a single Tab has to land on the slider.
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(d, SETUP_CELSIUS));
        screen.KeyPress(VK_TAB);
        Pump();
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), slider);
        screen.KeyPress(VK_RIGHT);
        Pump();
        EXPECT_EQ(BarPosition(d), 21);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "2.1 seconds");
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), slider) << "the arrow moved the slider, not the focus";
        screen.KeyPress(VK_TAB);
        Pump();
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(d, SETUP_SEL_INTERVAL));
        // Shift reverses the direction, which shows that the slider can be reached from both
        // sides.
        screen.KeyPress(VK_TAB, 0, KC_SHIFT);
        Pump();
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), slider);
        End(d, DID_OK);
    });
    // Position 21 times 100 ms.
    EXPECT_EQ(settings.refreshInterval, 2100);
}

TEST_F(SetupDialog, HomeAndEndMoveTheSliderToItsEnds) {
    Run([](HWND d) {
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(d, SETUP_SLIDER));
        Click(d, SETUP_SEL_VOLTAGE);
        // Set again after the click, since the keys below go to whichever window has the focus.
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(d, SETUP_SLIDER));
        pm::HeadlessDisplay::Current()->KeyPress(VK_END);
        Pump();
        EXPECT_EQ(BarPosition(d), 100);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "10.0%");
        // The limit is stored in tenths of a percent, so the far end, 10.0%, is 100.
        EXPECT_EQ(setupWorkingCopy.voltageLimit, 100);
        pm::HeadlessDisplay::Current()->KeyPress(VK_HOME);
        Pump();
        EXPECT_EQ(BarPosition(d), 1);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "0.1%");
        EXPECT_EQ(setupWorkingCopy.voltageLimit, 1);
        End(d, DID_OK);
    });
    EXPECT_EQ(settings.voltageLimit, 1);
}

struct RefusedCase {
    USHORT button;
    USHORT start;  // position reached first by tracking
    USHORT command;
};

TEST_F(SetupDialog, MovesPastEitherEndAreRefusedAsAWhole) {
    const RefusedCase cases[] = {
        {SETUP_SEL_VOLTAGE, 5, SB_PAGELEFT},  // 5 - 10 < 1
        {SETUP_SEL_VOLTAGE, 1, SB_LINELEFT},    {SETUP_SEL_RPM, 50, SB_LINERIGHT},
        {SETUP_SEL_RPM, 45, SB_PAGERIGHT},  // 55 > 50
        {SETUP_SEL_INTERVAL, 91, SB_PAGERIGHT},
    };
    Run([&](HWND d) {
        for (const RefusedCase& c : cases) {
            Click(d, c.button);
            // Places the slider directly, so each case starts from its own position without
            // depending on earlier moves.
            setupSlider.SetPosition(c.start);
            Scroll(d, c.command);
            // The bar must stay where it was and not stop at the end: a page left from 5 would
            // reach -5, and the result is 5, not 1.
            EXPECT_EQ(BarPosition(d), c.start) << c.button << " " << c.command;
        }
        // A move that ends exactly on an end is allowed.
        Click(d, SETUP_SEL_RPM);
        // A page is 10, so 40 + 10 lands exactly on the maximum of 50.
        setupSlider.SetPosition(40);
        Scroll(d, SB_PAGERIGHT);
        EXPECT_EQ(BarPosition(d), 50);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "50%");
        Scroll(d, SB_PAGELEFT);
        EXPECT_EQ(BarPosition(d), 40);
        End(d, DID_CANCEL);
    });
}

TEST_F(SetupDialog, TrackingShowsAndStoresThePositionWithoutMovingTheBar) {
    Run([](HWND d) {
        Click(d, SETUP_SEL_RPM);
        // While dragging, the position comes with the message: text and working copy go to 33, the
        // bar still reports 20.
        Scroll(d, SB_SLIDERTRACK, 33);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "33%");
        EXPECT_EQ(setupWorkingCopy.rpmLimit, 33);
        EXPECT_EQ(BarPosition(d), 20);
        // The end of a drag takes the bar's own position.
        Scroll(d, SB_SLIDERPOSITION, 40);
        // The 40 in the message is ignored. The bar was not really dragged and still stands at 20,
        // so text and working copy return to 20.
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "20%");
        EXPECT_EQ(setupWorkingCopy.rpmLimit, 20);
        End(d, DID_OK);
    });
    EXPECT_EQ(settings.rpmLimit, 20);
}

TEST_F(SetupDialog, FahrenheitChangesOnlyTheShownTemperature) {
    const bool changed = Run([](HWND d) {
        Click(d, SETUP_SEL_TEMPERATURE);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "60" + DEG_C);
        Click(d, SETUP_FAHRENHEIT);
        // 60 * 9 / 5 + 32 = 140. The bar stays at 60, as it counts in Celsius whichever unit is
        // shown.
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "140" + DEG_F);
        EXPECT_EQ(BarPosition(d), 60);
        Scroll(d, SB_LINERIGHT);
        // 61 degrees Celsius is 141.8 Fahrenheit, and the fraction is dropped.
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "141" + DEG_F);
        EXPECT_EQ(setupWorkingCopy.temperatureLimit, 61);
        Click(d, SETUP_CELSIUS);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "61" + DEG_C);
        // Leaves Fahrenheit chosen, so that OK has a changed unit to store.
        Click(d, SETUP_FAHRENHEIT);
        End(d, DID_OK);
    });
    EXPECT_FALSE(changed);                     // only a limit changed: no timer restart
    EXPECT_EQ(settings.temperatureLimit, 61);  // always Celsius
    EXPECT_FALSE(settings.optionFlags & OPT_CELSIUS);
    EXPECT_EQ(settings.sliderSelect, SETUP_SEL_TEMPERATURE);
}

TEST_F(SetupDialog, UnitButtonsDoNotTouchTheTextOfAnotherSelection) {
    Run([](HWND d) {
        // The interval is selected, so its text must not be rewritten as a temperature.
        Click(d, SETUP_FAHRENHEIT);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "2.0 seconds");
        End(d, DID_CANCEL);
    });
    // The unit was changed in the dialog and given up with Cancel, so the flag is still set.
    EXPECT_TRUE(settings.optionFlags & OPT_CELSIUS);
}

TEST_F(SetupDialog, ANewIntervalWithOkIsStoredAndReported) {
    const bool changed = Run([](HWND d) {
        Scroll(d, SB_PAGERIGHT);  // 3.0
        // 20 + 10 + 5 steps gives position 35, which is 3.5 seconds and is stored as 3500.
        for (int i = 0; i < 5; ++i) Scroll(d, SB_LINERIGHT);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "3.5 seconds");
        End(d, DID_OK);
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(settings.refreshInterval, 3500);
}

TEST_F(SetupDialog, CancelLeavesEveryFieldAsItWas) {
    const Settings before = settings;
    const bool changed = Run([](HWND d) {
        // Touches a value, the selection, a second value and the unit, so each kind of change has
        // to be given up.
        Scroll(d, SB_PAGERIGHT);
        Click(d, SETUP_SEL_RPM);
        Scroll(d, SB_LINELEFT);
        Click(d, SETUP_FAHRENHEIT);
        End(d, DID_CANCEL);
    });
    EXPECT_FALSE(changed);
    EXPECT_EQ(std::memcmp(&before, &settings, OPTIONS_SIZE), 0);
    EXPECT_EQ(settings.sliderSelect, SETUP_SEL_INTERVAL);
}

TEST_F(SetupDialog, ClosingByOtherMeansIsACancel) {
    const bool changed = Run([](HWND d) {
        Scroll(d, SB_PAGERIGHT);
        WinSendMsg(d, WM_CLOSE, 0, 0);
        // Delivers whatever the close request has posted, so the dialog is finished before the
        // script returns.
        Pump();
    });
    EXPECT_FALSE(changed);
    EXPECT_EQ(settings.refreshInterval, 2000);
}

TEST_F(SetupDialog, AnIntervalBetweenStepsStaysUntilScrolled) {
    // Lies between positions 20 and 21. The division by 100 drops the rest, so the dialog shows
    // 2.0 seconds.
    settings.refreshInterval = 2050;
    EXPECT_FALSE(Run([](HWND d) {
        EXPECT_EQ(BarPosition(d), 20);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "2.0 seconds");
        Click(d, SETUP_SEL_VOLTAGE);
        Scroll(d, SB_LINERIGHT);
        End(d, DID_OK);
    }));
    // OK must not write the rounded 2000 back, since the interval was not scrolled.
    EXPECT_EQ(settings.refreshInterval, 2050);
    EXPECT_TRUE(Run([](HWND d) {
        // The first run ended with the voltage selected and OK remembered that, so the interval
        // has to be chosen again.
        Click(d, SETUP_SEL_INTERVAL);
        Scroll(d, SB_LINELEFT);
        End(d, DID_OK);
    }));
    // The step starts from the bar's position, 20 - 1 = 19, which gives 1900 and not 1950.
    EXPECT_EQ(settings.refreshInterval, 1900);
}

TEST_F(SetupDialog, OkRemembersTheSelectionAndKeepsTheReservedWords) {
    settings.reserved1 = 0x1234;
    settings.reserved2 = 77;
    settings.optionFlags |= 0x0100;  // a bit without meaning
    Run([](HWND d) {
        Click(d, SETUP_SEL_RPM);
        End(d, DID_OK);
    });
    EXPECT_EQ(settings.sliderSelect, SETUP_SEL_RPM);
    EXPECT_EQ(settings.reserved1, 0x1234);
    EXPECT_EQ(settings.reserved2, 77);
    EXPECT_TRUE(settings.optionFlags & 0x0100);
    // A second opening proves that the stored selection is used: button, title and value are those
    // of the RPM limit.
    Run([](HWND d) {
        EXPECT_TRUE(IsChecked(d, SETUP_SEL_RPM));
        EXPECT_FALSE(IsChecked(d, SETUP_SEL_INTERVAL));
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_GROUP), "RPM Limits");
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "20%");
        End(d, DID_CANCEL);
    });
}

TEST_F(SetupDialog, AnUnknownSelectionLeavesTheTemplateAndEditsNothing) {
    settings.sliderSelect = 1234;
    Run([](HWND d) {
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_GROUP), "Refresh Interval");
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "seconds");
        // The template's own range, which none of the four selections has, so the dialog has set
        // nothing on the bar.
        EXPECT_EQ(BarRange(d).first, 5);
        EXPECT_EQ(BarRange(d).last, 50);
        Scroll(d, SB_LINERIGHT);
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "seconds");
        End(d, DID_OK);
    });
    EXPECT_EQ(settings.refreshInterval, 2000);
    // The unknown number is stored back as it was, not replaced by a valid selection.
    EXPECT_EQ(settings.sliderSelect, 1234);
}

// A remembered selection that names another control of the dialog (only a
// hand-edited profile holds one) neither presses it nor changes the unit.
TEST_F(SetupDialog, ASelectionNamingAnotherControlLeavesTheDialogAsTheTemplateSetsIt) {
    for (bool celsius : {true, false}) {
        // Pressing OK or Cancel would close the dialog, and pressing a unit button would change
        // the unit. The slider and its group are controls that cannot stand for a selection
        // either.
        for (USHORT stored : {USHORT(DID_OK), USHORT(DID_CANCEL), USHORT(SETUP_CELSIUS), USHORT(SETUP_FAHRENHEIT),
                              USHORT(SETUP_SLIDER), USHORT(SETUP_SLIDER_GROUP)}) {
            // Each pass needs a fresh record, as the previous one set the selection and perhaps
            // the unit.
            SetDefaults();
            if (!celsius) settings.optionFlags &= uint16_t(~OPT_CELSIUS);
            settings.sliderSelect = stored;
            bool open = false;
            const bool changed = Run([&](HWND d) {
                // Whatever the opening posted has arrived, and the dialog is still up.
                Pump();
                // Kept in a variable outside the script and checked after the run. With DID_OK or
                // DID_CANCEL stored, a simulated press would have closed the dialog by now.
                open = WinIsWindowVisible(d);
                EXPECT_EQ(IsChecked(d, SETUP_CELSIUS), celsius) << stored;
                EXPECT_EQ(IsChecked(d, SETUP_FAHRENHEIT), !celsius) << stored;
                EXPECT_EQ(ItemText(d, SETUP_SLIDER_GROUP), "Refresh Interval") << stored;
                EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "seconds") << stored;
                // The template starts with the interval button checked.
                EXPECT_TRUE(IsChecked(d, SETUP_SEL_INTERVAL)) << stored;
                for (USHORT button : {SETUP_SEL_VOLTAGE, SETUP_SEL_TEMPERATURE, SETUP_SEL_RPM})
                    EXPECT_FALSE(IsChecked(d, button)) << stored << " " << button;
                End(d, DID_CANCEL);
            });
            EXPECT_TRUE(open) << stored;
            EXPECT_FALSE(changed) << stored;
            // Cancel leaves the stored number in place, even though it names no selection.
            EXPECT_EQ(settings.sliderSelect, stored);
            EXPECT_EQ((settings.optionFlags & OPT_CELSIUS) != 0, celsius) << stored;
        }
    }
}

TEST_F(SetupDialog, AValueOutsideItsRangeIsShownWhole) {
    settings.temperatureLimit = 300;  // only a hand-edited profile holds this
    settings.sliderSelect = SETUP_SEL_TEMPERATURE;
    Run([](HWND d) {
        // The bar ends at 80, but the text comes from the stored value and not from a position cut
        // to the range.
        EXPECT_EQ(ItemText(d, SETUP_SLIDER_TEXT), "300" + DEG_C);
        End(d, DID_OK);
    });
    // OK without a scroll keeps 300; bringing it into the range would change a value the user did
    // not touch.
    EXPECT_EQ(settings.temperatureLimit, 300);
}

}  // namespace
