// The profile store: binary values under an application name and a key, kept
// in a text file that a person can read and mend.
//
//   [application]
//   key=0A 00 FF
//
// A line "[name]" starts an application's group; each value is a line "key="
// followed by its bytes as two-digit hex numbers separated by blanks (upper
// case when written, either case when read). A line that cannot be read is
// skipped, but kept as it stands when the file is written again; a file that
// cannot be read at all counts as empty.
//
// Every write replaces the file atomically: the new text goes to a temporary
// file beside it, is flushed to the disk and renamed over the old file, so a
// crash leaves either the old or the new profile, never a half-written one.
// A temporary file that a process ended before its rename left behind is
// removed by the next save. A profile whose permission bits do not let the
// user write it is left as it is (that is how a user freezes it), and so is
// one that cannot be read. A failed save says once per open, on stderr,
// which file could not be saved and why, naming it by its absolute path.
//
// A profile is read only when it is a regular file of at most 1 MiB, opened
// without blocking: anything else (a FIFO, a device, a directory, a longer
// file) reads as empty, is said once in the process on stderr, and is never
// replaced. A profile that is a symbolic link is saved through it: the link
// stays and the file it leads to is replaced in that file's own folder. A
// dangling link, a link another user made, a link to a file of another user
// and a link to a file that is no profile (text before its first group other
// than blank lines and comments) are not replaced.
// Other applications and keys survive a write unchanged, as they stand in the
// file at the time of the write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/os_types.h"

using HINI = ULONG;

// Opens the profile of that file name (a bare name is in the current
// directory). A missing file is created by the first write. Returns
// NULLHANDLE only for a null or empty name. The anchor block is not used.
HINI PrfOpenProfile(ULONG anchorBlock, const char* fileName);

// Reads the value of key in application into buffer. *bufferMax is the
// buffer's size on entry and the number of bytes copied on return. A shorter
// value fills only the first bytes of the buffer; a longer one is cut to the
// buffer's size (its first *bufferMax bytes are copied). A missing value, a
// null argument or an unknown handle returns FALSE with *bufferMax 0 (when
// given) and the buffer untouched.
BOOL PrfQueryProfileData(HINI profile, const char* application, const char* key, void* buffer, ULONG* bufferMax);

// Stores size bytes as the value of key in application, replacing an earlier
// value, and saves the file. FALSE when the file could not be saved (the old
// file then stays as it was), for an unknown handle, and for names the file
// cannot hold: an application or key with a line break, a key that is empty,
// holds "=" or starts or ends with a blank or tab.
BOOL PrfWriteProfileData(HINI profile, const char* application, const char* key, const void* data, ULONG size);

// From here on the handle's writes are held (and read back by queries of the
// same handle) until PrfCommitProfileUpdate saves them all in one
// replacement of the file, so that they reach the disk together or not at
// all. FALSE for an unknown handle.
BOOL PrfBeginProfileUpdate(HINI profile);
// Saves the writes held since PrfBeginProfileUpdate in one read-merge-rename
// and ends the holding. TRUE when they were saved or none were held; FALSE
// when the save failed (the file then stays as it was) and for an unknown
// handle.
BOOL PrfCommitProfileUpdate(HINI profile);

// Saves writes still held, then ends the use of the handle. FALSE for an
// unknown handle and when that save failed.
BOOL PrfCloseProfile(HINI profile);

// The file's text as lines grouped by application, as the store reads and
// writes it.
struct ProfileLine {
    std::string text;            // the line as it stands in the file
    bool isValue = false;        // a readable "key=bytes" line
    std::string key;             // for a value line
    std::vector<uint8_t> bytes;  // for a value line
};
struct ProfileGroup {
    std::string application;
    std::vector<ProfileLine> lines;
};
struct ProfileText {
    std::vector<std::string> preamble;  // lines before the first group, kept as they stand
    std::vector<ProfileGroup> groups;
};

ProfileText ParseProfileText(std::string_view text);
std::string FormatProfileText(const ProfileText& profile);
// The first readable value of key in the first group of application, or null.
const std::vector<uint8_t>* FindProfileValue(const ProfileText& profile, std::string_view application,
                                             std::string_view key);
// Replaces that value's line in place, or adds one at the end of the
// application's group (a new group at the end of the file when there is none).
void SetProfileValue(ProfileText& profile, std::string_view application, std::string_view key,
                     const std::vector<uint8_t>& bytes);

// For tests: called after the temporary file has been written and flushed and
// before it is renamed over the profile. Returning false stops the save there,
// as a crash at that moment would (the temporary file stays behind, the
// profile keeps its old contents, and the write returns FALSE). Null restores
// normal saving. It must not call the profile functions.
using ProfileSaveHook = bool (*)(const std::string& temporaryPath);
void SetProfileSaveHook(ProfileSaveHook hook);
