// The Sources dialog on the headless display: picking a feature, none, back
// to automatic, Cancel, the legacy chips' fixed sources, the keyboard, and
// the choice reaching the slots and the tips once the monitor thread serves
// it. The steps run inside the dialog's modal loop.
#include "monitor/sources_dialog.h"

#include <cstring>
#include <filesystem>
#include <map>

#include "appbase/control_helpers.h"
#include "monitor/reading_history.h"
#include "monitor/reading_tip.h"
#include "platform/os/startup_data.h"
#include "platform/pm/display/headless_display.h"
#include "platform/pm/pm_internal.h"
#include "settings/kernel_sources.h"
#include "settings/profile.h"
#include "tests/monitor/main_window_fixture.h"
#include "tests/support/test_files.h"

namespace testing_main_window {
namespace {

// The kernel's sensors as a table.
class TableSensors : public KernelSensors {
public:
    // The name must contain a digit, since the number is read from the first one on: "fan2" gives
    // 2.
    void Add(const char* chip, const char* name, KernelFeatureType type, const char* label, double value) {
        KernelFeature f;
        f.chip = chip;
        f.name = name;
        f.label = label;
        f.type = type;
        f.number = std::atoi(std::strpbrk(name, "0123456789"));
        // Handles start at 10, so a list position passed by mistake for a handle finds nothing in
        // a table this small. They stay unique because no feature is ever removed.
        f.handle = 10 + int(features_.size());
        values_[f.handle] = value;
        features_.push_back(f);
    }
    const std::vector<KernelFeature>& Features() const override { return features_; }
    // An unknown handle returns false and leaves value as it was.
    bool Read(int handle, double& value) override {
        auto it = values_.find(handle);
        if (it == values_.end()) return false;
        value = it->second;
        return true;
    }

private:
    // The order of adding is the order in which the dialog lists the features of a kind.
    std::vector<KernelFeature> features_;
    std::map<int, double> values_;
};

// Three chips each have a temp1, so a feature is identified only by chip and name together. SYSTIN
// is added before Tctl, yet the tests expect Tctl in Temp1: the automatic rules do not simply take
// the first temperature.
std::shared_ptr<TableSensors> Desktop() {
    auto s = std::make_shared<TableSensors>();
    s->Add("nct6798-isa-0290", "in0", KernelFeatureType::VOLTAGE, "Vcore", 1.04);
    s->Add("nct6798-isa-0290", "fan1", KernelFeatureType::FAN, "fan1", 1205);
    s->Add("nct6798-isa-0290", "fan2", KernelFeatureType::FAN, "fan2", 887);
    s->Add("nct6798-isa-0290", "temp1", KernelFeatureType::TEMPERATURE, "SYSTIN", 35);
    s->Add("k10temp-pci-00c3", "temp1", KernelFeatureType::TEMPERATURE, "Tctl", 46);
    s->Add("nvme-pci-0100", "temp1", KernelFeatureType::TEMPERATURE, "Composite", 39);
    return s;
}

// Slot numbers, used both as indexes into KERNEL_SLOT_NAMES and as offsets from
// SOURCES_FIRST_SLOT.
constexpr int FAN1 = 6, TEMP1 = 9, TEMP2 = 10;

// Each test sets up the chip, loads the main window, then passes RunDialog the steps to carry out
// in the open dialog. What OK did is checked after RunDialog returns, because choices take effect
// only when the request is served.
class SourcesDialog : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // OK writes the choice into the profile of the current folder.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(scratch.Path());
        // Choices and sensors are globals that outlive a test, so both ends of the fixture reset
        // them.
        kernelSources = KernelSources{};
        SetKernelSlotChoices(KernelSlotChoices{});
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        // The fixture's members are destroyed after TearDown, so the process has left the scratch
        // folder before the scratch object goes.
        std::filesystem::current_path(previous);
        InstallKernelSensors(nullptr);
        SetKernelSlotChoices(KernelSlotChoices{});
        kernelSources = KernelSources{};
        readingHistory.Clear();
    }
    // Sensors and choices must be in place before DetectKernelSensors, which assigns the slots
    // from them. The kernel tests call this before Load, so the window starts with the slots
    // already assigned.
    void UseKernel(const KernelSlotChoices& choices = {}) {
        InstallKernelSensors(Desktop());
        SetKernelSlotChoices(choices);
        chipKind = CHIP_KERNEL;
        ASSERT_TRUE(DetectKernelSensors());
    }
    static pm::HeadlessDisplay* Screen() { return pm::HeadlessDisplay::Current(); }
    // The open Sources dialog, its listing served as the monitor thread would.
    static HWND OpenDialog() {
        // The dialog is found as the active window; looking for one of its own controls shows that
        // it is not some other window.
        HWND d = WinQueryActiveWindow(HWND_DESKTOP);
        EXPECT_NE(WinWindowFromID(d, SOURCES_SCROLL), NULLHANDLE) << "the Sources dialog is not active";
        // Serving comes before dispatching, so that whatever it posts to the dialog is handled
        // before a step reads the rows.
        ServeSourceRequests();
        test_support::DispatchQueued(anchorBlock);
        return d;
    }
    static std::string Text(HWND d, USHORT id) {
        // A text longer than 255 characters would be cut here; the empty start value makes a
        // failed query read as an empty text.
        char buffer[256] = "";
        WinQueryDlgItemText(d, id, sizeof buffer, buffer);
        return buffer;
    }
    // The queue is emptied after the click, so the next step already sees its effect.
    static void Click(HWND d, USHORT id) {
        ASSERT_TRUE(Screen()->ClickWindow(WinWindowFromID(d, id)));
        test_support::DispatchQueued(anchorBlock);
    }
    // The choice row whose text starts with prefix, or -1.
    static int Row(HWND d, const std::string& prefix) {
        // rfind with position 0 tests only the start of the text. The first match wins, so a
        // prefix must be long enough to tell features of one chip apart.
        for (int r = 0; r < SOURCES_CHOICE_ROWS; ++r)
            if (Text(d, USHORT(SOURCES_FIRST_CHOICE + r)).rfind(prefix, 0) == 0) return r;
        return -1;
    }
    // The slot is clicked first because the choice rows are refilled for the selected slot; a row
    // number found earlier could mean another feature.
    static void Pick(HWND d, int slot, const std::string& prefix) {
        Click(d, USHORT(SOURCES_FIRST_SLOT + slot));
        const int r = Row(d, prefix);
        ASSERT_GE(r, 0) << prefix;
        Click(d, USHORT(SOURCES_FIRST_CHOICE + r));
    }
    // Runs the dialog from the menu command with these steps inside it, then
    // serves what it asked of the monitor thread; true when choices came.
    bool RunDialog(std::function<void(HWND)> inside) {
        // The step is posted before the command because Command does not return until the dialog
        // closes; the dialog's modal loop picks the step up. Every step must therefore end with
        // OK, Cancel or Enter.
        PostStep([inside] { inside(OpenDialog()); });
        EXPECT_EQ(Command(CMD_SOURCES), 0u);
        // Serving again stands for the monitor thread's next turn. It returns false after Cancel
        // or an OK without a change, and Pump then lets the main window react.
        const bool applied = ServeSourceRequests();
        Pump();
        return applied;
    }
    test_support::ScratchDir scratch{"sources-dialog"};
    std::filesystem::path previous;

