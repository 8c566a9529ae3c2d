// The selection changed on one thread while another reads through the active
// backends: every read lands on a backend that is still alive.
#include "platform/hw/hardware.h"
#include "platform/hw/winbond_registers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// A bus whose every port reads its mark, and a PCI host that is present.
class MarkedBus : public PortBus {
public:
    explicit MarkedBus(uint8_t mark) : mark_(mark) {}
    uint8_t In(uint16_t) override { return mark_; }
    void Out(uint16_t, uint8_t) override {}

private:
    const uint8_t mark_;
};

class PresentHost : public PciHost {
public:
    bool Present() override { return true; }
    PciStatus Find(uint16_t, uint16_t, uint8_t, uint8_t&, uint8_t&) override { return PCI_DEVICE_NOT_FOUND; }
    PciStatus ReadConfig(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t&) override { return PCI_DEVICE_NOT_FOUND; }
    PciStatus WriteConfig(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t) override { return PCI_DEVICE_NOT_FOUND; }
};

TEST(HardwareSelectionThreads, ReadsOverlappingInstallsUseALiveBackend) {
    InstallHardware(std::make_shared<MarkedBus>(1), std::make_shared<PresentHost>());
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, wrong{0};
    std::thread reader([&] {
        while (!stop.load()) {
            std::shared_ptr<PortBus> bus = ActivePortBus();
            // Sanitizers report a read of a backend that an install ended.
            uint8_t first = bus->In(WINBOND_INDEX_PORT);
            uint8_t again = bus->In(WINBOND_DATA_PORT);
            if (first != again || first < 1 || first > 2) ++wrong;
            if (!ActivePciHost()->Present()) ++wrong;
            ++reads;
        }
    });
    for (int i = 0; i < 2000 || (reads.load() < 100 && i < 2000000); ++i) {
        InstallHardware(std::make_shared<MarkedBus>(uint8_t(1 + i % 2)), std::make_shared<PresentHost>());
    }
    stop = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0) << "a read saw a backend change under it";
    InstallHostHardware();
}

}  // namespace
