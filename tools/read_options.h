// The command line of torvis-read, read through a table of options so that
// an option is one row and one field.
#pragma once

#include <string>

struct ReadOptions {
    bool raw = false;          // --raw: the slots' values exactly, one channel a line
    bool help = false;         // --help
    bool version = false;      // --version
    bool fahrenheit = false;   // --fahrenheit: the texts show temperatures in Fahrenheit
    bool sources = false;      // --sources: then each filled slot's chip, feature and label
    std::string divisor;       // --divisor N: fan speeds divided as switch D divides them; empty: 1
    bool json = false;         // --json: one JSON document
    bool openmetrics = false;  // --openmetrics: the OpenMetrics text format
    bool prometheus = false;   // --prometheus: the Prometheus text format
    std::string textfile;      // --textfile DIR: metrics into DIR/torvis.prom; empty: not asked
};

struct ReadOption {
    const char* name;      // "--raw"
    const char* argument;  // name of the option's argument, or null for none
    const char* help;
    // Applies the option (value is its argument or null); false with error set
    // when the argument is unusable.
    bool (*apply)(ReadOptions& options, const char* value, std::string* error);
};

extern const ReadOption READ_OPTIONS[];
extern const int READ_OPTION_COUNT;

// False with error set for an unknown option, a missing or bad argument.
bool ParseReadOptions(int argc, const char* const* argv, ReadOptions& options, std::string* error);

// How many of --raw, --json, --openmetrics, --prometheus and --textfile were
// given; more than one is an error, except --textfile with one of the two
// metrics formats, which chooses the file's format.
int ReadOutputCount(const ReadOptions& options);

// The --help text.
std::string ReadUsage();
