#include "platform/os/dos_device.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <strings.h>

#include "platform/hw/hardware.h"

namespace {

std::mutex deviceMutex;
std::set<HFILE> openHandles;
HFILE nextHandle = 1;

// OEM helper PCI sub-functions and their packet sizes.
constexpr uint8_t PCI_FIND_DEVICE = 1;
constexpr uint8_t PCI_READ_CONFIG = 3;
constexpr uint8_t PCI_WRITE_CONFIG = 4;
constexpr ULONG FIND_PARM_SIZE = 6, FIND_DATA_SIZE = 3;
constexpr ULONG READ_PARM_SIZE = 5, READ_DATA_SIZE = 5;
constexpr ULONG WRITE_PARM_SIZE = 9, WRITE_DATA_SIZE = 1;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The device answers a failed PCI operation with the host's status in the
// data packet's status byte and a general failure as the return code.
APIRET Finish(uint8_t* data, PciStatus status) {
    data[0] = static_cast<uint8_t>(status == PCI_OK ? 0 : (status & 0xFF ? status & 0xFF : 0xFF));
    return status == PCI_OK ? NO_ERROR : ERROR_GEN_FAILURE;
}

APIRET ServePci(uint8_t* data, ULONG dataLength, const uint8_t* parms, ULONG parmLength) {
    if (parmLength < 1) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<PciHost> host = ActivePciHost();
    switch (parms[0]) {
    case PCI_FIND_DEVICE: {
        if (parmLength < FIND_PARM_SIZE || dataLength < FIND_DATA_SIZE) return ERROR_INVALID_PARAMETER;
        uint8_t bus = 0, devFunc = 0;
        PciStatus status = host->Find(Get16(parms + 3), Get16(parms + 1), parms[5], bus, devFunc);
        if (status == PCI_OK) {
            data[1] = bus;
            data[2] = devFunc;
        }
        return Finish(data, status);
    }
    case PCI_READ_CONFIG: {
        if (parmLength < READ_PARM_SIZE || dataLength < READ_DATA_SIZE) return ERROR_INVALID_PARAMETER;
        if (!PciAccessFits(parms[3], parms[4])) return ERROR_INVALID_PARAMETER;
        uint32_t value = 0;
        PciStatus status = host->ReadConfig(parms[1], parms[2], parms[3], parms[4], value);
        if (status == PCI_OK) Put32(data + 1, value);
        return Finish(data, status);
    }
    case PCI_WRITE_CONFIG: {
        if (parmLength < WRITE_PARM_SIZE || dataLength < WRITE_DATA_SIZE) return ERROR_INVALID_PARAMETER;
        if (!PciAccessFits(parms[3], parms[4])) return ERROR_INVALID_PARAMETER;
        PciStatus status = host->WriteConfig(parms[1], parms[2], parms[3], parms[4], Get32(parms + 5));
        return Finish(data, status);
    }
    default:
        return ERROR_BAD_COMMAND;
    }
}

}  // namespace

APIRET DosOpen(const char* name, HFILE* handle, ULONG* action, ULONG /*fileSize*/, ULONG /*attribute*/,
               ULONG openFlags, ULONG /*openMode*/, ULONG /*reserved*/) {
    if (name == nullptr || handle == nullptr) return ERROR_INVALID_PARAMETER;
    // Device names are matched without regard to case.
    if (strcasecmp(name, "OEMHLP$") != 0) return ERROR_FILE_NOT_FOUND;
    if ((openFlags & OPEN_ACTION_OPEN_IF_EXISTS) == 0) return ERROR_OPEN_FAILED;
    if (!ActivePciHost()->Present()) return ERROR_FILE_NOT_FOUND;
    std::lock_guard lock(deviceMutex);
    HFILE h = nextHandle++;
    if (nextHandle == NULLHANDLE) nextHandle = 1;
    openHandles.insert(h);
    *handle = h;
    if (action) *action = FILE_EXISTED;
    return NO_ERROR;
}

APIRET DosDevIOCtl(void* data, ULONG dataLength, const void* parms, ULONG parmLength, USHORT function,
                   USHORT category, HFILE handle) {
    {
        std::lock_guard lock(deviceMutex);
        if (openHandles.count(handle) == 0) return ERROR_INVALID_HANDLE;
    }
    if (category != IOCTL_OEMHLP || function != OEMHLP_PCI) return ERROR_BAD_COMMAND;
    if (data == nullptr || parms == nullptr || dataLength < 1) return ERROR_INVALID_PARAMETER;
    return ServePci(static_cast<uint8_t*>(data), dataLength, static_cast<const uint8_t*>(parms), parmLength);
}

APIRET DosClose(HFILE handle) {
    std::lock_guard lock(deviceMutex);
    return openHandles.erase(handle) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

ULONG DosOpenDeviceCount() {
    std::lock_guard lock(deviceMutex);
    return static_cast<ULONG>(openHandles.size());
}