    // Null means that the slot is empty. The origin tells the two cases apart: CHOSEN with a null
    // source is a deliberate None, AUTOMATIC means that no feature fitted.
    static const SlotSource* Source(int slot) { return SelectedSlotSource(KERNEL_SLOT_NAMES[slot]); }
    static KernelSlotOrigin Origin(int slot) { return SelectedSlotOrigin(KERNEL_SLOT_NAMES[slot]); }
};

TEST_F(SourcesDialog, ListsEverySlotAndTheFeaturesOfTheSlotsKindWithValues) {
    UseKernel();
    Load();
    RunDialog([](HWND d) {
        EXPECT_EQ(Text(d, SOURCES_FIRST_SLOT + 0), "VCore: nct6798 Vcore (automatic)");
        EXPECT_EQ(Text(d, SOURCES_FIRST_SLOT + TEMP1), "Temp1: k10temp Tctl (automatic)");
        // The table has no second voltage, so this slot stays empty under the rules and is still
        // marked automatic.
        EXPECT_EQ(Text(d, SOURCES_FIRST_SLOT + 1), "+3.3V: none (automatic)");
        Click(d, SOURCES_FIRST_SLOT + TEMP2);
        EXPECT_EQ(Text(d, SOURCES_CHOICE_GROUP), "Source of Temp2");
        EXPECT_EQ(Text(d, SOURCES_FIRST_CHOICE + 0), "Automatic");
        EXPECT_EQ(Text(d, SOURCES_FIRST_CHOICE + 1), "None");
        // Rows 0 and 1 are fixed, so features start at row 2. The three temperatures take rows 2
        // to 4, which makes row 5 the first one disabled.
        EXPECT_EQ(Text(d, SOURCES_FIRST_CHOICE + 2),
                  "nct6798-isa-0290 SYSTIN (temp1): 35 \xF8"
                  "C");
        EXPECT_EQ(Text(d, SOURCES_FIRST_CHOICE + 3),
                  "k10temp-pci-00c3 Tctl (temp1): 46 \xF8"
                  "C");
        EXPECT_EQ(Text(d, SOURCES_FIRST_CHOICE + 4),
                  "nvme-pci-0100 Composite (temp1): 39 \xF8"
                  "C");
        EXPECT_FALSE(IsControlEnabled(d, SOURCES_FIRST_CHOICE + 5));  // rows beyond the list
        EXPECT_TRUE(IsChecked(d, SOURCES_FIRST_CHOICE + 0));          // Temp2 follows the rules
        Click(d, SOURCES_FIRST_SLOT + FAN1);
        // fan2 is the second fan, hence row 2 + 1 = 3; the voltage and the temperatures take up no
        // rows here.
        EXPECT_EQ(Row(d, "nct6798-isa-0290 fan2: 887 rpm"), 3);
        WinSendMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
    });
}

