/*
 * Opens a path without blocking, checks its type on the descriptor and reads at most one byte past
 * a limit. ReadRegularFile builds on OpenRegularFile, which has already filled why and error when
 * it fails, so only the status is translated. A successful OpenRegularFile hands the descriptor to
 * its caller, while ReadRegularFile closes it before returning.
 */
#include "platform/hw/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// Success passes an empty text and 0, which clears what an earlier call left in the outputs.
template <typename Status>
void Say(Status* out, Status value, std::string* why, std::string text, int* error, int errorValue) {
    if (out) *out = value;
    if (why) *why = std::move(text);
    if (error) *error = errorValue;
}

}  // namespace

int OpenRegularFile(const std::string& path, FileOpenStatus* status, std::string* why, int* error) {
    // O_NONBLOCK keeps the open of a FIFO without a writer (or of a device
    // that waits for a carrier) from hanging; it is cleared again below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        Say(status, e == ENOENT ? FileOpenStatus::MISSING : FileOpenStatus::FAILED, why, std::strerror(e), error, e);
        return -1;
    }
    struct stat st {};
    // Asking the descriptor rather than the path means the file checked is the one that will be
    // read, even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        // Saved first, since close may overwrite errno.
        const int e = errno;
        ::close(fd);
        Say(status, FileOpenStatus::FAILED, why, std::strerror(e), error, e);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        Say(status, FileOpenStatus::NOT_REGULAR, why,
            std::string("it is ") + KindOf(st.st_mode) + ", not a regular file", error, 0);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    Say(status, FileOpenStatus::OK, why, std::string(), error, 0);
    return fd;
}

FileReadStatus ReadRegularFile(const std::string& path, size_t limit, std::string& text, std::string* why, int* error) {
    text.clear();
    FileOpenStatus opened = FileOpenStatus::FAILED;
    const int fd = OpenRegularFile(path, &opened, why, error);
    switch (opened) {
    case FileOpenStatus::OK: break;
    case FileOpenStatus::MISSING: return FileReadStatus::MISSING;
    case FileOpenStatus::NOT_REGULAR: return FileReadStatus::NOT_REGULAR;
    case FileOpenStatus::FAILED: return FileReadStatus::FAILED;
    }
    auto tooLong = [&] {
        ::close(fd);
        text.clear();
        // Status is named because it cannot be deduced from a bare nullptr.
        Say<FileReadStatus>(nullptr, FileReadStatus::TOO_LONG, why,
                            "it is longer than " + std::to_string(limit) + " bytes", error, 0);
        return FileReadStatus::TOO_LONG;
    };
    struct stat st {};
    // Refuses early on the reported size. A size of 0 proves nothing, as files in /proc report it
    // yet have content, so the loop counts again.
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && size_t(st.st_size) > limit) return tooLong();
    // One byte more than the limit tells a file that grew meanwhile.
    char buffer[8192];
    while (text.size() <= limit) {
        // With limit 10000, a full first read takes 8192 bytes and the next asks for 1809, so text
        // never exceeds 10001.
        const size_t room = std::min(sizeof buffer, limit + 1 - text.size());
        const ssize_t n = ::read(fd, buffer, room);
        // A signal arrived before any data; nothing was consumed, so the read is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            text.clear();
            Say<FileReadStatus>(nullptr, FileReadStatus::FAILED, why, std::strerror(e), error, e);
            return FileReadStatus::FAILED;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
    }
    if (text.size() > limit) return tooLong();
    ::close(fd);
    return FileReadStatus::OK;
}
