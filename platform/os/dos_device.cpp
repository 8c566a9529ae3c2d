/*
 * Answers a small device interface of open, control and close calls for one device, OEMHLP$, and
 * passes its PCI requests to the host that ActivePciHost returns. DosOpen enters a new handle in a
 * table, DosDevIOCtl accepts requests only for handles found there, and DosClose takes them out.
 * Requests and replies travel as packets in the caller's buffers, checked for length before they
 * are copied. One mutex guards the table, but it is not held during the PCI access itself.
 */
#include "platform/os/dos_device.h"

#include <strings.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "platform/hw/hardware.h"

namespace {

// Guards both openHandles and nextHandle.
std::mutex deviceMutex;
std::set<HFILE> openHandles;
HFILE nextHandle = 1;

// A packet copied out of or into the caller's buffer, whose length was checked.
template <typename Packet>
Packet Load(const void* buffer) {
    // Copied bytewise because the caller's buffer need not be aligned for the packet type.
    Packet packet;
    std::memcpy(&packet, buffer, sizeof packet);
    return packet;
}
template <typename Packet>
void Store(void* buffer, const Packet& packet) {
    std::memcpy(buffer, &packet, sizeof packet);
}

// The device answers a failed PCI operation with the host's status in the
// data packet's status byte and a general failure as the return code.
template <typename Data>
APIRET Finish(void* buffer, Data reply, PciStatus status) {
    // Only the low byte fits the packet. A failure whose low byte is zero, such as 0x100, becomes
    // 0xFF, so that it cannot read as success; 0x186 becomes 0x86.
    reply.status = static_cast<uint8_t>(status == PCI_OK ? 0 : (status & 0xFF ? status & 0xFF : 0xFF));
    Store(buffer, reply);
    return status == PCI_OK ? NO_ERROR : ERROR_GEN_FAILURE;
}

// The first parameter byte selects the operation, so at least one byte must be there before the
// switch reads it. Each case then checks both lengths against its own packets.
APIRET ServePci(void* data, ULONG dataLength, const void* parms, ULONG parmLength) {
    if (parmLength < 1) return ERROR_INVALID_PARAMETER;
    // The shared pointer keeps this host alive until the request is finished.
    std::shared_ptr<PciHost> host = ActivePciHost();
    switch (*static_cast<const uint8_t*>(parms)) {
    case OEMHLP_PCI_FIND_DEVICE: {
        if (parmLength < sizeof(PciFindParms) || dataLength < sizeof(PciFindData)) return ERROR_INVALID_PARAMETER;
        const auto request = Load<PciFindParms>(parms);
        // The reply starts from the caller's own packet, so when the search fails, everything but
        // the status byte goes back as it came.
        auto reply = Load<PciFindData>(data);
        uint8_t bus = 0, devFunc = 0;
        PciStatus status = host->Find(request.vendor, request.device, request.index, bus, devFunc);
        if (status == PCI_OK) {
            reply.bus = bus;
            reply.devFunc = devFunc;
        }
        return Finish(data, reply, status);
    }
    case OEMHLP_PCI_READ_CONFIG: {
        if (parmLength < sizeof(PciReadParms) || dataLength < sizeof(PciReadData)) return ERROR_INVALID_PARAMETER;
        const auto request = Load<PciReadParms>(parms);
        // Refused before the host is asked, and with the data packet untouched: its status byte
        // tells nothing in this case.
        if (!PciAccessFits(request.reg, request.size)) return ERROR_INVALID_PARAMETER;
        auto reply = Load<PciReadData>(data);
        uint32_t value = 0;
        PciStatus status = host->ReadConfig(request.bus, request.devFunc, request.reg, request.size, value);
        if (status == PCI_OK) reply.value = value;
        return Finish(data, reply, status);
    }
    case OEMHLP_PCI_WRITE_CONFIG: {
        if (parmLength < sizeof(PciWriteParms) || dataLength < sizeof(PciWriteData)) return ERROR_INVALID_PARAMETER;
        const auto request = Load<PciWriteParms>(parms);
        if (!PciAccessFits(request.reg, request.size)) return ERROR_INVALID_PARAMETER;
        PciStatus status = host->WriteConfig(request.bus, request.devFunc, request.reg, request.size, request.value);
        return Finish(data, Load<PciWriteData>(data), status);
    }
    default: return ERROR_BAD_COMMAND;
    }
}

}  // namespace

APIRET DosOpen(const char* name, HFILE* handle, ULONG* action, ULONG /*fileSize*/, ULONG /*attribute*/, ULONG openFlags,
               ULONG /*openMode*/, ULONG /*reserved*/) {
    if (name == nullptr || handle == nullptr) return ERROR_INVALID_PARAMETER;
    // Device names are matched without regard to case.
    if (strcasecmp(name, "OEMHLP$") != 0) return ERROR_FILE_NOT_FOUND;
    // The device can only be opened as something that exists, so a caller that does not ask for
    // that is turned down.
    if ((openFlags & OPEN_ACTION_OPEN_IF_EXISTS) == 0) return ERROR_OPEN_FAILED;
    if (!ActivePciHost()->Present()) return ERROR_FILE_NOT_FOUND;
    std::lock_guard lock(deviceMutex);
    HFILE h = nextHandle++;
    // When the counter reaches NULLHANDLE it restarts at 1, so that value is not given out as a
    // handle.
    if (nextHandle == NULLHANDLE) nextHandle = 1;
    openHandles.insert(h);
    *handle = h;
    if (action) *action = FILE_EXISTED;
    return NO_ERROR;
}

APIRET DosDevIOCtl(void* data, ULONG dataLength, const void* parms, ULONG parmLength, USHORT function, USHORT category,
                   HFILE handle) {
    {
        // The lock ends with this block, so a slow PCI access does not hold up other callers; a
        // DosClose may therefore complete while a request on the same handle is still running.
        std::lock_guard lock(deviceMutex);
        if (openHandles.count(handle) == 0) return ERROR_INVALID_HANDLE;
    }
    if (category != IOCTL_OEMHLP || function != OEMHLP_PCI) return ERROR_BAD_COMMAND;
    if (data == nullptr || parms == nullptr || dataLength < 1) return ERROR_INVALID_PARAMETER;
    return ServePci(data, dataLength, parms, parmLength);
}

APIRET DosClose(HFILE handle) {
    std::lock_guard lock(deviceMutex);
    // erase returns the number removed, so closing a handle a second time gives
    // ERROR_INVALID_HANDLE.
    return openHandles.erase(handle) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

ULONG DosOpenDeviceCount() {
    std::lock_guard lock(deviceMutex);
    return static_cast<ULONG>(openHandles.size());
}
