/*
 * Emulates a mainboard's hardware monitoring behind port and PCI configuration accesses, with a
 * Winbond-class chip, a VIA monitor or both. Each access takes the mutex and first calls Advance,
 * which applies the timeline steps that have come due, so scripted time moves on only when the
 * board is accessed. Actions set raw registers, faults or physical values. For a physical value
 * the board searches for the raw value whose conversion comes nearest, so that a reader converting
 * it back sees about the number asked for.
 */
#include "platform/hw/emulated/board.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

// Indexed by ChannelIndex, so the order must follow BoardChannel: six voltages, three fans, three
// temperatures. The range tests below rely on the same grouping.
const char* const BOARD_CHANNEL_LABELS[BOARD_CHANNELS] = {"VCore", "3_3V", "5V",   "M5V",   "12V",   "M12V",
                                                          "Fan1",  "Fan2", "Fan3", "Temp1", "Temp2", "Temp3"};

namespace {

constexpr uint16_t FAN_MAX_RPM = 65534;  // what a readout shows for any faster count

uint32_t FaultBit(BoardFault f) { return 1u << static_cast<int>(f); }

int ChannelIndex(BoardChannel c) { return static_cast<int>(c); }
bool IsVolts(BoardChannel c) { return ChannelIndex(c) < BOARD_FIRST_FAN_CHANNEL; }
bool IsFan(BoardChannel c) {
    return ChannelIndex(c) >= BOARD_FIRST_FAN_CHANNEL && ChannelIndex(c) < BOARD_FIRST_TEMP_CHANNEL;
}

std::string Number(double v) {
    char buf[32];
    // %g drops trailing zeros, so 12.0 appears as "12" in the error texts.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The raw value in [lo, hi] whose forward conversion lies nearest to target.
// Fails when target lies outside the conversion's range by more than half a
// step at that end.
template <typename Forward>
bool NearestRaw(int lo, int hi, double target, Forward forward, int& raw, std::string* error, const char* label) {
    // Trying each raw value works for rising, falling, rounded and table-based conversions alike.
    // On a tie the lower raw value stays, because only a strictly smaller distance replaces it.
    int best = lo;
    double bestDistance = std::fabs(forward(lo) - target);
    for (int r = lo + 1; r <= hi; ++r) {
        double d = std::fabs(forward(r) - target);
        if (d < bestDistance) {
            best = r;
            bestDistance = d;
        }
    }
    double a = forward(lo), b = forward(hi);
    // Fan conversions fall as the count rises, so either end of the raw range may give the lower
    // limit.
    double low = std::fmin(a, b), high = std::fmax(a, b);
    if (target < low || target > high) {
        int neighbour = best == lo ? lo + 1 : best - 1;
        double halfStep = std::fabs(forward(best) - forward(neighbour)) / 2;
        // For whole degrees from 0 to 255, a target of 255.4 is 0.4 from the end and is accepted
        // as 255, while 255.6 is beyond the half step of 0.5 and fails. The tiny margin keeps
        // rounding errors from rejecting a target exactly on the half step.
        if (bestDistance > halfStep + 1e-9) {
            *error = std::string(label) + " " + Number(target) + " is outside what the chip can show (" + Number(low) +
                     " to " + Number(high) + ")";
            return false;
        }
    }
    // Written only on success, so a caller's starting value of -1 survives a failure.
    raw = best;
    return true;
}

double WinbondFan(int count, int divisor) {
    // The division drops the fraction before the cap applies. A count of 0 would divide by zero,
    // so the search starts at 1.
    return std::fmin(static_cast<double>(WINBOND_FAN_CLOCK / static_cast<uint32_t>(count * divisor)), FAN_MAX_RPM);
}

double ViaFan(int count, int divExp) {
    // The count is scaled by a power of two: 100 with divExp 1 divides the clock by 200. As above,
    // the count must not be 0.
    uint32_t q = VIA_FAN_CLOCK / (static_cast<uint32_t>(count) << divExp);
    return std::fmin(static_cast<double>(q) + 1, FAN_MAX_RPM);
}

double ViaTemp(int raw) {
    // The upper eight bits select a table entry in tenths of a degree and the lower two give
    // quarters of the way to the next. Entries 400 and 404 with f = 1 give (400 * 75 + 404 * 25) /
    // 1000 = 40.1.
    int i = raw >> 2, f = raw & 3;
    if (f == 0) return VIA_TEMP_RESPONSE[i] / 10.0;
    // The last entry has no successor to interpolate towards, so its fraction is ignored.
    if (i == 255) return VIA_TEMP_RESPONSE[255] / 10.0;
    return (VIA_TEMP_RESPONSE[i] * 25 * (4 - f) + VIA_TEMP_RESPONSE[i + 1] * 25 * f) / 1000.0;
}

}  // namespace

EmulatedBoard::EmulatedBoard(BoardKind kind, Clock clock) : kind_(kind), clock_(std::move(clock)) {
    // Tests the member, since the parameter has been moved from. Without a clock from the caller,
    // time counts in milliseconds from construction.
    if (!clock_) {
        auto start = std::chrono::steady_clock::now();
        clock_ = [start] {
            return static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count());
        };
    }
    // Either pointer may stay null, and WINBOND_VIA686 fills both, so the other methods test each
    // chip separately.
    if (kind == BoardKind::WINBOND || kind == BoardKind::WINBOND_VIA686) winbond_ = std::make_unique<WinbondChip>();
    if (kind == BoardKind::VIA596) via_ = std::make_unique<ViaMonitor>(VIA_596_MONITOR, VIA_596_FUNCTION);
    if (kind == BoardKind::VIA686 || kind == BoardKind::WINBOND_VIA686)
        via_ = std::make_unique<ViaMonitor>(VIA_686_MONITOR, VIA_686_FUNCTION);
}

