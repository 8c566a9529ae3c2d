/*
 * Replaces the metrics file through an atomic write, after clearing leftover temporaries of the
 * same path. The error pointer is written unchecked on failure, so it must not be null.
 */
#include "tools/textfile.h"

#include <cstring>

#include "platform/os/atomic_file.h"

std::string TextfilePath(const std::string& dir) {
    return dir + (!dir.empty() && dir.back() == '/' ? "" : "/") + TEXTFILE_NAME;
}

bool WriteTextfile(const std::string& dir, const std::string& text, std::string* error) {
    const std::string path = TextfilePath(dir);
    RemoveEndedTemporaries(path);
    int failure = 0;
    if (WriteFileAtomically(path, text, &failure)) return true;
    *error = "cannot write " + path + ": " + std::strerror(failure);
    return false;
}
