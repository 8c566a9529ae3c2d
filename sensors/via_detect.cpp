/*
 * Looks through the PCI instances of two device ids for a VIA monitor and accepts the first that
 * has a base, is enabled and gives a first temperature above raw 0. PciFindDevice stores each
 * candidate in viaBus and viaDevFunc, which the later steps use, and the register reads go through
 * viaIoBase. These globals change while candidates are tried, so they describe a monitor only
 * after success.
 */
#include "sensors/via_detect.h"

#include "platform/hw/hardware.h"
#include "sensors/port_gate.h"
#include "sensors/via_readout.h"

uint8_t viaBus = 0;
uint8_t viaDevFunc = 0;

namespace {
constexpr unsigned LAST_INDEX = 255;  // the find's index is one byte wide
}

bool GetViaMonitorBase(uint16_t& base) {
    uint32_t value = 0;
    PciStatus status = PciReadConfigWord(viaBus, viaDevFunc, VIA_BASE_REGISTER, value);
    // Masked before the zero test, or bits outside the base would make an unassigned register look
    // assigned.
    value &= VIA_BASE_MASK;
    if (status == 0 && value == 0) {
        status = PciWriteConfigWord(viaBus, viaDevFunc, VIA_BASE_REGISTER, VIA_DEFAULT_BASE);
        if (status == 0) {
            // Read back to learn what the device really holds; if that is still 0 the function
            // returns true, and ScanViaFunction rejects the zero base.
            status = PciReadConfigWord(viaBus, viaDevFunc, VIA_BASE_REGISTER, value);
            value &= VIA_BASE_MASK;
        }
    }
    if (status != 0) return false;
    base = static_cast<uint16_t>(value);
    return true;
}

PciStatus ScanViaFunction(uint16_t vendor, uint16_t device, uint8_t* answer) {
    PciStatus status = 0;
    bool found = false;
    // Only a failed find ends the scan early; a rejected candidate moves on to the next index. The
    // counter is wider than a byte so that it can reach 256 and stop instead of wrapping to 0.
    for (unsigned index = 0; status == 0 && !found; ++index) {
        if (index > LAST_INDEX) {
            status = PCI_SCAN_EXHAUSTED;
            break;
        }
        status = PciFindDevice(vendor, device, static_cast<uint8_t>(index), viaBus, viaDevFunc, answer);
        if (status != 0) break;
        // A function that a kernel driver serves is left to it: no base is
        // assigned, nothing enabled, nothing read.
        if (ActivePciHost()->DriverBound(viaBus, viaDevFunc)) continue;
        uint16_t base = 0;
        if (!GetViaMonitorBase(base)) continue;
        viaIoBase = base;
        uint32_t enable = 0;
        if (PciReadConfigWord(viaBus, viaDevFunc, VIA_ENABLE_REGISTER, enable) != 0) continue;
        if ((enable & VIA_ENABLE_BIT) == 0) {
            // Neither status is examined: a failed re-read keeps the earlier value.
            (void)PciWriteConfigWord(viaBus, viaDevFunc, VIA_ENABLE_REGISTER, enable | VIA_ENABLE_BIT);
            (void)PciReadConfigWord(viaBus, viaDevFunc, VIA_ENABLE_REGISTER, enable);
        }
        if (base != 0 && (enable & VIA_ENABLE_BIT) != 0) {
            // Forced, because a recent refresh would otherwise leave the previous candidate's
            // values in the cache to be judged.
            RefreshViaRegisters(true);
            if (viaState.rawTemps[0] > 0) found = true;
        }
    }
    return status;
}

bool DetectViaMonitor(std::FILE* errors) {
    uint8_t answer = 0;
    if (ScanViaFunction(VIA_VENDOR, VIA_596_MONITOR, &answer) == 0) return true;
    bool unreadable = answer == PCI_ACCESS_FAILED;
    // Cleared because a scan that cannot open the driver leaves answer alone, and the first scan's
    // status would be counted again.
    answer = 0;
    if (ScanViaFunction(VIA_VENDOR, VIA_686_MONITOR, &answer) == 0) return true;
    unreadable = unreadable || answer == PCI_ACCESS_FAILED;
    if (unreadable) {
        std::fprintf(errors, "Cannot read the PCI configuration space: no VIA monitor can be looked for\n");
    }
    return false;
}