namespace {
// The alarms' default voltage tolerance, per mille.
constexpr int DEMO_VOLTAGE_TOLERANCE_PER_MILLE = 5;
}  // namespace

std::shared_ptr<EmulatedBoard> EmulatedBoard::Demo(Clock clock) {
    auto board = std::make_shared<EmulatedBoard>(BoardKind::WINBOND, std::move(clock));
    WinbondChip& chip = *board->winbond_;
    chip.jitterOn = true;
    chip.SeedJitter(std::random_device{}());
    // A voltage wanders only where a reading cannot leave the default
    // voltage tolerance of the alarms against a baseline taken at any moment:
    // upward by one step, so that two readings are at most one step apart,
    // and only where that step is within the tolerance. The others hold
    // still, so that nothing shows red but the stopping fan.
    for (uint8_t reg : WINBOND_VOLT_REGISTERS) {
        const uint8_t base = chip.Register(0, reg);
        // One step is 1/base of the reading, and 5 per mille of it covers a step from base 200 up:
        // 200 * 5 = 1000 passes, 199 * 5 = 995 is left still.
        if (base * DEMO_VOLTAGE_TOLERANCE_PER_MILLE < 1000) continue;
        chip.SetRegister(0, reg, base, true);
        chip.LimitJitterUpward(0, reg);
    }
    // The value written back is the one already there; only the last argument matters, as it lets
    // the reading wander.
    for (uint8_t reg : WINBOND_FAN_REGISTERS) chip.SetRegister(0, reg, chip.Register(0, reg), true);
    chip.SetRegister(0, WINBOND_TEMP1_REGISTER, chip.Register(0, WINBOND_TEMP1_REGISTER), true);
    // The second and third temperatures share one register number and differ only in the bank.
    for (int bank = 1; bank <= 2; ++bank) {
        uint8_t reg = WINBOND_BANKED_TEMP_REGISTER;
        chip.SetRegister(bank, reg, chip.Register(bank, reg), true);
    }
    // A third fan on the demo board too, so every channel shows a number.
    chip.SetRegister(0, WINBOND_FAN_REGISTERS[2], 193, true);  // about 3500 rpm
    board->demo_ = true;
    return board;
}

uint8_t EmulatedBoard::ViaDevFunc() const {
    // A board without a VIA monitor also gives 0, so FunctionAt tests via_ before it compares.
    return via_ ? PciDevFunc(via_model::SOUTH_BRIDGE_DEVICE, via_->Function()) : 0;
}

