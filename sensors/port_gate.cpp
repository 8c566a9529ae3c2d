/*
 * Moves single bytes between the program and the monitoring chips, through the bus that
 * ActivePortBus returns. A Winbond access waits for the busy flag, writes the register's index and
 * then transfers the byte through the data port; the index and data steps form a pair that no
 * other index write may split. A VIA access addresses its register directly as viaIoBase plus an
 * offset, so viaIoBase must be set first.
 */
#include "sensors/port_gate.h"

#include <memory>

#include "platform/hw/hardware.h"
#include "platform/os/dos_sleep.h"

uint16_t viaIoBase = 0;

namespace WinBIO {

namespace {

uint8_t Chip_BUSY() { return static_cast<uint8_t>(ActivePortBus()->In(WINBOND_INDEX_PORT) >> WINBOND_BUSY_SHIFT); }

// Waits, with a bound, until the chip drops its busy flag.
void WaitWhileBusy() {
    for (int polls = 0; polls < CHIP_BUSY_POLL_LIMIT && Chip_BUSY() == 1; ++polls) {
        DosSleep(CHIP_BUSY_POLL_MS);
    }
}

uint8_t DivisorFromBits(uint8_t fanDivRegister, int shift) {
    // The field is an exponent: with 0x90 in the register, bits 7-6 hold 2 and give 4, bits 5-4
    // hold 1 and give 2.
    return static_cast<uint8_t>(1u << ((fanDivRegister >> shift) & WINBOND_FAN_DIV_FIELD));
}

}  // namespace

void Chip_WRITE(uint8_t index, uint8_t value) {
    WaitWhileBusy();
    // One bus is held for both steps, so index and data reach the same one.
    std::shared_ptr<PortBus> bus = ActivePortBus();
    bus->Out(WINBOND_INDEX_PORT, index);
    bus->Out(WINBOND_DATA_PORT, value);
}

uint8_t Chip_READ(uint8_t index) {
    WaitWhileBusy();
    std::shared_ptr<PortBus> bus = ActivePortBus();
    bus->Out(WINBOND_INDEX_PORT, index);
    return bus->In(WINBOND_DATA_PORT);
}

uint8_t Chip_FANDIV2() { return DivisorFromBits(Chip_READ(WINBOND_FANDIV_REGISTER), WINBOND_FAN2_DIV_SHIFT); }

uint8_t Chip_FANDIV1() { return DivisorFromBits(Chip_READ(WINBOND_FANDIV_REGISTER), WINBOND_FAN1_DIV_SHIFT); }

uint8_t Chip_EXIST() {
    std::shared_ptr<PortBus> bus = ActivePortBus();
    bus->Out(WINBOND_INDEX_PORT, WINBOND_PROBE_INDEX);
    (void)bus->In(WINBOND_DATA_PORT);
    // An index that reads back as written counts as a chip.
    return bus->In(WINBOND_INDEX_PORT) == WINBOND_PROBE_INDEX ? 1 : 0;
}

}  // namespace WinBIO

namespace VIAIO {

void writeValue(uint16_t offset, uint8_t value) {
    ActivePortBus()->Out(static_cast<uint16_t>(viaIoBase + offset), value);
}

uint8_t readValue(uint16_t offset) { return ActivePortBus()->In(static_cast<uint16_t>(viaIoBase + offset)); }

}  // namespace VIAIO
