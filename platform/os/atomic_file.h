// Replacing a file whole: the new text goes to a temporary file beside it, is
// flushed to the disk and renamed over the old file, so a crash, or a reader
// that opens the file meanwhile, sees either the old or the new text, never a
// part of it.
#pragma once

#include <string>
#include <string_view>

// Called after the temporary file has been written and flushed and before it
// is renamed; returning false stops there, as a crash at that moment would
// (the temporary file stays behind). For tests.
using BeforeRenameHook = bool (*)(const std::string& temporaryPath);

// Writes text to path + ".tmp" + process id + "-" + a count, flushes it,
// renames it over path and flushes the folder. A new file gets mode 0666 less
// the umask; a replaced one keeps its mode. On failure the old file stays
// whole, the temporary file is removed, and *error (when given) is the errno
// value of the step that failed (0 when the hook stopped the write).
bool WriteFileAtomically(const std::string& path, std::string_view text, int* error = nullptr,
                         BeforeRenameHook beforeRename = nullptr);

// A new name for a temporary file beside path, in the form the clean-up below
// recognises: path + ".tmp" + process id + "-" + a count of the process.
std::string NewTemporaryName(const std::string& path);

// Whether RemoveEndedTemporaries also removes this process's own temporary
// files. KEEP where writes of the path may run side by side (each one's file
// is then a write in progress, and a collision is handled by the write);
// REMOVE where the caller writes the path one at a time and cleans up before
// each write, so any file of its own id is one that a stopped write, or an
// ended process of the same id, left.
enum class OwnTemporaries { KEEP, REMOVE };

// Removes the temporary files that WriteFileAtomically (or a writer of the
// same naming) left beside path in processes that have ended (killed
// mid-write): "BASE.tmpPID-COUNT" in path's folder whose PID names no living
// process. A living process's file is its write in progress and stays, and so
// does anything else in the folder. Returns how many were removed.
int RemoveEndedTemporaries(const std::string& path, OwnTemporaries own = OwnTemporaries::KEEP);

// Writes all of data to fd, going on after short writes and EINTR. False on
// any other failure, with errno set (EIO when write wrote nothing).
bool WriteAll(int fd, std::string_view data);

// The folder part of path: "." without a slash, "/" for a file in the root.
std::string DirectoryOf(const std::string& path);