void EmulatedBoard::SetTimeline(std::vector<BoardStep> steps) {
    std::lock_guard lock(mutex_);
    // Steps must be in ascending order of atMs, because Advance stops at the first one not yet
    // due. A new timeline starts at its first step, and steps already in the past are applied at
    // the next access.
    timeline_ = std::move(steps);
    nextStep_ = 0;
}

bool EmulatedBoard::HasFault(BoardFault fault) const {
    std::lock_guard lock(mutex_);
    return faults_ & FaultBit(fault);
}

bool EmulatedBoard::Apply(const BoardAction& action, std::string* error) {
    std::lock_guard lock(mutex_);
    // The work is in a separate method because Advance already holds the mutex when it applies its
    // steps.
    return ApplyLocked(action, error);
}

void EmulatedBoard::Advance() {
    uint64_t now = clock_();
    // The caller holds the mutex. After a long pause all overdue steps are applied in order, so
    // the last one for a register wins.
    while (nextStep_ < timeline_.size() && timeline_[nextStep_].atMs <= now) {
        std::string ignored;  // the scenario reader tried every step before
        for (const auto& entry : timeline_[nextStep_].actions) ApplyLocked(entry.second, &ignored);
        ++nextStep_;
    }
    if (demo_) {
        // Every three minutes the second fan stops for twelve seconds.
        bool stalled = now % 180000 >= 150000 && now % 180000 < 162000;
        // At 331000 ms the remainder is 151000, so the fan stands still; at 342000 ms it is 162000
        // and the fan runs again. The register is written only when the state flips, not at each
        // access. Demo boards have a Winbond chip, so winbond_ needs no test here.
        if (stalled != demoFanStalled_) {
            demoFanStalled_ = stalled;
            winbond_->SetRegister(0, WINBOND_FAN_REGISTERS[1], stalled ? 0xFF : 135, true);
        }
    }
}

bool EmulatedBoard::ApplyLocked(const BoardAction& a, std::string* error) {
    switch (a.kind) {
    case BoardAction::JITTER:
        if (winbond_) winbond_->jitterOn = a.on;
        if (via_) via_->jitterOn = a.on;
        return true;
    case BoardAction::PHYSICAL:
    case BoardAction::STALLED: return ApplyPhysical(a, error);
    case BoardAction::WINBOND_RAW:
        if (!winbond_) {
            *error = "the board has no Winbond-class chip";
            return false;
        }
        // The cast keeps only the low byte, so 0x150 would pass as 0x50; the test on the full
        // a.reg catches it.
        if (!WinbondChip::ValidRegister(a.bank, static_cast<uint8_t>(a.reg)) || a.reg > 0x7F) {
            *error = a.bank == 0 ? "a Winbond-class register is 0x00 to 0x7F"
                                 : "banks 1 and 2 hold only registers 0x50 to 0x5F";
            return false;
        }
        if (a.value > 0xFF) {
            *error = "a register value is 0 to 255";
            return false;
        }
        // Unlike a physical value, a raw one is set with false as the last argument, so it holds
        // still.
        winbond_->SetRegister(a.bank, static_cast<uint8_t>(a.reg), static_cast<uint8_t>(a.value), false);
        return true;
    case BoardAction::VIA_RAW:
        if (!via_) {
            *error = "the board has no VIA monitor";
            return false;
        }
        if (a.reg >= VIA_WINDOW_SIZE || a.value > 0xFF) {
            *error = "a VIA monitor register is an offset of 0x00 to 0x7F holding 0 to 255";
            return false;
        }
        via_->SetRegister(static_cast<uint8_t>(a.reg), static_cast<uint8_t>(a.value), false);
        return true;
    case BoardAction::PCI_RAW:
        if (!via_) {
            *error = "the board has no VIA monitor function";
            return false;
        }
        // A word at 0xFE takes the last two bytes of the 256-byte configuration space.
        if (a.reg > 0xFE || a.value > 0xFFFF) {
            *error = "a configuration word is at 0x00 to 0xFE and holds 0 to 0xFFFF";
            return false;
        }
        via_->SetConfigWord(static_cast<uint8_t>(a.reg), static_cast<uint16_t>(a.value));
        return true;
    // Faults add up until CLEAR_FAULTS removes them all at once.
    case BoardAction::SET_FAULT: faults_ |= FaultBit(a.fault); return true;
    case BoardAction::CLEAR_FAULTS: faults_ = 0; return true;
    }
    return false;
}

