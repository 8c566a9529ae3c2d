/*
 * Checks the readout that fills the sensor slots from the kernel's own sensors, and its place
 * behind the Winbond-class and VIA chips in the selection. A fake sensor table supplies features
 * and logs the reads, while a wrapper round an emulated board pretends that drivers hold the
 * hardware and counts accesses to it. A test installs hardware first and the kernel source second,
 * calls SelectChip to assign features to slots, then takes readings with ReadSelectedSensors. The
 * device-change tests swap the feature list between or during readings. Selection state is global,
 * so the fixture clears it after each test.
 */
#include "sensors/kernel_readout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/hw/emulated/board.h"
#include "platform/hw/hardware.h"
#include "platform/hw/winbond_registers.h"
#include "platform/os/info_seg.h"
#include "sensors/chip_select.h"
#include "sensors/kernel_slots.h"
#include "sensors/port_gate.h"
#include "sensors/via_detect.h"
#include "sensors/via_readout.h"

namespace {

// The kernel's sensors as a table: features, their values, and a record of
// what was read.
class TableSensors : public KernelSensors {
public:
    // Appends a feature and gives it the next handle: the first gets 100, the second 101. The name
    // must contain a digit, because the number is parsed from the first one on ("temp2" gives 2)
    // and atoi cannot take the null that strpbrk returns without one.
    void Add(const char* chip, const char* name, KernelFeatureType type, const char* label, double value,
             bool faulted = false) {
        KernelFeature f;
        f.chip = chip;
        f.name = name;
        f.label = label;
        f.type = type;
        f.number = std::atoi(std::strpbrk(name, "0123456789"));
        f.faulted = faulted;
        f.value = value;
        f.handle = 100 + int(features_.size());  // handles are the source's own, not list indices
        values[f.handle] = value;
        features_.push_back(f);
    }
    const std::vector<KernelFeature>& Features() const override { return features_; }
    // Logs the handle before anything can fail, so refused reads show up in reads too. On failure
    // value is left untouched.
    bool Read(int handle, double& value) override {
        reads.push_back(handle);
        // Fires once, in the middle of a readout. The triggering read itself already succeeds with
        // -999, so a caller that does not check for a change afterwards would keep a wrong value.
        if (handle == changeWhenReading) {
            // The kernel renumbers its devices between this read and the next.
            changeWhenReading = -1;
            changed = true;
            for (const KernelFeature& f : features_) values[f.handle] = -999;  // the old handles reach other devices
        }
        // A handle without an entry in values fails in the same way as one marked unreadable.
        if (unreadable.count(handle) || !values.count(handle)) return false;
        value = values[handle];
        return true;
    }
    // Stays true until Relist clears it; asking does not reset it.
    bool DevicesChanged() override {
        ++changeChecks;
        return changed;
    }
    // Makes next the current list. A test has to fill next beforehand, or the new list is empty.
    // Entries in values for old handles remain, so a stale handle still reads something instead of
    // failing.
    bool Relist() override {
        ++relists;
        changed = false;
        features_ = next;
        return true;
    }
    // The next list: this one's features of the chips kept, each under a new
    // handle that reads value(name).
    template <typename Value>
    void PrepareNext(std::initializer_list<const char*> chips, Value value) {
        // Works from the current list, so calling it again after a Relist adds another 1000:
        // handle 100 becomes 1100, then 2100. The current list and its values stay as they are
        // until Relist.
        next.clear();
        for (KernelFeature f : features_) {
            if (std::find(chips.begin(), chips.end(), f.chip) == chips.end()) continue;
            f.handle += 1000;
            values[f.handle] = value(f.name);
            next.push_back(f);
        }
    }
    std::vector<KernelFeature> next;
    bool changed = false;
    int changeWhenReading = -1;
    int changeChecks = 0;
    int relists = 0;
    // Looks in the current list and returns the first match by name alone. When two chips share a
    // feature name, the one added first is found.
    int Handle(const char* name) const {
        for (const KernelFeature& f : features_)
            if (f.name == name) return f.handle;
        return -1;
    }
    std::map<int, double> values;
    std::set<int> unreadable;
    std::vector<int> reads;

private:
    std::vector<KernelFeature> features_;
};

// Nine features with handles 100 to 108, of which seven fill a slot: in1 has no label of its own
// and temp3 is faulted. The values cover a negative voltage, a fan standing still, a negative
// temperature and fractions that need rounding.
std::shared_ptr<TableSensors> SuperIo() {
    auto s = std::make_shared<TableSensors>();
    using T = KernelFeatureType;
    s->Add("nct6798-isa-0290", "in0", T::VOLTAGE, "Vcore", 1.04);
    s->Add("nct6798-isa-0290", "in1", T::VOLTAGE, "in1", 0.9);  // unlabelled: no slot
    s->Add("nct6798-isa-0290", "in4", T::VOLTAGE, "+5V", 5.04);
    s->Add("nct6798-isa-0290", "in7", T::VOLTAGE, "-12V", -12.0384);
    s->Add("nct6798-isa-0290", "fan1", T::FAN, "fan1", 1204.6);
    s->Add("nct6798-isa-0290", "fan2", T::FAN, "fan2", 0);
    s->Add("nct6798-isa-0290", "temp1", T::TEMPERATURE, "SYSTIN", 35.5);
    s->Add("nct6798-isa-0290", "temp2", T::TEMPERATURE, "CPUTIN", -5);
    s->Add("nct6798-isa-0290", "temp3", T::TEMPERATURE, "AUXTIN0", -128, true);
    return s;
}

// A board seen through wrappers that can say a kernel driver holds its
// Winbond-class ports or is bound to its PCI functions, and that count the
// accesses that then must not happen.
class DriverHeldBoard : public PortBus, public PciHost {
public:
    explicit DriverHeldBoard(std::shared_ptr<EmulatedBoard> board) : board_(std::move(board)) {}
    // Reads and writes both count as touching the Winbond-class ports, 0x290 to 0x297 inclusive;
    // accesses elsewhere pass through uncounted.
    uint8_t In(uint16_t port) override {
        if (port >= 0x290 && port <= 0x297) ++winbondPortAccesses;
        return board_->In(port);
    }
    void Out(uint16_t port, uint8_t value) override {
        if (port >= 0x290 && port <= 0x297) ++winbondPortAccesses;
        board_->Out(port, value);
    }
    // Remembers the last range asked about, so a test can check that the question covered the
    // whole port block. The answer is the same for any range.
    bool HeldByKernelDriver(uint16_t first, uint16_t last) override {
        heldQuery = {first, last};
        return portsHeld;
    }
    bool Present() override { return board_->Present(); }
    // Not counted as a configuration access: finding a function is allowed even when a driver is
    // bound to it, reading or writing its registers is not.
    PciStatus Find(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus, uint8_t& devFunc) override {
        return board_->Find(vendor, device, index, bus, devFunc);
    }
    PciStatus ReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t& value) override {
        ++configAccesses;
        return board_->ReadConfig(bus, devFunc, reg, size, value);
    }
    PciStatus WriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t value) override {
        ++configAccesses;
        return board_->WriteConfig(bus, devFunc, reg, size, value);
    }
    // Gives one answer for all functions, whatever bus and device are asked about.
    bool DriverBound(uint8_t, uint8_t) override { return pciBound; }

    bool portsHeld = false;
    bool pciBound = false;
    int winbondPortAccesses = 0;
    int configAccesses = 0;
    std::pair<uint16_t, uint16_t> heldQuery{};

