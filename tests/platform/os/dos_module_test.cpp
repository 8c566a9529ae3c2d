// DosLoadModule / DosFreeModule by name, and their failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/os/dos_device.h"
#include "platform/os/dos_module.h"

namespace {

TEST(DosLoadModule, AMissingModuleFailsAndNamesItself) {
    char failName[255];
    // Filling the buffer leaves no terminator in it, so the string comparison below holds only if
    // the call writes one itself.
    std::memset(failName, 'x', sizeof failName);
    HMODULE module = 77;
    EXPECT_EQ(DosLoadModule(failName, sizeof failName, "TORVIS.DLL", &module), ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(failName, "TORVIS.DLL");
    EXPECT_EQ(module, 77) << "the handle is left alone on failure";
}

TEST(DosLoadModule, TheFailNameIsCutToItsBuffer) {
    char failName[5];
    HMODULE module = 0;
    // Five bytes hold four characters and the terminator, so "NOSUCHMODULE.DLL" is reported as
    // "NOSU".
    EXPECT_EQ(DosLoadModule(failName, sizeof failName, "NOSUCHMODULE.DLL", &module), ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(failName, "NOSU");
}

TEST(DosLoadModule, LoadsAndFreesAnExistingLibrary) {
    HMODULE first = 0;
    HMODULE second = 0;
    // A caller that does not want the failing name passes a null buffer with length 0.
    ASSERT_EQ(DosLoadModule(nullptr, 0, "libm.so.6", &first), NO_ERROR);
    ASSERT_EQ(DosLoadModule(nullptr, 0, "libc.so.6", &second), NO_ERROR);
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(DosFreeModule(first), NO_ERROR);
    // The first free retires the handle, so a repeat is refused; the other module's handle stays
    // valid and is freed next.
    EXPECT_EQ(DosFreeModule(first), ERROR_INVALID_HANDLE) << "freed twice";
    EXPECT_EQ(DosFreeModule(second), NO_ERROR);
}

TEST(DosFreeModule, RejectsHandlesItNeverGave) {
    EXPECT_EQ(DosFreeModule(0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFreeModule(999), ERROR_INVALID_HANDLE);
}

TEST(DosLoadModule, NullArgumentsAreRejected) {
    HMODULE module = 0;
    // Name and result pointer are each nulled in turn, with the other one valid.
    EXPECT_EQ(DosLoadModule(nullptr, 0, nullptr, &module), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosLoadModule(nullptr, 0, "libm.so.6", nullptr), ERROR_INVALID_PARAMETER);
}

}  // namespace
