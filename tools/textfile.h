// torvis-read --textfile DIR: the metrics as DIR/torvis.prom for
// node_exporter's textfile collector, replaced whole on every run so that the
// collector never reads a part of it (the temporary file's name does not end
// in ".prom", so the collector never picks it up either).
#pragma once

#include <string>

inline constexpr const char* TEXTFILE_NAME = "torvis.prom";

// The file's path in dir.
std::string TextfilePath(const std::string& dir);

// Writes text as TextfilePath(dir), first removing the temporary files of
// writers that were killed before their rename; false with error set to
// "cannot write PATH: reason" when that fails (the old file then stays whole).
bool WriteTextfile(const std::string& dir, const std::string& text, std::string* error);