TEST_F(SourcesDialog, OkAppliesAPickNoneAndAutomaticAtOnce) {
    KernelSlotChoices start{};
    // Temp2 starts with a chosen feature, so that going back to Automatic is a real change.
    start[TEMP2] = {KernelSlotChoice::Kind::FEATURE, "nvme-pci-0100", "temp1"};
    UseKernel(start);
    Load();
    ASSERT_EQ(Source(TEMP2)->chip, "nvme-pci-0100");
    EXPECT_TRUE(RunDialog([](HWND d) {
        Pick(d, TEMP1, "nct6798-isa-0290 SYSTIN");
        // The slot's row shows the pick before OK, while the source in use is still the old one.
        EXPECT_EQ(Text(d, SOURCES_FIRST_SLOT + TEMP1), "Temp1: nct6798 SYSTIN (chosen)");
        Pick(d, FAN1, "None");
        Pick(d, TEMP2, "Automatic");
        Click(d, DID_OK);
    }));
    // Asserted, not just expected, because the next lines dereference it.
    ASSERT_NE(Source(TEMP1), nullptr);
    EXPECT_EQ(Source(TEMP1)->chip, "nct6798-isa-0290");
    EXPECT_EQ(Source(TEMP1)->feature, "temp1");
    EXPECT_EQ(Origin(TEMP1), KernelSlotOrigin::CHOSEN);
    EXPECT_EQ(Source(FAN1), nullptr);
    EXPECT_EQ(Origin(FAN1), KernelSlotOrigin::CHOSEN);
    EXPECT_EQ(Origin(TEMP2), KernelSlotOrigin::AUTOMATIC);
    // Kept for the profile, and the window follows: the box of the slot
    // chosen empty is disabled.
    EXPECT_TRUE(kernelSources.kept);
    // Only chosen slots are written, in slot order. Temp2 went back to automatic and so has no
    // line.
    EXPECT_EQ(FormatKernelSources(kernelSources.choices), "Fan1 none\nTemp1 nct6798-isa-0290 temp1\n");
    // ... and in the profile at once, for torvis-read.
    EXPECT_NE(test_support::ReadFile(scratch.Path() / ProfileFileName(StartupArgument0())).find("\nKernelSources="),
              std::string::npos);
    EXPECT_FALSE(IsControlEnabled(dialog, CHK_FAN1));
    // The tips name the new source from the next cycle on (which notes the
    // sources first).
    NoteSlotSources();
    EXPECT_EQ(readingHistory.View(TEMP1, 10).source, "nct6798 SYSTIN");
    EXPECT_EQ(readingHistory.View(TEMP1, 10).origin, "chosen");
}