bool EmulatedBoard::ApplyPhysical(const BoardAction& a, std::string* error) {
    const int c = ChannelIndex(a.channel);
    const char* label = BOARD_CHANNEL_LABELS[c];
    // The VIA monitor lacks these two channels, while the Winbond branch below handles all twelve.
    const bool viaHas = via_ && a.channel != BoardChannel::M12V && a.channel != BoardChannel::FAN3;
    if (!winbond_ && !viaHas) {
        *error = std::string("the board's chip has no channel ") + label;
        return false;
    }
    if (a.kind == BoardAction::STALLED && !IsFan(a.channel)) {
        *error = std::string("only a fan can be stalled, not ") + label;
        return false;
    }
    // Work out every chip's raw value first, so that a failure changes
    // nothing. On a board with both chips a value goes to each chip that can
    // show it (the VIA's fourth input, say, is no negative rail).
    int wRaw = -1, wBank = 0, vRaw = -1;
    uint8_t wReg = 0;
    std::string wError, vError;
    if (winbond_) {
        if (IsVolts(a.channel)) {
            wReg = WINBOND_VOLT_REGISTERS[c];
            double k = WINBOND_VOLT_FACTORS[c];
            NearestRaw(
                0, 255, a.physical, [k](int r) { return r * k; }, wRaw, &wError, label);
        } else if (IsFan(a.channel)) {
            int fan = c - BOARD_FIRST_FAN_CHANNEL;
            wReg = WINBOND_FAN_REGISTERS[fan];
            // The count is worked out for the divisor set at this moment. If the divisor later
            // doubles, the same count reads as about half the speed.
            int div = winbond_->FanDivisor(fan);
            if (a.kind == BoardAction::STALLED) {
                // 0xFF stands for a stopped fan, which is why the search for a running one ends at
                // 254.
                wRaw = 0xFF;
            } else {
                NearestRaw(
                    1, 254, a.physical, [div](int r) { return WinbondFan(r, div); }, wRaw, &wError, label);
            }
        } else {
            int t = c - BOARD_FIRST_TEMP_CHANNEL;
            wReg = t == 0 ? WINBOND_TEMP1_REGISTER : WINBOND_BANKED_TEMP_REGISTER;
            // Temp1 is in bank 0, Temp2 in bank 1 and Temp3 in bank 2, so the temperature's index
            // serves as the bank.
            wBank = t;
            NearestRaw(
                0, 255, a.physical, [](int r) { return double(r); }, wRaw, &wError, label);
        }
    }
    if (viaHas) {
        using namespace via_model;
        if (IsVolts(a.channel)) {
            double d = VIA_VOLT_DIVISORS[c];
            NearestRaw(
                0, 255, a.physical, [d](int r) { return (r * 2500 + 133) / d; }, vRaw, &vError, label);
        } else if (IsFan(a.channel)) {
            // As with the Winbond divisor, the exponent in force now decides which count is
            // stored.
            int e = via_->FanDivExp(c - BOARD_FIRST_FAN_CHANNEL);
            if (a.kind == BoardAction::STALLED) {
                vRaw = 0;  // no pulses counted
            } else {
                NearestRaw(
                    1, 255, a.physical, [e](int r) { return ViaFan(r, e); }, vRaw, &vError, label);
            }
        } else {
            NearestRaw(0, 1023, a.physical, ViaTemp, vRaw, &vError, label);
        }
    }
    // A raw value of -1 means that the chip is absent or cannot show the value. One chip that can
    // is enough for success; if none can, the Winbond error is reported before the VIA one.
    if (wRaw < 0 && vRaw < 0) {
        *error = !wError.empty() ? wError : vError;
        return false;
    }
    // Registers are written only from here on, after the last point of failure.
    if (wRaw >= 0) winbond_->SetRegister(wBank, wReg, static_cast<uint8_t>(wRaw), true);
    if (vRaw >= 0) {
        if (IsVolts(a.channel))
            via_->SetRegister(VIA_VOLT_REGISTERS[c], static_cast<uint8_t>(vRaw), true);
        else if (IsFan(a.channel))
            via_->SetRegister(VIA_FAN_REGISTERS[c - BOARD_FIRST_FAN_CHANNEL], static_cast<uint8_t>(vRaw), true);
        else
            via_->SetRawTemp(c - BOARD_FIRST_TEMP_CHANNEL, static_cast<uint16_t>(vRaw), true);
    }
    return true;
}

