/*
 * Runs the port routines against a recording bus and compares the exact sequence of port reads,
 * port writes and sleeps. A read takes the next scripted value of its port and, when there is
 * none, the port's default. Sleeps go through a hook into the same record, so their place between
 * the port accesses is checked too.
 */
#include "sensors/port_gate.h"

#include <gtest/gtest.h>

#include "platform/hw/hardware.h"
#include "platform/hw/recording_port_bus.h"
#include "platform/os/dos_sleep.h"

namespace {

constexpr uint16_t INDEX = WINBOND_INDEX_PORT;
constexpr uint16_t DATA = WINBOND_DATA_PORT;

class PortGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus = std::make_shared<RecordingPortBus>();
        InstallHardware(bus, nullptr);
        // The hook holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is gone.
        SetDosSleepHook([this](ULONG ms) { bus->RecordSleep(ms); });
    }
    void TearDown() override {
        SetDosSleepHook(nullptr);
        InstallHostHardware();
        // The base is global and would otherwise carry over into the next test.
        viaIoBase = 0;
    }
    // Compares the whole record, so an additional access fails as much as a missing one. Text
    // makes the difference readable.
    void ExpectEvents(const std::vector<PortEvent>& expected) {
        std::vector<std::string> got, want;
        for (const PortEvent& e : bus->Events()) got.push_back(ToString(e));
        for (const PortEvent& e : expected) want.push_back(ToString(e));
        EXPECT_EQ(got, want);
    }
    std::shared_ptr<RecordingPortBus> bus;
};

TEST_F(PortGateTest, ChipExistWritesIndexReadsDataThenComparesIndexPort) {
    struct Case {
        uint8_t readBack;
        uint8_t expected;
    };
    // The whole byte must equal the index written: 0xA0 is 0x20 with the busy bit set and already
    // counts as no chip.
    for (Case c : {Case{0x20, 1}, Case{0xA0, 0}, Case{0xFF, 0}, Case{0x00, 0}, Case{0x21, 0}}) {
        bus->Clear();
        bus->Script(DATA, {0x5A});
        bus->Script(INDEX, {c.readBack});
        EXPECT_EQ(WinBIO::Chip_EXIST(), c.expected) << "index port read back " << int(c.readBack);
        // No busy wait and no sleep, even when the busy flag is set.
        ExpectEvents({PortOut(INDEX, 0x20), PortIn(DATA, 0x5A), PortIn(INDEX, c.readBack)});
    }
}

TEST_F(PortGateTest, ChipReadWaitsForBusyFlagThenLatchesIndexAndReadsData) {
    // Bit 7 is the busy flag: 0x80 and 0xA7 each cost a sleep, 0x27 ends the wait.
    bus->Script(INDEX, {0x80, 0xA7, 0x27});
    bus->Script(DATA, {0x42});
    EXPECT_EQ(WinBIO::Chip_READ(0x27), 0x42);
    ExpectEvents({PortIn(INDEX, 0x80), PortSleep(10), PortIn(INDEX, 0xA7), PortSleep(10), PortIn(INDEX, 0x27),
                  PortOut(INDEX, 0x27), PortIn(DATA, 0x42)});
}

TEST_F(PortGateTest, ChipWriteWaitsForBusyFlagThenWritesIndexAndValue) {
    bus->Script(INDEX, {0xCE, 0x4E});
    WinBIO::Chip_WRITE(0x4E, 0x81);
    ExpectEvents({PortIn(INDEX, 0xCE), PortSleep(10), PortIn(INDEX, 0x4E), PortOut(INDEX, 0x4E), PortOut(DATA, 0x81)});
}

TEST_F(PortGateTest, StuckBusyFlagEndsTheWaitAfterTheBoundAndTheAccessGoesAhead) {
    // 0xA0 has bit 7 set, so each poll finds the chip busy.
    bus->Default(INDEX, 0xA0);
    bus->Script(DATA, {0x99});
    EXPECT_EQ(WinBIO::Chip_READ(0x20), 0x99);
    std::vector<PortEvent> expected;
    for (int i = 0; i < CHIP_BUSY_POLL_LIMIT; ++i) {
        expected.push_back(PortIn(INDEX, 0xA0));
        expected.push_back(PortSleep(CHIP_BUSY_POLL_MS));
    }
    expected.push_back(PortOut(INDEX, 0x20));
    expected.push_back(PortIn(DATA, 0x99));
    ExpectEvents(expected);

    bus->Clear();
    WinBIO::Chip_WRITE(0x4E, 0x80);
    size_t sleeps = 0;
    for (const PortEvent& e : bus->Events()) sleeps += e.kind == PortEvent::SLEEP;
    EXPECT_EQ(sleeps, size_t(CHIP_BUSY_POLL_LIMIT));
    EXPECT_EQ(ToString(bus->Events().back()), ToString(PortOut(DATA, 0x80)));
}

TEST_F(PortGateTest, FanDivisorsComeFromRegister47) {
    struct Case {
        uint8_t reg47;
        uint8_t div1, div2;
    };
    // Bits 4 and 5 give the first divisor and bits 6 and 7 the second, each as a power of two.
    // 0x60 holds 2 and 1, hence 4 and 2; the low four bits do not matter.
    for (Case c : {Case{0xF0, 8, 8}, Case{0x00, 1, 1}, Case{0x60, 4, 2}, Case{0x90, 2, 4}, Case{0x0F, 1, 1}}) {
        bus->Default(INDEX, 0x47);
        // Two values, because each divisor call reads the register anew.
        bus->Script(DATA, {c.reg47, c.reg47});
        EXPECT_EQ(WinBIO::Chip_FANDIV1(), c.div1) << std::hex << int(c.reg47);
        EXPECT_EQ(WinBIO::Chip_FANDIV2(), c.div2) << std::hex << int(c.reg47);
    }
    // Clearing keeps the default of the index port, so the first read below still gives 0x47.
    bus->Clear();
    bus->Script(DATA, {0x60});
    WinBIO::Chip_FANDIV1();
    ExpectEvents({PortIn(INDEX, 0x47), PortOut(INDEX, 0x47), PortIn(DATA, 0x60)});
}

TEST_F(PortGateTest, ViaAccessAddsTheOffsetToTheBase) {
    viaIoBase = 0x6000;
    bus->Script(0x6040, {0x33});
    EXPECT_EQ(VIAIO::readValue(0x40), 0x33);
    VIAIO::writeValue(0x40, 0x80);
    // 0xFFF0 + 0x20 is 0x10010, of which 16 bits leave port 0x0010.
    viaIoBase = 0xFFF0;
    VIAIO::readValue(0x20);  // the 16-bit sum wraps
    ExpectEvents({PortIn(0x6040, 0x33), PortOut(0x6040, 0x80), PortIn(0x0010, 0xFF)});
}

}  // namespace
