// An emulated mainboard: a Winbond-class chip on ports 0x295/0x296 and/or a
// VIA south bridge's monitor function, seen through the port bus and the PCI
// host interfaces, with a timeline of changes and injectable faults.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hw/emulated/via_monitor.h"
#include "platform/hw/emulated/winbond_chip.h"
#include "platform/hw/pci_host.h"
#include "platform/hw/port_bus.h"

enum class BoardKind { NONE, WINBOND, VIA596, VIA686, WINBOND_VIA686 };

enum class BoardFault { BUSY_STUCK, PCI_MISSING, PCI_FIND_FAILS, PCI_READ_FAILS, PCI_WRITE_FAILS };

// The twelve channels by their labels, in the order of the labels' list:
// VCore 3_3V 5V M5V 12V M12V Fan1 Fan2 Fan3 Temp1 Temp2 Temp3.
enum class BoardChannel { VCORE, V3_3, V5, M5V, V12, M12V, FAN1, FAN2, FAN3, TEMP1, TEMP2, TEMP3 };
inline constexpr int BOARD_CHANNELS = 12;
// Where the fans and the temperatures start among the channels: a fan's or a
// temperature's number on its chip (0 to 2) is its channel less these.
inline constexpr int BOARD_FIRST_FAN_CHANNEL = static_cast<int>(BoardChannel::FAN1);
inline constexpr int BOARD_FIRST_TEMP_CHANNEL = static_cast<int>(BoardChannel::TEMP1);
static_assert(static_cast<int>(BoardChannel::TEMP3) + 1 == BOARD_CHANNELS);
extern const char* const BOARD_CHANNEL_LABELS[BOARD_CHANNELS];

// One change to the board, as one scenario statement makes it.
struct BoardAction {
    enum Kind { JITTER, PHYSICAL, STALLED, WINBOND_RAW, VIA_RAW, PCI_RAW, SET_FAULT, CLEAR_FAULTS };
    Kind kind = JITTER;
    bool on = false;                             // JITTER
    BoardChannel channel = BoardChannel::VCORE;  // PHYSICAL, STALLED
    double physical = 0;                         // PHYSICAL: volts, rpm or degrees Celsius
    int bank = 0;                                // WINBOND_RAW
    uint16_t reg = 0;                            // WINBOND_RAW, VIA_RAW, PCI_RAW
    uint32_t value = 0;                          // raw value
    BoardFault fault = BoardFault::BUSY_STUCK;   // SET_FAULT
};

// Changes that take effect together, atMs milliseconds after the board starts.
struct BoardStep {
    uint64_t atMs = 0;
    std::vector<std::pair<int, BoardAction>> actions;  // with the scenario line of each
};

class EmulatedBoard : public PortBus, public PciHost {
public:
    // Milliseconds since the board started; the default is the steady clock
    // counted from construction.
    using Clock = std::function<uint64_t()>;

    explicit EmulatedBoard(BoardKind kind, Clock clock = {});

    // The built-in demo board: a Winbond-class chip with lively readings,
    // whose second fan stalls for twelve seconds every three minutes, first
    // two and a half minutes after the board starts. The clock counts from the
    // board's construction, so the baseline a program takes at start always
    // sees the fan turning; the jitter is seeded afresh on every run.
    static std::shared_ptr<EmulatedBoard> Demo(Clock clock = {});

    BoardKind Kind() const { return kind_; }

    // Applies one change now. On failure fills error (without a place) and
    // changes nothing.
    bool Apply(const BoardAction& action, std::string* error);
    // Steps to apply as the clock reaches them (in order of atMs).
    void SetTimeline(std::vector<BoardStep> steps);

    bool HasFault(BoardFault fault) const;

    // PortBus
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    // PciHost
    bool Present() override;
    PciStatus Find(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus, uint8_t& devFunc) override;
    PciStatus ReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t& value) override;
    PciStatus WriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t value) override;

    // Direct access to the chip models for tests; null when absent. Not
    // locked: use only while no other thread touches the board.
    WinbondChip* Winbond() { return winbond_.get(); }
    ViaMonitor* Via() { return via_.get(); }
    uint8_t ViaBus() const { return 0; }
    uint8_t ViaDevFunc() const;

private:
    void Advance();  // applies due steps; mutex_ held
    bool ApplyLocked(const BoardAction& action, std::string* error);
    bool ApplyPhysical(const BoardAction& action, std::string* error);
    ViaMonitor* FunctionAt(uint8_t bus, uint8_t devFunc);

    mutable std::mutex mutex_;
    BoardKind kind_;
    Clock clock_;
    std::unique_ptr<WinbondChip> winbond_;
    std::unique_ptr<ViaMonitor> via_;
    std::vector<BoardStep> timeline_;
    size_t nextStep_ = 0;
    uint32_t faults_ = 0;
    bool demo_ = false;
    bool demoFanStalled_ = false;
};