private:
    std::shared_ptr<EmulatedBoard> board_;
};

class KernelReadoutTest : public ::testing::Test {
protected:
    void SetUp() override { InfoSegInit(); }
    // The hardware is replaced first, which drops the test's sensor source; only then can
    // DetectKernelSensors find nothing and empty the slots. In the other order the slots would be
    // filled again from the old source.
    void TearDown() override {
        InstallHostHardware();
        chipKind = CHIP_NONE;
        DetectKernelSensors();  // no kernel sensors: every slot empty again
        viaIoBase = 0;
        viaState = {};
    }
};

TEST_F(KernelReadoutTest, SelectionOrderIsWinbondThenViaThenKernel) {
    // The last two flags are expectations. With noWinbondPorts true no port access may happen, and
    // with it false at least one must. With noPciConfig true no configuration access may happen,
    // while false demands nothing.
    struct Case {
        const char* what;
        BoardKind board;
        bool kernel, portsHeld, pciBound;
        ChipKind chip;
        bool noWinbondPorts, noPciConfig;
    };
    const Case cases[] = {
        {"the Winbond-class chip wins over the kernel", BoardKind::WINBOND, true, false, false, CHIP_WINBOND, false,
         false},
        {"VIA before the kernel", BoardKind::VIA686, true, false, false, CHIP_VIA, false, false},
        {"the kernel when neither answers", BoardKind::NONE, true, false, false, CHIP_KERNEL, false, false},
        {"nothing at all", BoardKind::NONE, false, false, false, CHIP_NONE, false, false},
        {"ports a driver holds are not probed", BoardKind::WINBOND, true, true, false, CHIP_KERNEL, true, false},
        {"held ports, then VIA", BoardKind::WINBOND_VIA686, true, true, false, CHIP_VIA, true, false},
        {"a VIA function with a driver is left alone", BoardKind::VIA686, true, false, true, CHIP_KERNEL, false, true},
        {"held ports and a bound driver, no kernel sensors", BoardKind::WINBOND_VIA686, false, true, true, CHIP_NONE,
         true, true},
        {"a bound PCI driver does not stop the port probe", BoardKind::WINBOND, true, false, true, CHIP_WINBOND, false,
         true},
    };
    for (const Case& c : cases) {
        // Each case starts without a VIA base or state from the one before.
        viaIoBase = 0;
        viaState = {};
        auto board = std::make_shared<DriverHeldBoard>(std::make_shared<EmulatedBoard>(c.board));
        board->portsHeld = c.portsHeld;
        board->pciBound = c.pciBound;
        // One object serves as both port bus and PCI host, so its counters see both kinds of
        // access.
        InstallHardware(board, board);
        // Has to follow InstallHardware, since installing hardware drops the kernel's sensors.
        if (c.kernel) InstallKernelSensors(SuperIo());
        EXPECT_EQ(SelectChip(), c.chip) << c.what;
        EXPECT_EQ(chipKind, c.chip) << c.what;
        // The range is checked in each case, also on an empty board, so the driver question is
        // asked whatever hardware is there.
        EXPECT_EQ(board->heldQuery, std::make_pair(uint16_t(0x290), uint16_t(0x297))) << c.what;
        if (c.noWinbondPorts) {
            EXPECT_EQ(board->winbondPortAccesses, 0) << c.what;
        } else {
            EXPECT_GT(board->winbondPortAccesses, 0) << c.what << ": the probe ran";
        }
        if (c.noPciConfig) {
            EXPECT_EQ(board->configAccesses, 0) << c.what;
        }
    }
}