TEST_F(SourcesDialog, CancelChangesNothing) {
    UseKernel();
    Load();
    // The pick changes only the dialog's own copy of the choices, which Cancel drops. That no
    // profile file exists shows that nothing was written either.
    EXPECT_FALSE(RunDialog([](HWND d) {
        Pick(d, TEMP1, "nvme-pci-0100");
        Click(d, DID_CANCEL);
    }));
    EXPECT_EQ(Source(TEMP1)->chip, "k10temp-pci-00c3");
    EXPECT_FALSE(kernelSources.kept);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / ProfileFileName(StartupArgument0())));
}

TEST_F(SourcesDialog, OkWithoutAChangeAsksNothing) {
    UseKernel();
    Load();
    EXPECT_FALSE(RunDialog([](HWND d) {
        // Temp1 is automatic already, so the choices at OK equal those at the start and no request
        // is made.
        Pick(d, TEMP1, "Automatic");
        Click(d, DID_OK);
    }));
    EXPECT_FALSE(kernelSources.kept);
}

TEST_F(SourcesDialog, AnAbsentChoiceIsShownAndKept) {
    KernelSlotChoices start{};
    // The table has no such chip, so the slot runs on the rules' pick while the choice stays
    // stored. The dialog must show the stored choice: showing k10temp would let a plain OK
    // overwrite it.
    start[TEMP1] = {KernelSlotChoice::Kind::FEATURE, "gone-isa-0a00", "temp3"};
    UseKernel(start);
    Load();
    EXPECT_EQ(Source(TEMP1)->chip, "k10temp-pci-00c3");  // the rules fill in
    EXPECT_FALSE(RunDialog([](HWND d) {
        EXPECT_EQ(Text(d, SOURCES_FIRST_SLOT + TEMP1), "Temp1: gone-isa-0a00 temp3 (chosen, not there)");
        Click(d, SOURCES_FIRST_SLOT + TEMP1);
        // The absent feature gets a row of its own, so the stored choice has a button to be
        // checked.
        const int r = Row(d, "gone-isa-0a00 temp3: not there");
        ASSERT_GE(r, 0);
        EXPECT_TRUE(IsChecked(d, USHORT(SOURCES_FIRST_CHOICE + r)));
        Click(d, DID_OK);
    }));
}

