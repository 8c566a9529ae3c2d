#include "platform/pm/profile_store.h"

#include "platform/os/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace {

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

enum class ReadResult { ok, missing, unreadable };

ReadResult ReadWholeFile(const std::string& path, std::string& text) {
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::missing : ReadResult::unreadable;
    char buffer[8192];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return ReadResult::unreadable;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    return ReadResult::ok;
}

std::atomic<ProfileSaveHook> saveHook{nullptr};

// Writes text to a temporary file beside path, flushes it to the disk and
// renames it over path. The old file stays whole on any failure.
bool SaveAtomically(const std::string& path, std::string_view text) {
    return WriteFileAtomically(path, text, nullptr, saveHook.load());
}

// ---- Open profiles.

struct OpenProfile {
    std::string path;
    ProfileText contents;
};

std::mutex tableLock;
std::map<HINI, OpenProfile> openProfiles;
HINI nextHandle = 1;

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
    OpenProfile profile{fileName, {}};
    std::string text;
    if (ReadWholeFile(profile.path, text) == ReadResult::ok) profile.contents = ParseProfileText(text);
    std::lock_guard lock(tableLock);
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
    std::string path;
    {
        std::lock_guard lock(tableLock);
        auto it = openProfiles.find(profile);
        if (it == openProfiles.end()) return FALSE;
        path = it->second.path;
    }
    // Merge into the file as it stands now, so that whatever else was saved
    // since the open survives. A file that exists but cannot be read is not
    // replaced: its contents would be lost.
    std::string text;
    ProfileText contents;
    switch (ReadWholeFile(path, text)) {
        case ReadResult::ok: contents = ParseProfileText(text); break;
        case ReadResult::missing: break;
        case ReadResult::unreadable: return FALSE;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    SetProfileValue(contents, application, key, std::vector<uint8_t>(bytes, bytes + size));
    if (!SaveAtomically(path, FormatProfileText(contents))) return FALSE;
    std::lock_guard lock(tableLock);
    auto it = openProfiles.find(profile);
    if (it != openProfiles.end()) it->second.contents = std::move(contents);
    return TRUE;
}

BOOL PrfCloseProfile(HINI profile) {
    std::lock_guard lock(tableLock);
    return openProfiles.erase(profile) ? TRUE : FALSE;
}

void SetProfileSaveHook(ProfileSaveHook hook) { saveHook.store(hook); }
