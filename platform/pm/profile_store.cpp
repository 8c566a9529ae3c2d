#include "platform/pm/profile_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/hw/regular_file.h"
#include "platform/os/atomic_file.h"

namespace {

constexpr size_t PROFILE_READ_LIMIT = REGULAR_FILE_READ_LIMIT;
constexpr std::string_view BLANKS = " \t";

std::string_view Trim(std::string_view s) {
    size_t first = s.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) return {};
    size_t last = s.find_last_not_of(BLANKS);
    return s.substr(first, last - first + 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0A 00 ff": two-digit hex numbers separated by blanks; nullopt when the
// text is anything else.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    size_t i = 0;
    while (true) {
        while (i < text.size() && BLANKS.find(text[i]) != std::string_view::npos) ++i;
        if (i == text.size()) return bytes;
        if (i + 1 >= text.size()) return std::nullopt;
        int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        if (i + 2 < text.size() && BLANKS.find(text[i + 2]) == std::string_view::npos) return std::nullopt;
        bytes.push_back(uint8_t(high * 16 + low));
        i += 2;
    }
}

std::string ValueLine(std::string_view key, const std::vector<uint8_t>& bytes) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string line(key);
    line += '=';
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) line += ' ';
        line += HEX[bytes[i] >> 4];
        line += HEX[bytes[i] & 0xF];
    }
    return line;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool StorableKey(std::string_view key) {
    return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos && Trim(key) == key;
}

// ---- The file on disk.

// The file as it stands, read through the platform's bounded reader.
struct FileText {
    FileReadStatus status = FileReadStatus::MISSING;
    std::string text;
    std::string why;  // for anything but OK and MISSING
};

FileText ReadProfileFile(const std::string& path) {
    FileText file;
    file.status = ReadRegularFile(path, PROFILE_READ_LIMIT, file.text, &file.why);
    return file;
}

// Whether the file is one the store refuses to use at all (not a regular
// file, or too long), rather than one it failed to read.
bool Refused(FileReadStatus status) {
    return status == FileReadStatus::NOT_REGULAR || status == FileReadStatus::TOO_LONG;
}

// The absolute form of path, for the messages and for saving in the same
// place however the current directory changes; path itself when the current
// directory cannot be told.
std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    std::string whole = cwd;
    if (whole.back() != '/') whole += '/';
    return whole + path;
}

std::atomic<ProfileSaveHook> saveHook{nullptr};
// One save at a time in the process, so that every temporary file of this
// process found by a save is one left behind.
std::mutex saveLock;

// Whether the file's permission bits let this process's user write it: a
// profile without them is one the user froze, also for the superuser.
bool PermitsWriting(const struct stat& st) {
    if (st.st_uid == ::geteuid()) return st.st_mode & S_IWUSR;
    if (st.st_gid == ::getegid()) return st.st_mode & S_IWGRP;
    gid_t groups[256];
    int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == st.st_gid) return st.st_mode & S_IWGRP;
    return st.st_mode & S_IWOTH;
}

// Writes text to a temporary file beside path, flushes it to the disk and
// renames it over path. The old file stays whole on any failure, and *why
// then says what went wrong.
bool SaveAtomically(const std::string& path, std::string_view text, std::string* why) {
    std::lock_guard lock(saveLock);
    auto fail = [why](std::string what) {
        *why = std::move(what);
        return false;
    };
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !PermitsWriting(old)) return fail("it is write-protected, so it is left as it is");
    // Saves run one at a time, so a file of this process's id is one that a
    // stopped save, or an ended process of the same id, left.
    RemoveEndedTemporaries(path, OwnTemporaries::REMOVE);
    std::string temporary = NewTemporaryName(path);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Only a file made since the clean-up: take it over rather than lose the save.
        ::unlink(temporary.c_str());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0)
        return fail("no file can be created in the folder " + DirectoryOf(path) + " (" + std::strerror(errno) + ")");
    if (exists) ::fchmod(fd, old.st_mode & 07777);  // keep the profile's permissions
    bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    int error = errno;
    written = (::close(fd) == 0) && written;
    if (!written) {
        ::unlink(temporary.c_str());
        return fail(std::string("writing the new file failed (") + std::strerror(error) + ")");
    }
    if (ProfileSaveHook hook = saveHook.load(); hook && !hook(temporary)) return fail("the save was stopped");
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return fail(std::string("it cannot be replaced (") + std::strerror(error) + ")");
    }
    // Make the rename itself durable.
    int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// ---- Where a save goes.

