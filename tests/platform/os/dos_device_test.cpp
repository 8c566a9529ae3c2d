/*
 * Exercises the OEMHLP$ device the way a caller does: DosOpen yields a handle, DosDevIOCtl carries
 * a PCI request packet in and a reply out, and DosClose gives the handle back. The requests are
 * answered by the installed hardware, an emulated VIA686 board or a PCI tree built in a scratch
 * folder. Installed hardware and open handles are shared by the whole process, so each test must
 * close what it opened before the fixture checks the count.
 */
#include "platform/os/dos_device.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/hw/emulated/board.h"
#include "platform/hw/hardware.h"
#include "platform/hw/sysfs_pci_host.h"
#include "tests/support/test_files.h"

namespace {

class OemHelperDevice : public ::testing::Test {
protected:
    void SetUp() override {
        board = std::make_shared<EmulatedBoard>(BoardKind::VIA686);
        InstallBoard(board);
    }
    void TearDown() override {
        // Puts the host's hardware back so that the board does not reach into later tests. The
        // count then exposes a handle that a test left open.
        InstallHostHardware();
        EXPECT_EQ(DosOpenDeviceCount(), 0u);
    }
    HFILE Open() {
        // Starts at 0 so that an open which never stored a handle is noticed below. The checks
        // here do not stop the test; after a failure the caller goes on with whatever handle is
        // returned.
        HFILE h = 0;
        ULONG action = 0;
        EXPECT_EQ(DosOpen("OEMHLP$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_SHARE_DENYNONE, 0), NO_ERROR);
        EXPECT_EQ(action, FILE_EXISTED);
        EXPECT_NE(h, 0u);
        return h;
    }
    std::shared_ptr<EmulatedBoard> board;
};

TEST_F(OemHelperDevice, OpensOnlyTheHelperAndOnlyWhenPciAccessExists) {
    HFILE h = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen("COM1", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0x40, 0), ERROR_FILE_NOT_FOUND);
    // The device exists, but the open action does not allow opening an existing one, so the error
    // differs from that of an unknown name.
    EXPECT_EQ(DosOpen("OEMHLP$", &h, &action, 0, 0, OPEN_ACTION_FAIL_IF_NEW, 0x40, 0), ERROR_OPEN_FAILED);
    EXPECT_EQ(h, 0u) << "the handle is untouched on failure";
    EXPECT_EQ(DosOpen("oemhlp$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0x40, 0), NO_ERROR)
        << "device names ignore case";
    HFILE second = 0;
    EXPECT_EQ(DosOpen("OEMHLP$", &second, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0x40, 0), NO_ERROR);
    EXPECT_NE(h, second);
    EXPECT_EQ(DosOpenDeviceCount(), 2u);
    EXPECT_EQ(DosClose(h), NO_ERROR);
    // A closed handle is refused, and closing it twice must not disturb the second handle, which
    // is still open.
    EXPECT_EQ(DosClose(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosClose(second), NO_ERROR);

    std::string error;
    BoardAction missing;
    missing.kind = BoardAction::SET_FAULT;
    missing.fault = BoardFault::PCI_MISSING;
    // The fault is applied to the board already installed, so presence has to be looked up at each
    // open and not remembered from the earlier successful ones.
    ASSERT_TRUE(board->Apply(missing, &error));
    h = 0;
    EXPECT_EQ(DosOpen("OEMHLP$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0x40, 0), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(h, 0u);
}

TEST_F(OemHelperDevice, ServesThePciPacketsByteForByte) {
    HFILE h = Open();
    // Find device 0x3057 of vendor 0x1106, index 0.
    const uint8_t find[6] = {1, 0x57, 0x30, 0x06, 0x11, 0};
    // The reply is a status byte, the bus and the device/function byte. Filling it with 0xEE first
    // shows up a byte that was never written. Numbers in the request have their low byte first, so
    // 0x57, 0x30 stands for 0x3057.
    uint8_t found[3] = {0xEE, 0xEE, 0xEE};
    ASSERT_EQ(DosDevIOCtl(found, 3, find, 6, OEMHLP_PCI, IOCTL_OEMHLP, h), NO_ERROR);
    EXPECT_EQ(found[0], 0);
    EXPECT_EQ(found[1], board->ViaBus());
    EXPECT_EQ(found[2], board->ViaDevFunc());
    // Write the word 0x6000 to register 0x70, then read it back as four bytes.
    const uint8_t write[9] = {4, found[1], found[2], 0x70, 2, 0x00, 0x60, 0x00, 0x00};
    // The packet above has room for four value bytes, but its size field is 2, so only 0x00, 0x60
    // are written.
    uint8_t status = 0xEE;
    ASSERT_EQ(DosDevIOCtl(&status, 1, write, 9, OEMHLP_PCI, IOCTL_OEMHLP, h), NO_ERROR);
    EXPECT_EQ(status, 0);
    const uint8_t read[5] = {3, found[1], found[2], 0x70, 4};
    // One status byte followed by the four bytes asked for, which is why the reply is one longer
    // than the size in the request.
    uint8_t value[5] = {0xEE, 0, 0, 0, 0};
    ASSERT_EQ(DosDevIOCtl(value, 5, read, 5, OEMHLP_PCI, IOCTL_OEMHLP, h), NO_ERROR);
    EXPECT_EQ(value[0], 0);
    // Written as 0x00 but read back as 0x01: the lowest bit of this register stays set whatever is
    // written.
    EXPECT_EQ(value[1], 0x01);
    EXPECT_EQ(value[2], 0x60);
    // Register 0x72 lies just behind the word written, so it must still hold the board's own
    // value.
    EXPECT_EQ(value[3], board->Via()->ConfigRead(0x72, 1));
    // Past the last matching function: a non-zero return code and untouched outputs.
    const uint8_t past[6] = {1, 0x57, 0x30, 0x06, 0x11, 1};
    uint8_t none[3] = {0xEE, 0xAA, 0xBB};
    EXPECT_NE(DosDevIOCtl(none, 3, past, 6, OEMHLP_PCI, IOCTL_OEMHLP, h), NO_ERROR);
    EXPECT_NE(none[0], 0);
    EXPECT_EQ(none[1], 0xAA);
    EXPECT_EQ(none[2], 0xBB);
    EXPECT_EQ(DosClose(h), NO_ERROR);
}

// The caller tells a PCI tree without the device from one it cannot read by
// the status byte: PCI_DEVICE_NOT_FOUND or PCI_ACCESS_FAILED.
TEST_F(OemHelperDevice, PassesAbsentAndUnreadableApartInTheStatusByte) {
    test_support::ScratchDir scratch("oemhlp");
    std::filesystem::create_directory(scratch.Path() / "empty");
    // A link that points to itself: its name exists, but following it fails. That gives a tree
    // that is present and yet cannot be read, without relying on file permissions, which root
    // would bypass.
    std::filesystem::create_symlink("loop", scratch.Path() / "loop");
    const uint8_t find[6] = {1, 0x57, 0x30, 0x06, 0x11, 0};
    struct Case {
        const char* tree;
        APIRET open;
        uint8_t status;  // of a find, when the device opens
    };
    const Case cases[] = {
        {"missing", ERROR_FILE_NOT_FOUND, 0},
        {"empty", NO_ERROR, PCI_DEVICE_NOT_FOUND},
        {"loop", NO_ERROR, PCI_ACCESS_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        // Exchanges only the PCI side and keeps the board. It has to come before DosOpen, whose
        // result depends on whether the tree exists.
        InstallHardware(board, std::make_shared<SysfsPciHost>(scratch.File(c.tree)));
        HFILE h = 0;
        ULONG action = 0;
        ASSERT_EQ(DosOpen("OEMHLP$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_SHARE_DENYNONE, 0), c.open);
        // The open was refused as expected, so there is no handle to use or close.
        if (c.open != NO_ERROR) continue;
        uint8_t found[3] = {0xEE, 0xAA, 0xBB};
        // Both failures return the same code; only the status byte checked next tells them apart.
        EXPECT_EQ(DosDevIOCtl(found, 3, find, 6, OEMHLP_PCI, IOCTL_OEMHLP, h), ERROR_GEN_FAILURE);
        EXPECT_EQ(found[0], c.status);
        EXPECT_EQ(found[1], 0xAA);
        EXPECT_EQ(DosClose(h), NO_ERROR);
    }
}

TEST_F(OemHelperDevice, RefusesMalformedRequestsWithoutTouchingMemoryBeyondThem) {
    HFILE h = Open();
    const uint8_t find[6] = {1, 0x57, 0x30, 0x06, 0x11, 0};
    // Longer than the largest reply length used below, 5, so that a write past the stated length
    // lands in bytes that are checked.
    uint8_t data[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    struct Case {
        const void* parms;
        ULONG parmLength, dataLength;
        USHORT function, category;
        HFILE handle;
        APIRET rc;
    };
    // 0xFE + 4 is 0x102, beyond the 0x100 bytes of the header.
    const uint8_t read[5] = {3, 0, 0x3C, 0xFE, 4};  // four bytes from 0xFE run past the header
    const uint8_t sizeThree[5] = {3, 0, 0x3C, 0x70, 3};
    // A function number the device does not serve gives ERROR_BAD_COMMAND, whereas wrong lengths
    // or sizes give ERROR_INVALID_PARAMETER.
    const uint8_t unknown[1] = {2};
    const Case cases[] = {
        {find, 6, 3, OEMHLP_PCI, IOCTL_OEMHLP, h + 100, ERROR_INVALID_HANDLE},
        {find, 6, 3, 0x0A, IOCTL_OEMHLP, h, ERROR_BAD_COMMAND},
        {find, 6, 3, OEMHLP_PCI, 0x81, h, ERROR_BAD_COMMAND},
        {find, 5, 3, OEMHLP_PCI, IOCTL_OEMHLP, h, ERROR_INVALID_PARAMETER},
        {find, 6, 2, OEMHLP_PCI, IOCTL_OEMHLP, h, ERROR_INVALID_PARAMETER},
        {find, 0, 3, OEMHLP_PCI, IOCTL_OEMHLP, h, ERROR_INVALID_PARAMETER},
        {read, 5, 5, OEMHLP_PCI, IOCTL_OEMHLP, h, ERROR_INVALID_PARAMETER},
        {read, 5, 4, OEMHLP_PCI, IOCTL_OEMHLP, h, ERROR_INVALID_PARAMETER},
        {sizeThree, 5, 5, OEMHLP_PCI, IOCTL_OEMHLP, h, ERROR_INVALID_PARAMETER},
        {unknown, 1, 1, OEMHLP_PCI, IOCTL_OEMHLP, h, ERROR_BAD_COMMAND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosDevIOCtl(data, c.dataLength, c.parms, c.parmLength, c.function, c.category, c.handle), c.rc);
        // Starts at 1 because byte 0 is the status, which a refusal may set. The buffer is not
        // refilled between cases, so a stray write keeps failing in the cases after it.
        for (ULONG i = 1; i < 8; ++i) EXPECT_EQ(data[i], 0xEE) << i;
    }
    // A null reply buffer with a length of 3 is refused as a bad parameter, though the request
    // itself is well formed.
    EXPECT_EQ(DosDevIOCtl(nullptr, 3, find, 6, OEMHLP_PCI, IOCTL_OEMHLP, h), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosClose(h), NO_ERROR);
}

}  // namespace
