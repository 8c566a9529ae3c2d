/*
 * Turns the command line into a ReadOptions value and produces the help text, both from one table,
 * so an entry added there is parsed and documented at once. ParseReadOptions finds the entry for
 * each argument and calls its handler, which stores the setting or reports an error. It does not
 * judge combinations; ReadOutputCount is for a caller to apply afterwards.
 */
#include "tools/read_options.h"

#include <cstring>

// Each entry has a name, an argument name or null, the help text and a handler. Handlers without
// an argument receive a null value and ignore it; the others may read it freely because the parser
// has made sure it exists. The assignments return true, which means success. Continuation lines in
// the help carry sixteen spaces to line up with the column ReadUsage builds.
const ReadOption READ_OPTIONS[] = {
    {"--raw", nullptr,
     "print each slot's value exactly: volts with six decimals, fans and\n"
     "                temperatures as unsigned 16-bit integers",
     [](ReadOptions& o, const char*, std::string*) { return o.raw = true; }},
    {"--fahrenheit", nullptr, "show temperatures in degrees Fahrenheit",
     [](ReadOptions& o, const char*, std::string*) { return o.fahrenheit = true; }},
    {"--divisor", "N",
     "show fan speeds divided by N, as switch D does (0 gives 1, above\n"
     "                65535 gives 65535)",
     [](ReadOptions& o, const char* value, std::string* error) {
         // The digit run must span the whole text, so an empty value, -3 and 2rpm are all refused.
         // Nothing is converted here, so a very long number cannot overflow at this point.
         if (!*value || std::strspn(value, "0123456789") != std::strlen(value)) {
             *error = std::string("--divisor needs a whole number, not \"") + value + "\"";
             return false;
         }
         o.divisor = value;
         return true;
     }},
    {"--sources", nullptr,
     "then one line per filled slot of the kernel's sensors: slot, chip,\n"
     "                feature and label, TAB-separated",
     [](ReadOptions& o, const char*, std::string*) { return o.sources = true; }},
    {"--json", nullptr,
     "print one JSON document: per slot its name, kind, value (volts, rpm,\n"
     "                degrees Celsius; null when not available), unit, text and source",
     [](ReadOptions& o, const char*, std::string*) { return o.json = true; }},
    {"--prometheus", nullptr,
     "print the readings as metrics in the Prometheus text format, every\n"
     "                slot the chip reads with a sample (NaN where the slot cannot\n"
     "                show its reading, with torvis_reading_valid 0)",
     [](ReadOptions& o, const char*, std::string*) { return o.prometheus = true; }},
    {"--openmetrics", nullptr, "print the same metrics in the OpenMetrics text format",
     [](ReadOptions& o, const char*, std::string*) { return o.openmetrics = true; }},
    {"--textfile", "DIR",
     "write the metrics to DIR/torvis.prom for node_exporter's textfile\n"
     "                collector, replacing the file whole (Prometheus format unless\n"
     "                --openmetrics is given too)",
     [](ReadOptions& o, const char* value, std::string* error) {
         // An empty folder must be refused, because ReadOutputCount takes an empty textfile to
         // mean that the option was not given.
         if (!*value) {
             *error = "--textfile needs a folder";
             return false;
         }
         o.textfile = value;
         return true;
     }},
    {"--help", nullptr, "show this text", [](ReadOptions& o, const char*, std::string*) { return o.help = true; }},
    {"--version", nullptr, "show the version",
     [](ReadOptions& o, const char*, std::string*) { return o.version = true; }},
};
const int READ_OPTION_COUNT = sizeof READ_OPTIONS / sizeof READ_OPTIONS[0];

// Handles arguments from left to right and stops at the first error, leaving in options whatever
// earlier arguments had set. A repeated --divisor or --textfile overwrites the earlier value.
bool ParseReadOptions(int argc, const char* const* argv, ReadOptions& options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const ReadOption* match = nullptr;
        for (int k = 0; k < READ_OPTION_COUNT; ++k)
            if (std::strcmp(argv[i], READ_OPTIONS[k].name) == 0) match = &READ_OPTIONS[k];
        if (!match) {
            *error = std::string("unknown option \"") + argv[i] + "\" (see --help)";
            return false;
        }
        const char* value = nullptr;
        if (match->argument) {
            if (i + 1 >= argc) {
                *error = std::string(match->name) + " needs " + match->argument;
                return false;
            }
            // The next word is taken as the value whatever it looks like, so --divisor --raw fails
            // with --raw reported as not a whole number.
            value = argv[++i];
        }
        if (!match->apply(options, value, error)) return false;
    }
    return true;
}

// Counts the outputs asked for: 0 means the formatted texts, and above 1 the options conflict. The
// textfile adds one only when no metrics format is named, so --openmetrics --textfile d gives 1
// but --json --textfile d gives 2.
int ReadOutputCount(const ReadOptions& options) {
    const bool metricsFormat = options.openmetrics || options.prometheus;
    return int(options.raw) + int(options.json) + int(options.openmetrics) + int(options.prometheus) +
           int(!options.textfile.empty() && !metricsFormat);
}

std::string ReadUsage() {
    std::string text =
        "Usage: torvis-read [OPTION]...\n"
        "Finds the board's monitoring chip (Winbond-class first, then the VIA south\n"
        "bridge's monitor, then the kernel's sensors), takes one snapshot of its\n"
        "twelve channels and prints it: the texts the main window shows with default\n"
        "settings, or with --raw the slots' values; or all of it for scripts (--json)\n"
        "and Prometheus (--prometheus, --openmetrics, --textfile).\n"
        "The hardware is chosen by TORVIS_HARDWARE (host, kernel or emulated),\n"
        "TORVIS_SCENARIO (the emulated board's scenario file) and\n"
        "TORVIS_SENSORS_CONFIG (the kernel sensors' configuration file).\n\nOptions:\n";
    for (int k = 0; k < READ_OPTION_COUNT; ++k) {
        std::string left = std::string("  ") + READ_OPTIONS[k].name;
        if (READ_OPTIONS[k].argument) left += std::string(" ") + READ_OPTIONS[k].argument;
        // The help starts at column 16: "  --divisor N" has 13 characters and gets three spaces. "
        // --textfile DIR" already fills all 16, so it gets a single space to keep it apart from
        // its help.
        if (left.size() < 16)
            left.resize(16, ' ');
        else
            left += ' ';
        text += left + READ_OPTIONS[k].help + "\n";
    }
    text +=
        "\n--divisor and --fahrenheit change the texts only, never the values.\n"
        "\nExit status: 0 after a readout, 1 when no monitoring chip answers,\n"
        "2 for a bad option, an unusable scenario or sensors configuration, 3 when\n"
        "the --textfile file cannot be written.\n";
    return text;
}