// The file a save replaces: the profile itself, or the regular file its
// symbolic link leads to (so a profile kept in another folder through a link
// stays linked). False with *why when it must not be replaced: a dangling
// link, or a link that is not the user's own or leads to a file of another
// user (a link planted in a shared folder must not make the program replace
// someone else's file).
bool SaveTarget(const std::string& path, std::string* target, std::string* why) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        *target = path;
        return true;
    }
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    const std::string shown = n > 0 ? std::string(buffer, size_t(n)) : std::string("?");
    if (link.st_uid != ::geteuid()) {
        *why = "it is a link to " + shown + " that another user made, so it is not replaced";
        return false;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        *why = "it is a link to " + shown + ", which cannot be reached (" + std::strerror(errno) +
               "), so it is not replaced";
        return false;
    }
    *target = resolved;
    std::free(resolved);
    struct stat st {};
    if (::stat(target->c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
        *why = "it is a link to " + *target + ", a file of another user, so it is not replaced";
        return false;
    }
    return true;
}

// Whether the text reads as a profile: nothing before its first group but
// blank lines and comments (";" or "#").
bool LooksLikeAProfile(const ProfileText& contents) {
    for (const std::string& line : contents.preamble) {
        const std::string_view text = Trim(line);
        if (!text.empty() && text.front() != ';' && text.front() != '#' && text != "\r") return false;
    }
    return true;
}

// ---- Open profiles.

struct PendingValue {
    std::string application, key;
    std::vector<uint8_t> bytes;
};

struct OpenProfile {
    std::string path;  // absolute
    ProfileText contents;
    bool failureReported = false;  // one line on stderr per open, not one per value
    bool updating = false;         // writes are held for PrfCommitProfileUpdate
    std::vector<PendingValue> pending;
};

std::mutex tableLock;
std::map<HINI, OpenProfile> openProfiles;
HINI nextHandle = 1;
// Profiles with the reason of their refusal (not a regular file, too long)
// that was said: said once in the process, at the load, and not again when
// the save meets it.
std::set<std::string> refusalsSaid;

// A failed save is said on stderr once per open profile, naming the file and
// the reason: the caller goes on without it, and the user would otherwise
// learn of the loss only at the next start.
void ReportSaveFailure(HINI profile, const std::string& path, const std::string& why) {
    {
        std::lock_guard lock(tableLock);
        auto it = openProfiles.find(profile);
        if (it == openProfiles.end() || it->second.failureReported) return;
        it->second.failureReported = true;
    }
    std::fprintf(stderr, "%s: cannot save the settings in %s: %s\n", program_invocation_short_name, path.c_str(),
                 why.c_str());
}

