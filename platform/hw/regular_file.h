// Opening the files a user names (the profile, a scenario, a sensors
// configuration) so that no name can make the program hang or grow: the
// file is opened without blocking (a FIFO without a writer, a device), kept
// only when it is a regular file, and read up to a limit. This is the lowest
// platform library, so every reader of the platform uses it.
#pragma once

#include <cstddef>
#include <string>

// The largest profile or scenario read.
inline constexpr size_t REGULAR_FILE_READ_LIMIT = 1024 * 1024;

enum class FileOpenStatus { OK, MISSING, NOT_REGULAR, FAILED };

// Opens path read-only. OK: a descriptor of a regular file, blocking as
// usual, close-on-exec. Otherwise -1 and *why (when given) one phrase for a
// message: "it is a FIFO, not a regular file" for NOT_REGULAR, the system's
// reason ("No such file or directory") for MISSING and FAILED, whose errno is
// also in *error (0 for NOT_REGULAR).
int OpenRegularFile(const std::string& path, FileOpenStatus* status, std::string* why = nullptr, int* error = nullptr);

enum class FileReadStatus { OK, MISSING, NOT_REGULAR, TOO_LONG, FAILED };

// Reads the whole regular file at path into text when it holds at most limit
// bytes; never reads more than limit + 1 bytes. On anything but OK text is
// empty and *why (when given) says why: the phrase of OpenRegularFile, "it
// is longer than LIMIT bytes", or the system's reason for a failed read, with
// errno in *error (0 for NOT_REGULAR and TOO_LONG).
FileReadStatus ReadRegularFile(const std::string& path, size_t limit, std::string& text, std::string* why = nullptr,
                               int* error = nullptr);
