/*
 * Sends PCI configuration requests to the OEM helper driver, one handle per request. Each
 * operation opens the driver, packs its parameter block and hands both to Request, which closes
 * the handle on success and failure alike, so no handle or state carries over to the next call.
 * The caller's bus, function and value are written only when the request returned 0.
 */
#include "sensors/pci_access.h"

#include "platform/os/dos_device.h"

namespace {
// Non-zero, so that a caller testing for 0 sees a driver that did not open as a failure.
constexpr PciStatus NO_DRIVER = 1;
constexpr uint8_t WORD_SIZE = 2;

// Opens the driver, sends one request, and closes it again whatever came back.
template <typename Data, typename Parms>
APIRET Request(Data& data, const Parms& parms, HFILE handle) {
    // The code is kept across the close, whose own result is dropped.
    APIRET rc = DosDevIOCtl(&data, sizeof data, &parms, sizeof parms, OEMHLP_PCI, IOCTL_OEMHLP, handle);
    DosClose(handle);
    return rc;
}

// A return code as a 16-bit status that is non-zero whenever the code is.
PciStatus Status(APIRET rc) { return static_cast<PciStatus>(rc > 0xFFFF ? 0xFFFF : rc); }
}  // namespace

HFILE OemHelperOpen() {
    HFILE handle = 0;
    ULONG action = 0;
    (void)DosOpen("OEMHLP$", &handle, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                  OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0);
    // Callers test this handle against 0, since the return code of the open is dropped.
    return handle;
}

PciStatus PciFindDevice(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus, uint8_t& devFunc,
                        uint8_t* answer) {
    HFILE handle = OemHelperOpen();
    if (handle == 0) return NO_DRIVER;
    // The device goes in before the vendor, the reverse of this function's parameters; both are 16
    // bits wide, so a swap would compile.
    PciFindParms parms{OEMHLP_PCI_FIND_DEVICE, device, vendor, index};
    PciFindData data{};
    APIRET rc = Request(data, parms, handle);
    if (rc == 0) {
        bus = data.bus;
        devFunc = data.devFunc;
    }
    if (answer != nullptr) *answer = rc == 0 ? 0 : data.status;
    return Status(rc);
}

PciStatus PciReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t& value) {
    HFILE handle = OemHelperOpen();
    if (handle == 0) return NO_DRIVER;
    PciReadParms parms{OEMHLP_PCI_READ_CONFIG, bus, devFunc, reg, size};
    PciReadData data{};
    APIRET rc = Request(data, parms, handle);
    if (rc == 0) value = data.value;
    return Status(rc);
}

PciStatus PciWriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t value) {
    HFILE handle = OemHelperOpen();
    if (handle == 0) return NO_DRIVER;
    PciWriteParms parms{OEMHLP_PCI_WRITE_CONFIG, bus, devFunc, reg, size, value};
    PciWriteData data{};
    return Status(Request(data, parms, handle));
}

PciStatus PciReadConfigWord(uint8_t bus, uint8_t devFunc, uint8_t reg, uint32_t& value) {
    return PciReadConfig(bus, devFunc, reg, WORD_SIZE, value);
}

PciStatus PciWriteConfigWord(uint8_t bus, uint8_t devFunc, uint8_t reg, uint32_t value) {
    return PciWriteConfig(bus, devFunc, reg, WORD_SIZE, value);
}