// A source may list features and still be no chip: here in0 is labelled only with its own name and
// temp1 is faulted. An entirely empty source gives the same result.
TEST_F(KernelReadoutTest, KernelSensorsThatFillNoSlotAreNoChip) {
    auto s = std::make_shared<TableSensors>();
    s->Add("nct6798-isa-0290", "in0", KernelFeatureType::VOLTAGE, "in0", 1.0);
    s->Add("nct6798-isa-0290", "temp1", KernelFeatureType::TEMPERATURE, "SYSTIN", 30, true);
    InstallNoHardware();
    InstallKernelSensors(s);
    EXPECT_EQ(SelectChip(), CHIP_NONE);
    InstallKernelSensors(std::make_shared<TableSensors>());
    EXPECT_EQ(SelectChip(), CHIP_NONE);
}

TEST_F(KernelReadoutTest, SnapshotConvertsTheSlotFeaturesAndReadsNothingElse) {
    auto s = SuperIo();
    InstallNoHardware();
    InstallKernelSensors(s);
    ASSERT_EQ(SelectChip(), CHIP_KERNEL);
    // Selection may have read features already; only the reads of the snapshot below are to be
    // counted.
    s->reads.clear();
    SensorReadings r;
    std::memset(&r, 0x5A, sizeof r);  // nothing of an earlier snapshot may remain
    ReadSelectedSensors(r);
    // Slot order is VCore, 3.3 V, 5 V, 12 V, -12 V and so on only as far as the filled entries
    // show: in0 is at 0, in4 at 2 and in7 at 5. Voltages are compared exactly, because they pass
    // through without rounding.
    const double volts[6] = {1.04, VOLTS_NOT_AVAILABLE, 5.04, VOLTS_NOT_AVAILABLE, VOLTS_NOT_AVAILABLE, -12.0384};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.volts[i], volts[i]) << i;
    // Fans round to the nearest whole number, 1204.6 to 1205.
    EXPECT_EQ(r.fans[0], 1205);
    EXPECT_EQ(r.fans[1], 0) << "a fan that exists and stands still";
    EXPECT_EQ(r.fans[2], FAN_NOT_AVAILABLE);
    // Temperatures round too, and a half goes up: 35.5 gives 36.
    EXPECT_EQ(r.temps[0], 36);
    // A temperature below zero is kept as 16-bit two's complement: -5 is 0x10000 - 5 = 0xFFFB.
    EXPECT_EQ(r.temps[1], 0xFFFB);
    EXPECT_EQ(r.temps[2], KERNEL_TEMP_NOT_AVAILABLE) << "the faulted sensor fills nothing";
    // A multiset keeps duplicates, so reading a feature twice would fail the comparison just as
    // skipping one would.
    const std::multiset<int> read(s->reads.begin(), s->reads.end());
    const std::multiset<int> slotFeatures = {s->Handle("in0"),  s->Handle("in4"),  s->Handle("in7"),
                                             s->Handle("fan1"), s->Handle("fan2"), s->Handle("temp1"),
                                             s->Handle("temp2")};
    EXPECT_EQ(read, slotFeatures) << "one read per filled slot, by the source's handle";
}