uint8_t EmulatedBoard::In(uint16_t port) {
    std::lock_guard lock(mutex_);
    Advance();
    if (winbond_ && (port == WINBOND_INDEX_PORT || port == WINBOND_DATA_PORT)) {
        // Passed on at each read, so a fault set or cleared by a timeline step takes effect with
        // this very access.
        winbond_->busyStuck = faults_ & FaultBit(BoardFault::BUSY_STUCK);
        return winbond_->In(port);
    }
    if (via_ && via_->Decodes(port)) return via_->PortIn(port);
    return 0xFF;  // nothing answers: the bus floats high
}

void EmulatedBoard::Out(uint16_t port, uint8_t value) {
    std::lock_guard lock(mutex_);
    Advance();
    if (winbond_ && (port == WINBOND_INDEX_PORT || port == WINBOND_DATA_PORT)) {
        // The Winbond ports are tested first, as in In; a write to a port that no chip decodes is
        // dropped.
        winbond_->Out(port, value);
    } else if (via_ && via_->Decodes(port)) {
        via_->PortOut(port, value);
    }
}

ViaMonitor* EmulatedBoard::FunctionAt(uint8_t bus, uint8_t devFunc) {
    // The board has a single function on bus 0. The pointer stays owned by via_, and null means
    // that nothing answers at that address.
    if (!via_ || bus != 0 || devFunc != ViaDevFunc()) return nullptr;
    return via_.get();
}

bool EmulatedBoard::Present() {
    std::lock_guard lock(mutex_);
    Advance();
    // Reports whether PCI access is there at all, so it is true even on a board without a VIA
    // monitor.
    return !(faults_ & FaultBit(BoardFault::PCI_MISSING));
}

PciStatus EmulatedBoard::Find(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus, uint8_t& devFunc) {
    std::lock_guard lock(mutex_);
    Advance();
    if (faults_ & FaultBit(BoardFault::PCI_FIND_FAILS)) return PCI_ACCESS_FAILED;
    // The board has one function that can match, so only index 0 can.
    if (via_ && index == 0 && via_->ConfigRead(0x00, 2) == vendor && via_->ConfigRead(0x02, 2) == device) {
        bus = 0;
        devFunc = ViaDevFunc();
        return PCI_OK;
    }
    return PCI_DEVICE_NOT_FOUND;
}

PciStatus EmulatedBoard::ReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t& value) {
    std::lock_guard lock(mutex_);
    Advance();
    // The order decides which status wins: an injected fault hides a bad register, and a bad
    // register hides a missing function. On each failure value is left as it was.
    if (faults_ & FaultBit(BoardFault::PCI_READ_FAILS)) return PCI_ACCESS_FAILED;
    if (!PciAccessFits(reg, size)) return PCI_BAD_REGISTER;
    ViaMonitor* f = FunctionAt(bus, devFunc);
    if (!f) return PCI_DEVICE_NOT_FOUND;
    value = f->ConfigRead(reg, size);
    return PCI_OK;
}

PciStatus EmulatedBoard::WriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t value) {
    std::lock_guard lock(mutex_);
    Advance();
    // Checked before anything is written, so a failed write leaves the configuration space
    // unchanged.
    if (faults_ & FaultBit(BoardFault::PCI_WRITE_FAILS)) return PCI_ACCESS_FAILED;
    if (!PciAccessFits(reg, size)) return PCI_BAD_REGISTER;
    ViaMonitor* f = FunctionAt(bus, devFunc);
    if (!f) return PCI_DEVICE_NOT_FOUND;
    f->ConfigWrite(reg, size, value);
    return PCI_OK;
}