// Reads the file a save replaces as it stands now, merges the values into it
// and replaces it in one rename, so that whatever else was saved since the
// open survives and all of the values reach the disk or none does. A file
// that exists but cannot be read, or that the store refuses, is not
// replaced: its contents would be lost.
bool SaveValues(HINI profile, const std::string& path, const std::vector<PendingValue>& values, ProfileText* saved) {
    std::string target, why;
    if (!SaveTarget(path, &target, &why)) {
        ReportSaveFailure(profile, path, why);
        return false;
    }
    const FileText file = ReadProfileFile(target);
    ProfileText contents;
    switch (file.status) {
    case FileReadStatus::OK: contents = ParseProfileText(file.text); break;
    case FileReadStatus::MISSING: break;
    case FileReadStatus::NOT_REGULAR:
    case FileReadStatus::TOO_LONG: {
        bool said;
        {
            std::lock_guard lock(tableLock);
            said = refusalsSaid.count(path + '\n' + file.why) > 0;
            auto it = openProfiles.find(profile);
            if (said && it != openProfiles.end()) it->second.failureReported = true;
        }
        ReportSaveFailure(profile, path, file.why + ", so it is not replaced");
        return false;
    }
    case FileReadStatus::FAILED:
        ReportSaveFailure(profile, path, "it cannot be read (" + file.why + "), so it is not replaced");
        return false;
    }
    if (target != path && !LooksLikeAProfile(contents)) {
        // A link to some other file (a system file linked by mistake): the
        // save would put the program's values into it.
        ReportSaveFailure(profile, path, "it is a link to " + target + ", which is no profile, so it is not replaced");
        return false;
    }
    for (const PendingValue& value : values) SetProfileValue(contents, value.application, value.key, value.bytes);
    if (!SaveAtomically(target, FormatProfileText(contents), &why)) {
        ReportSaveFailure(profile, path, why);
        return false;
    }
    *saved = std::move(contents);
    return true;
}

}  // namespace

ProfileText ParseProfileText(std::string_view text) {
    ProfileText profile;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::string_view content = line;
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        std::string_view trimmed = Trim(content);

        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            profile.groups.push_back({std::string(trimmed.substr(1, trimmed.size() - 2)), {}});
            continue;
        }
        if (profile.groups.empty()) {
            profile.preamble.emplace_back(line);
            continue;
        }
        ProfileLine entry;
        entry.text = std::string(line);
        size_t equals = content.find('=');
        if (equals != std::string_view::npos) {
            std::string_view key = Trim(content.substr(0, equals));
            auto bytes = ParseHexBytes(content.substr(equals + 1));
            if (!key.empty() && bytes) {
                entry.isValue = true;
                entry.key = std::string(key);
                entry.bytes = std::move(*bytes);
            }
        }
        profile.groups.back().lines.push_back(std::move(entry));
    }
    return profile;
}

std::string FormatProfileText(const ProfileText& profile) {
    std::string text;
    for (const std::string& line : profile.preamble) text += line + '\n';
    for (const ProfileGroup& group : profile.groups) {
        text += '[' + group.application + "]\n";
        for (const ProfileLine& line : group.lines) text += line.text + '\n';
    }
    return text;
}

namespace {

// The first group of that name, const or not as the profile is.
template <typename Text>
auto FindGroup(Text& profile, std::string_view application) -> decltype(&profile.groups.front()) {
    for (auto& g : profile.groups)
        if (g.application == application) return &g;
    return nullptr;
}

}  // namespace

const std::vector<uint8_t>* FindProfileValue(const ProfileText& profile, std::string_view application,
                                             std::string_view key) {
    const ProfileGroup* group = FindGroup(profile, application);
    if (!group) return nullptr;
    for (const ProfileLine& line : group->lines)
        if (line.isValue && line.key == key) return &line.bytes;
    return nullptr;
}

void SetProfileValue(ProfileText& profile, std::string_view application, std::string_view key,
                     const std::vector<uint8_t>& bytes) {
    ProfileGroup* group = FindGroup(profile, application);
    if (!group) group = &profile.groups.emplace_back(ProfileGroup{std::string(application), {}});
    ProfileLine replacement{ValueLine(key, bytes), true, std::string(key), bytes};
    for (ProfileLine& line : group->lines) {
        if (line.isValue && line.key == key) {
            line = std::move(replacement);
            return;
        }
    }
    // New values go after the group's last value, before any trailing blank lines.
    auto at = group->lines.end();
    while (at != group->lines.begin() && Trim((at - 1)->text).empty()) --at;
    group->lines.insert(at, std::move(replacement));
}