TEST_F(KernelReadoutTest, AFeatureThatCannotBeReadIsNotAvailable) {
    auto s = SuperIo();
    InstallNoHardware();
    InstallKernelSensors(s);
    ASSERT_EQ(SelectChip(), CHIP_KERNEL);
    SensorReadings r{};
    ReadSelectedSensors(r);
    ASSERT_EQ(r.fans[0], 1205);
    // One feature of each kind fails, since voltages, fans and temperatures each have their own
    // marker for a missing value.
    for (const char* name : {"in0", "fan1", "temp1"}) s->unreadable.insert(s->Handle(name));
    // A changed value proves that in4 is read afresh and not repeated from the previous snapshot.
    s->values[s->Handle("in4")] = 5.1;
    ReadSelectedSensors(r);
    EXPECT_EQ(r.volts[0], VOLTS_NOT_AVAILABLE);
    EXPECT_EQ(r.fans[0], FAN_NOT_AVAILABLE);
    EXPECT_EQ(r.temps[0], KERNEL_TEMP_NOT_AVAILABLE);
    EXPECT_EQ(r.volts[2], 5.1) << "the others go on";
    s->unreadable.clear();
    ReadSelectedSensors(r);
    EXPECT_EQ(r.fans[0], 1205) << "and come back";
}

// Values of the new list: in4 at 5.2 V, fan1 at 1500 rpm, the rest as before.
double Renumbered(const std::string& name) {
    // Features not named here, such as in7, fan2 and temp2, read 20.
    return name == "in4" ? 5.2 : name == "fan1" ? 1500 : name == "temp1" ? 35.5 : name == "in0" ? 1.04 : 20;
}

