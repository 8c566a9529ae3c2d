/*
 * Models the monitor function of a VIA south bridge as two sets of registers: the PCI
 * configuration space and a window of monitor registers behind I/O ports. The first governs the
 * second, because Decodes accepts a port only once configuration writes have assigned a base and
 * set the enable bit. PortIn and PortOut do not repeat that test, so a caller has to ask Decodes
 * first.
 */
#include "platform/hw/emulated/via_monitor.h"

namespace {
constexpr uint8_t HEADER_READ_ONLY_END = 0x0C;  // ids, command/status, class
constexpr uint8_t HEADER_TYPE = 0x0E;
// Where the lower two bits of each temperature live.
constexpr uint8_t TEMP_LOW_REGISTERS[3] = {VIA_TEMP0_LOW, VIA_TEMP12_LOW, VIA_TEMP12_LOW};
constexpr int TEMP_LOW_SHIFTS[3] = {VIA_TEMP0_LOW_SHIFT, VIA_TEMP1_LOW_SHIFT, VIA_TEMP2_LOW_SHIFT};
}  // namespace

ViaMonitor::ViaMonitor(uint16_t deviceId, uint8_t function) : function_(function) {
    // SetConfigWord stores directly; ConfigWrite would drop the ids as read-only bytes.
    SetConfigWord(0x00, VIA_VENDOR);
    SetConfigWord(0x02, deviceId);
    config_[0x08] = 0x30;  // revision
    config_[0x0B] = 0x0C;  // serial bus controller class
    // No range assigned and the monitor disabled, as after a cold start
    // without firmware help: detection must assign and enable it.
    SetConfigWord(VIA_BASE_REGISTER, VIA_BASE_IO_SPACE);
    SetConfigWord(VIA_ENABLE_REGISTER, 0x0000);

    // A healthy board: about 2.0, 2.5, 3.3, 5.0 and 12.0 at the inputs,
    // two fans near 4700 and 3800 rpm with divisor 2, 35 to 45 degrees.
    const uint8_t volts[5] = {168, 210, 208, 202, 200};
    for (int i = 0; i < 5; ++i) regs_[VIA_VOLT_REGISTERS[i]] = volts[i];
    regs_[VIA_FANDIV] = 0x50;
    regs_[VIA_FAN_REGISTERS[0]] = 140;
    regs_[VIA_FAN_REGISTERS[1]] = 174;
    SetRawTemp(0, 612, false);
    SetRawTemp(1, 656, false);
    SetRawTemp(2, 692, false);
    regs_[VIA_CONFIG] = VIA_CONFIG_START;
}

uint16_t ViaMonitor::DeviceId() const { return static_cast<uint16_t>(ConfigRead(0x02, 2)); }

// Assembles the bytes in little-endian order, starting with the highest. Bytes past the end of the
// space read as 0xFF.
uint32_t ViaMonitor::ConfigRead(uint8_t reg, uint8_t size) const {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) {
        unsigned r = reg + i;
        v = (v << 8) | (r < 256 ? config_[r] : 0xFF);
    }
    return v;
}

void ViaMonitor::ConfigWrite(uint8_t reg, uint8_t size, uint32_t value) {
    for (unsigned i = 0; i < size && reg + i < 256; ++i) {
        unsigned r = reg + i;
        uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
        // Only the protected byte is skipped, not the whole write: four bytes written at 0x0A lose
        // the first two and still set 0x0C and 0x0D.
        if (r < HEADER_READ_ONLY_END || r == HEADER_TYPE) continue;
        // The I/O space flag stays set whatever is written, and the low address bits outside the
        // mask read back as zero.
        if (r == VIA_BASE_REGISTER) byte = static_cast<uint8_t>((byte & (VIA_BASE_MASK & 0xFF)) | VIA_BASE_IO_SPACE);
        if (r == VIA_ENABLE_REGISTER) byte &= VIA_ENABLE_BIT;
        if (r == VIA_ENABLE_REGISTER + 1u) byte = 0;
        config_[r] = byte;
    }
}

void ViaMonitor::SetConfigWord(uint8_t reg, uint16_t value) {
    config_[reg] = static_cast<uint8_t>(value);
    if (reg < 255) config_[reg + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t ViaMonitor::Base() const { return static_cast<uint16_t>(ConfigRead(VIA_BASE_REGISTER, 2) & VIA_BASE_MASK); }

bool ViaMonitor::Decodes(uint16_t port) const {
    uint16_t base = Base();
    bool enabled = ConfigRead(VIA_ENABLE_REGISTER, 2) & VIA_ENABLE_BIT;
    return enabled && base != 0 && port >= base && port - base < WINDOW_SIZE;
}

uint8_t ViaMonitor::PortIn(uint16_t port) {
    // The mask keeps the offset below WINDOW_SIZE, which must be a power of two for this to work.
    uint8_t offset = static_cast<uint8_t>((port - Base()) & (WINDOW_SIZE - 1));
    uint8_t value = regs_[offset];
    // Only the returned value wanders; the stored register keeps its base value.
    if (jitterOn && jittered_[offset]) value = jitter_.Read(value, offsets_[offset]);
    return value;
}

void ViaMonitor::PortOut(uint16_t port, uint8_t value) {
    uint8_t offset = static_cast<uint8_t>((port - Base()) & (WINDOW_SIZE - 1));
    // The configuration register starts (bit 0) or stops the conversions; nothing else changes.
    if (offset == VIA_CONFIG) converting_ = value & VIA_CONFIG_START;
    regs_[offset] = value;
    // A value written through the port reads back exactly, without jitter.
    jittered_[offset] = false;
}

void ViaMonitor::SetRegister(uint8_t offset, uint8_t value, bool jittered) {
    offset &= WINDOW_SIZE - 1;
    regs_[offset] = value;
    jittered_[offset] = jittered;
    // An offset left from the old value would shift the new one from its first read.
    offsets_[offset] = 0;
}

uint16_t ViaMonitor::RawTemp(int channel) const {
    uint16_t high = regs_[VIA_TEMP_REGISTERS[channel]];
    uint8_t low = (regs_[TEMP_LOW_REGISTERS[channel]] >> TEMP_LOW_SHIFTS[channel]) & VIA_FIELD;
    return static_cast<uint16_t>((high << VIA_TEMP_LOW_BITS) | low);
}

void ViaMonitor::SetRawTemp(int channel, uint16_t raw, bool jittered) {
    // Only the high byte can jitter, so one step of it moves the temperature by four raw units.
    SetRegister(VIA_TEMP_REGISTERS[channel], static_cast<uint8_t>(raw >> VIA_TEMP_LOW_BITS), jittered);
    uint8_t low = raw & VIA_FIELD;
    uint8_t& reg = regs_[TEMP_LOW_REGISTERS[channel]];
    int shift = TEMP_LOW_SHIFTS[channel];
    // Replaces just this channel's two bits, because channels 1 and 2 share a low register.
    reg = static_cast<uint8_t>((reg & ~(VIA_FIELD << shift)) | (low << shift));
}

uint8_t ViaMonitor::FanDivExp(int fan) const {
    return static_cast<uint8_t>((regs_[VIA_FANDIV] >> (fan == 0 ? VIA_FAN0_DIV_SHIFT : VIA_FAN1_DIV_SHIFT)) &
                                VIA_FIELD);
}
