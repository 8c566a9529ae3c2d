#include "platform/os/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

std::atomic<uint32_t> temporaryCounter{0};

bool Fail(int* error, int value) {
    if (error) *error = value;
    return false;
}

// The process id in a temporary file name "BASE.tmpPID-COUNT", or -1.
long TemporaryOwner(std::string_view name, std::string_view base) {
    const std::string prefix = std::string(base) + ".tmp";
    if (name.substr(0, prefix.size()) != prefix) return -1;
    name.remove_prefix(prefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size() || dash > 9) return -1;
    for (size_t i = 0; i < name.size(); ++i)
        if (i != dash && (name[i] < '0' || name[i] > '9')) return -1;
    return std::stol(std::string(name.substr(0, dash)));
}

}  // namespace

std::string NewTemporaryName(const std::string& path) {
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter++);
}

int RemoveEndedTemporaries(const std::string& path, OwnTemporaries own) {
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* d = ::opendir(DirectoryOf(path).c_str());
    if (!d) return 0;
    const long self = long(::getpid());
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const long owner = TemporaryOwner(e->d_name, base);
        if (owner <= 0) continue;
        if (owner == self) {
            if (own == OwnTemporaries::KEEP) continue;  // this process's own write collides safely
        } else if (::kill(pid_t(owner), 0) == 0 || errno != ESRCH) {
            continue;  // alive, or not ours to know (EPERM)
        }
        if (::unlinkat(::dirfd(d), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

bool WriteFileAtomically(const std::string& path, std::string_view text, int* error, BeforeRenameHook beforeRename) {
    std::string temporary = NewTemporaryName(path);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // The name holds this process's id and a count no other write of it
        // used, so the file was left by a process that ended before its
        // rename (a crash, under the same id). Refusing it would lose every
        // later write at that count.
        ::unlink(temporary.c_str());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) return Fail(error, errno);
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);  // keep the file's permissions
    bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    int failure = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return Fail(error, failure);
    }
    if (beforeRename && !beforeRename(temporary)) return Fail(error, 0);  // a simulated crash
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = errno;
        ::unlink(temporary.c_str());
        return Fail(error, failure);
    }
    // Make the rename itself durable.
    int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