TEST_F(KernelReadoutTest, SlotsFindTheirFeaturesAgainByNameWhenTheDevicesChange) {
    auto s = SuperIo();
    // Shares the name in4 with the chip that fills the 5V slot, so a match by feature name without
    // the chip would be ambiguous. Being added last, it leaves Handle("in4") pointing at the first
    // chip.
    s->Add("it8728-isa-0228", "in4", KernelFeatureType::VOLTAGE, "in4", 7.7);  // holds no slot
    InstallNoHardware();
    InstallKernelSensors(s);
    ASSERT_EQ(SelectChip(), CHIP_KERNEL);
    SensorReadings r{};
    for (int i = 0; i < 3; ++i) ReadSelectedSensors(r);
    EXPECT_EQ(s->relists, 0) << "nothing changed: no new list";
    EXPECT_GE(s->changeChecks, 3);

    // Renumbered: the old handles reach other devices, the new list has the chip again.
    s->PrepareNext({"nct6798-isa-0290", "it8728-isa-0228"}, Renumbered);
    // Handle still searches the old list, so this spoils handles 100, 102 and 104. The new ones,
    // from 1100 on, already have their values; a result of -999 would mean a stale handle was
    // used.
    for (int h : {s->Handle("in0"), s->Handle("in4"), s->Handle("fan1")}) s->values[h] = -999;
    s->changed = true;
    s->reads.clear();
    ReadSelectedSensors(r);
    EXPECT_EQ(s->relists, 1);
    EXPECT_EQ(r.volts[0], 1.04);
    EXPECT_EQ(r.volts[2], 5.2);
    EXPECT_EQ(r.fans[0], 1500);
    ASSERT_FALSE(s->reads.empty());
    // Old handles end at 109 and new ones begin at 1100, so 1000 separates the two lists.
    EXPECT_GE(s->reads.back(), 1000) << "the last reads go through the new list's handles";
    EXPECT_EQ(SelectedSlotSource("5V")->chip, "nct6798-isa-0290") << "the slot keeps its source";
    EXPECT_TRUE(SelectedSlotPresent("5V"));

    // The chip goes: its slots are not available, and nothing of the other chip
    // is read in their place.
    s->PrepareNext({"it8728-isa-0228"}, Renumbered);
    s->changed = true;
    s->reads.clear();
    ReadSelectedSensors(r);
    // The remaining chip's in4 would read 5.2, so taking it by mistake would show up here.
    EXPECT_EQ(r.volts[2], VOLTS_NOT_AVAILABLE);
    EXPECT_EQ(r.fans[0], FAN_NOT_AVAILABLE);
    EXPECT_EQ(r.temps[0], KERNEL_TEMP_NOT_AVAILABLE);
    // The slot now has a source that is not present. The source is remembered while the chip is
    // away, which is what lets the slot find it again later.
    EXPECT_FALSE(SelectedSlotPresent("5V"));
    s->reads.clear();
    ReadSelectedSensors(r);
    EXPECT_TRUE(s->reads.empty()) << "a slot whose device has gone reads nothing";
    EXPECT_EQ(s->relists, 2) << "no new list while nothing changes";
    ASSERT_NE(SelectedSlotSource("5V"), nullptr);

    // And comes back.
    s->next = SuperIo()->Features();
    for (KernelFeature& f : s->next) {
        f.handle += 5000;
        s->values[f.handle] = Renumbered(f.name);
    }
    s->changed = true;
    ReadSelectedSensors(r);
    EXPECT_EQ(r.volts[2], 5.2);
    EXPECT_EQ(r.fans[0], 1500);
    EXPECT_TRUE(SelectedSlotPresent("5V"));
}

TEST_F(KernelReadoutTest, ReadsTakenWhileTheDevicesChangeAreTakenAgain) {
    auto s = SuperIo();
    InstallNoHardware();
    InstallKernelSensors(s);
    ASSERT_EQ(SelectChip(), CHIP_KERNEL);
    s->PrepareNext({"nct6798-isa-0290"}, Renumbered);
    // The change strikes at handle 100, which returns -999. For the values below to come out, that
    // read must be thrown away, the list fetched again and in0 read through handle 1100.
    s->changeWhenReading = s->Handle("in0");
    SensorReadings r{};
    ReadSelectedSensors(r);
    EXPECT_EQ(s->relists, 1);
    EXPECT_EQ(r.volts[0], 1.04);
    EXPECT_EQ(r.volts[2], 5.2);
    EXPECT_EQ(r.fans[0], 1500);
    EXPECT_EQ(r.temps[0], 36);

    // Devices that never hold still give nothing rather than a mixture.
    struct Restless : TableSensors {
        bool DevicesChanged() override { return true; }
        bool Relist() override { return true; }
    };
    auto restless = std::make_shared<Restless>();
    restless->Add("nct6798-isa-0290", "in0", KernelFeatureType::VOLTAGE, "Vcore", 1.04);
    InstallKernelSensors(restless);
    ASSERT_EQ(SelectChip(), CHIP_KERNEL);
    ReadSelectedSensors(r);
    // The feature itself stays readable at 1.04, and r still holds 1.04 from the earlier readout.
    // The marker therefore has to be written because of the unrest alone.
    EXPECT_EQ(r.volts[0], VOLTS_NOT_AVAILABLE);
}

