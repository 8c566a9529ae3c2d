/*
 * Pins down how a file is opened and read when its path may lead to something other than an
 * ordinary file. Reading has a size limit and reports a status, a reason in words and an error
 * number. Opening alone hands back a descriptor whose flags are checked too. The files live in a
 * scratch folder, apart from a device node of the system.
 */
#include "platform/hw/regular_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/test_files.h"

namespace {

class RegularFile : public test_support::ScratchTest {
protected:
    // Opening the stream truncates, so a test may reuse one name with a smaller size.
    std::string Make(const char* name, size_t size) {
        const std::string path = scratch.File(name);
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }
};

TEST_F(RegularFile, ReadsAWholeFileUpToTheLimit) {
    const struct {
        size_t size;
        FileReadStatus status;
        const char* why;
    } cases[] = {
        {0, FileReadStatus::OK, ""},
        {100, FileReadStatus::OK, ""},
        {100 + 1, FileReadStatus::TOO_LONG, "it is longer than 100 bytes"},
        {100000, FileReadStatus::TOO_LONG, "it is longer than 100 bytes"},
    };
    // The limit is inclusive: 100 bytes pass and 101 do not. A refused file must leave the text
    // empty, neither the old "left over" nor the first 100 bytes. The error number goes from -1 to
    // 0 even then, as no system call failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = Make("f", c.size);
        std::string text = "left over", why;
        int error = -1;
        EXPECT_EQ(ReadRegularFile(path, 100, text, &why, &error), c.status);
        EXPECT_EQ(text, c.status == FileReadStatus::OK ? std::string(c.size, 'x') : "");
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(error, 0);
    }
}

TEST_F(RegularFile, AnythingButARegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = scratch.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: a blocking open would wait for one
    const struct {
        std::string path;
        FileReadStatus status;
        std::string why;
    } cases[] = {
        {fifo, FileReadStatus::NOT_REGULAR, "it is a FIFO, not a regular file"},
        {"/dev/zero", FileReadStatus::NOT_REGULAR, "it is a character device, not a regular file"},
        {scratch.String(), FileReadStatus::NOT_REGULAR, "it is a directory, not a regular file"},
        {scratch.File("missing"), FileReadStatus::MISSING, "No such file or directory"},
    };
    // A missing file gives the system's own error text as the reason, unlike the refusals by file
    // type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text, why;
        EXPECT_EQ(ReadRegularFile(c.path, REGULAR_FILE_READ_LIMIT, text, &why), c.status);
        EXPECT_EQ(why, c.why);
        EXPECT_TRUE(text.empty());
    }
}

TEST_F(RegularFile, TheOpenedFileBlocksAsUsual) {
    const std::string path = Make("f", 3);
    FileOpenStatus status = FileOpenStatus::FAILED;
    const int fd = OpenRegularFile(path, &status);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(status, FileOpenStatus::OK);
    // Later reads must wait for data as on an ordinary descriptor, although opening a FIFO must
    // not wait. Close-on-exec keeps the descriptor out of programs started later.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
}

}  // namespace
