// DosOpen, DosDevIOCtl and DosClose for the devices the system opens: only
// "OEMHLP$", the OEM helper whose PCI function (category 0x80, function
// 0x0B) is served from the active PCI host.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/os/os_types.h"

inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_BAD_COMMAND = 22;
inline constexpr APIRET ERROR_GEN_FAILURE = 31;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_OPEN_FAILED = 110;

inline constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
inline constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
inline constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
inline constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
inline constexpr ULONG FILE_EXISTED = 0x0001;

inline constexpr USHORT IOCTL_OEMHLP = 0x80;
inline constexpr USHORT OEMHLP_PCI = 0x0B;

// The PCI function's sub-functions, chosen by the first byte of the
// parameter packet.
inline constexpr uint8_t OEMHLP_PCI_FIND_DEVICE = 1;
inline constexpr uint8_t OEMHLP_PCI_READ_CONFIG = 3;
inline constexpr uint8_t OEMHLP_PCI_WRITE_CONFIG = 4;

// Its request packets, byte-packed, multi-byte fields little-endian: the
// parameter packet a caller fills in, the data packet the device fills in,
// which starts with a status byte.
#pragma pack(push, 1)
struct PciFindParms {
    uint8_t subFunction;  // OEMHLP_PCI_FIND_DEVICE
    uint16_t device;
    uint16_t vendor;
    uint8_t index;
};
struct PciFindData {
    uint8_t status;
    uint8_t bus;
    uint8_t devFunc;
};
struct PciReadParms {
    uint8_t subFunction;  // OEMHLP_PCI_READ_CONFIG
    uint8_t bus;
    uint8_t devFunc;
    uint8_t reg;
    uint8_t size;
};
struct PciReadData {
    uint8_t status;
    uint32_t value;
};
struct PciWriteParms {
    uint8_t subFunction;  // OEMHLP_PCI_WRITE_CONFIG
    uint8_t bus;
    uint8_t devFunc;
    uint8_t reg;
    uint8_t size;
    uint32_t value;
};
struct PciWriteData {
    uint8_t status;
};
#pragma pack(pop)
static_assert(sizeof(PciFindParms) == 6 && sizeof(PciFindData) == 3);
static_assert(sizeof(PciReadParms) == 5 && sizeof(PciReadData) == 5);
static_assert(sizeof(PciWriteParms) == 9 && sizeof(PciWriteData) == 1);
// The packets are laid out in memory as the device reads them.
static_assert(std::endian::native == std::endian::little);

// Opens an existing device by name. On success *handle is non-zero and
// *action is FILE_EXISTED; on failure *handle is left unchanged.
APIRET DosOpen(const char* name, HFILE* handle, ULONG* action, ULONG fileSize, ULONG attribute, ULONG openFlags,
               ULONG openMode, ULONG reserved);

// Sends a request to an open device. The lengths are the sizes of the
// caller's buffers; the device reads and writes nothing beyond them.
APIRET DosDevIOCtl(void* data, ULONG dataLength, const void* parms, ULONG parmLength, USHORT function, USHORT category,
                   HFILE handle);

APIRET DosClose(HFILE handle);

// For tests: how many device handles are open right now.
ULONG DosOpenDeviceCount();