TEST_F(KernelReadoutTest, UsersChoicesAndOriginsReachTheSources) {
    auto s = SuperIo();
    InstallNoHardware();
    InstallKernelSensors(s);
    KernelSlotChoices choices;
    // Gives the first temperature slot temp2 instead of the temp1 it would get by itself, and the
    // line after it keeps slot 0, VCore, deliberately empty.
    choices[KERNEL_FIRST_TEMP_SLOT] = {KernelSlotChoice::Kind::FEATURE, "nct6798-isa-0290", "temp2"};
    choices[0] = {KernelSlotChoice::Kind::NONE, "", ""};
    SetKernelSlotChoices(choices);
    ASSERT_EQ(SelectChip(), CHIP_KERNEL);
    // Clears the global choices for later tests. This must wait until SelectChip has used them,
    // and the checks below show that the assignments already made stay in force.
    SetKernelSlotChoices({});
    EXPECT_EQ(SelectedSlotSource("Temp1")->feature, "temp2");
    EXPECT_EQ(SelectedSlotOrigin("Temp1"), KernelSlotOrigin::CHOSEN);
    EXPECT_EQ(SelectedSlotSource("VCore"), nullptr);
    // A slot the user emptied counts as CHOSEN, although it has no source; Fan3 below is EMPTY
    // because no feature fits it.
    EXPECT_EQ(SelectedSlotOrigin("VCore"), KernelSlotOrigin::CHOSEN);
    EXPECT_EQ(SelectedSlotOrigin("Fan1"), KernelSlotOrigin::AUTOMATIC);
    EXPECT_EQ(SelectedSlotOrigin("Fan3"), KernelSlotOrigin::EMPTY);
    EXPECT_EQ(SelectedSlotSource("Temp2")->feature, "temp1") << "the rules go on around the choice";
}

TEST_F(KernelReadoutTest, SlotSourcesOfTheSelectedChip) {
    InstallNoHardware();
    InstallKernelSensors(SuperIo());
    ASSERT_EQ(SelectChip(), CHIP_KERNEL);
    const struct {
        const char* slot;
        const char* feature;
        const char* label;
    } filled[] = {
        {"VCore", "in0", "Vcore"}, {"5V", "in4", "+5V"},         {"M12V", "in7", "-12V"},      {"Fan1", "fan1", "fan1"},
        {"Fan2", "fan2", "fan2"},  {"Temp1", "temp1", "SYSTIN"}, {"Temp2", "temp2", "CPUTIN"},
    };
    for (const auto& f : filled) {
        const SlotSource* source = SelectedSlotSource(f.slot);
        ASSERT_NE(source, nullptr) << f.slot;
        EXPECT_EQ(source->chip, "nct6798-isa-0290") << f.slot;
        EXPECT_EQ(source->feature, f.feature) << f.slot;
        EXPECT_EQ(source->label, f.label) << f.slot;
    }
    // Besides the slots left unfilled, this tries names that are no slots: "vcore" shows that case
    // matters, and "Temp4" lies past the last temperature.
    for (const char* empty : {"3_3V", "M5V", "12V", "Fan3", "Temp3", "vcore", "Temp4", ""})
        EXPECT_EQ(SelectedSlotSource(empty), nullptr) << empty;
    EXPECT_EQ(SelectedSlotSource(nullptr), nullptr);

    // Only the kernel's sensors have sources.
    InstallBoard(std::make_shared<EmulatedBoard>(BoardKind::WINBOND));
    ASSERT_EQ(SelectChip(), CHIP_WINBOND);
    EXPECT_EQ(SelectedSlotSource("VCore"), nullptr);
}

TEST_F(KernelReadoutTest, KernelModeReachesNoPortAndNoPciFunction) {
    InstallNoHardware();
    // With no hardware installed a port reads as all ones, so the probes below find no chip.
    EXPECT_EQ(ActivePortBus()->In(WINBOND_INDEX_PORT), 0xFF);
    EXPECT_FALSE(ActivePciHost()->Present());
    EXPECT_FALSE(WinBIO::Chip_EXIST());
    EXPECT_FALSE(DetectViaMonitor());
    EXPECT_EQ(ActiveKernelSensors(), nullptr) << "installing hardware drops the kernel's sensors";
}

}  // namespace