TEST_F(SourcesDialog, TheKeyboardMovesThroughSlotsAndChoices) {
    UseKernel();
    Load();
    EXPECT_TRUE(RunDialog([](HWND d) {
        // Focus is placed directly on Temp1, so the test does not depend on where the dialog puts
        // it at first.
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(d, SOURCES_FIRST_SLOT + TEMP1));
        test_support::DispatchQueued(anchorBlock);
        Screen()->KeyPress(VK_DOWN);
        test_support::DispatchQueued(anchorBlock);
        EXPECT_TRUE(IsChecked(d, SOURCES_FIRST_SLOT + TEMP2));
        EXPECT_EQ(Text(d, SOURCES_CHOICE_GROUP), "Source of Temp2");
        // Tab leaves the slots as one group and lands on the checked choice, Automatic, not on the
        // next slot.
        Screen()->KeyPress(VK_TAB);
        test_support::DispatchQueued(anchorBlock);
        EXPECT_TRUE(pm::HasFocus(WinWindowFromID(d, SOURCES_FIRST_CHOICE + 0)));
        Screen()->KeyPress(VK_DOWN);  // None
        test_support::DispatchQueued(anchorBlock);
        EXPECT_TRUE(IsChecked(d, SOURCES_FIRST_CHOICE + 1));
        // Enter on a choice button acts as OK: the dialog closes and the choice of None is served.
        Screen()->KeyPress(VK_ENTER);
        test_support::DispatchQueued(anchorBlock);
    }));
    EXPECT_EQ(Source(TEMP2), nullptr);
    EXPECT_EQ(Origin(TEMP2), KernelSlotOrigin::CHOSEN);
}

TEST_F(SourcesDialog, LegacyChipsShowFixedSourcesAndNoChoice) {
    // Without UseKernel the fixture's Winbond-class chip stays selected. Its slots have fixed
    // sources, so their rows carry no origin and OK has nothing to ask.
    Load();
    EXPECT_FALSE(RunDialog([](HWND d) {
        EXPECT_EQ(Text(d, SOURCES_FIRST_SLOT + 0), "VCore: Winbond-class VCore");
        EXPECT_EQ(Text(d, SOURCES_FIRST_SLOT + TEMP1), "Temp1: Winbond-class Temp1");
        for (int r = 0; r < SOURCES_CHOICE_ROWS; ++r)
            EXPECT_FALSE(IsControlEnabled(d, USHORT(SOURCES_FIRST_CHOICE + r))) << r;
        Click(d, DID_OK);
    }));
    EXPECT_FALSE(kernelSources.kept);
}

TEST_F(SourcesDialog, TheTipOfABoxNamesItsSlotAndSource) {
    UseKernel();
    Load();
    // Two cycles' worth of the slot's history, as the cycle records it.
    NoteSlotSources();
    // The sources are noted before recording because a change of source would clear the points.
    // The value takes the cycle's own path, from degrees to the slot's word to the shown text.
    for (int i = 0; i < 2; ++i) readingHistory.Record(TEMP1, FormatTemperature(KernelSlotTemperature(46)));
    const HWND tip = ReadingTipWindow();
    ASSERT_NE(tip, NULLHANDLE);
    int x = 0, y = 0;
    ASSERT_TRUE(pm::HeadlessDisplay::CentreOf(WinWindowFromID(dialog, CHK_TEMP1), &x, &y));
    Screen()->MoveTo(x, y);
    // The tip need not appear at once, so messages are dispatched until it has a tool.
    ASSERT_TRUE(test_support::DispatchUntil(anchorBlock, [&] { return WinQueryTipTool(tip) != NULLHANDLE; }));
    EXPECT_EQ(WinQueryTipTool(tip), WinWindowFromID(dialog, CHK_TEMP1));
    const HistoryView v = readingHistory.View(TEMP1, 600);
    EXPECT_EQ(ReadingTipText(v),
              "Temp1: k10temp Tctl (automatic)\nLowest 46 \xF8"
              "C, highest 46 \xF8"
              "C");
    // Both equal readings are kept as points, though lowest and highest are the same.
    EXPECT_EQ(v.recent.size(), 2u);
    // A menu opening takes it away.
    WinSendMsg(dialog, WM_BUTTON2DOWN, MPFROM2SHORT(5, 5), 0);
    ASSERT_TRUE(test_support::DispatchUntil(anchorBlock, [&] { return WinQueryTipTool(tip) == NULLHANDLE; }));
    // The menu is closed again so that it does not stay open into TearDown.
    WinSendMsg(popupMenuWindow, MM_ENDMENUMODE, 0, 0);
    Pump();
}

}  // namespace
}  // namespace testing_main_window