HINI PrfOpenProfile(ULONG /*anchorBlock*/, const char* fileName) {
    if (!fileName || !*fileName) return NULLHANDLE;
    OpenProfile profile{AbsolutePath(fileName), {}, false, false, {}};
    const FileText file = ReadProfileFile(profile.path);
    if (file.status == FileReadStatus::OK) profile.contents = ParseProfileText(file.text);
    std::lock_guard lock(tableLock);
    if (Refused(file.status) && refusalsSaid.insert(profile.path + '\n' + file.why).second) {
        // Read as empty, so the defaults stay; the save will not replace it.
        std::fprintf(stderr, "%s: the settings in %s are not used: %s; it is left as it is\n",
                     program_invocation_short_name, profile.path.c_str(), file.why.c_str());
    }
    HINI handle = nextHandle++;
    if (nextHandle == NULLHANDLE) nextHandle = 1;
    openProfiles.emplace(handle, std::move(profile));
    return handle;
}

BOOL PrfQueryProfileData(HINI profile, const char* application, const char* key, void* buffer, ULONG* bufferMax) {
    if (!bufferMax) return FALSE;
    ULONG room = *bufferMax;
    *bufferMax = 0;
    if (!application || !key || (!buffer && room > 0)) return FALSE;
    std::lock_guard lock(tableLock);
    auto it = openProfiles.find(profile);
    if (it == openProfiles.end()) return FALSE;
    const std::vector<uint8_t>* value = FindProfileValue(it->second.contents, application, key);
    if (!value) return FALSE;
    ULONG count = ULONG(std::min<size_t>(value->size(), room));
    if (count) std::memcpy(buffer, value->data(), count);
    *bufferMax = count;
    return TRUE;
}

BOOL PrfWriteProfileData(HINI profile, const char* application, const char* key, const void* data, ULONG size) {
    if (!application || !key || (!data && size > 0)) return FALSE;
    if (HasLineBreak(application) || !StorableKey(key)) return FALSE;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    PendingValue value{application, key, std::vector<uint8_t>(bytes, bytes + size)};
    std::string path;
    {
        std::lock_guard lock(tableLock);
        auto it = openProfiles.find(profile);
        if (it == openProfiles.end()) return FALSE;
        if (it->second.updating) {
            SetProfileValue(it->second.contents, value.application, value.key, value.bytes);
            it->second.pending.push_back(std::move(value));
            return TRUE;
        }
        path = it->second.path;
    }
    ProfileText saved;
    if (!SaveValues(profile, path, {value}, &saved)) return FALSE;
    std::lock_guard lock(tableLock);
    auto it = openProfiles.find(profile);
    if (it != openProfiles.end()) it->second.contents = std::move(saved);
    return TRUE;
}

BOOL PrfBeginProfileUpdate(HINI profile) {
    std::lock_guard lock(tableLock);
    auto it = openProfiles.find(profile);
    if (it == openProfiles.end()) return FALSE;
    it->second.updating = true;
    return TRUE;
}

BOOL PrfCommitProfileUpdate(HINI profile) {
    std::string path;
    std::vector<PendingValue> values;
    {
        std::lock_guard lock(tableLock);
        auto it = openProfiles.find(profile);
        if (it == openProfiles.end()) return FALSE;
        if (!it->second.updating) return TRUE;
        it->second.updating = false;
        values.swap(it->second.pending);
        path = it->second.path;
    }
    if (values.empty()) return TRUE;
    ProfileText saved;
    if (!SaveValues(profile, path, values, &saved)) return FALSE;
    std::lock_guard lock(tableLock);
    auto it = openProfiles.find(profile);
    if (it != openProfiles.end()) it->second.contents = std::move(saved);
    return TRUE;
}

BOOL PrfCloseProfile(HINI profile) {
    {
        std::lock_guard lock(tableLock);
        if (!openProfiles.count(profile)) return FALSE;
    }
    const BOOL committed = PrfCommitProfileUpdate(profile);  // nothing held is lost
    std::lock_guard lock(tableLock);
    openProfiles.erase(profile);
    return committed;
}

void SetProfileSaveHook(ProfileSaveHook hook) { saveHook.store(hook); }
