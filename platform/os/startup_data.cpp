/*
 * Keeps the process's arguments and environment in one static record. One overload copies raw
 * pointers into strings for the other, which splits off argument 0. The getters return references
 * into the record, so a later set changes what they show.
 */
#include "platform/os/startup_data.h"

#include <utility>

namespace {

struct StartupData {
    std::string argument0;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

StartupData& Data() {
    static StartupData data;
    return data;
}

}  // namespace

void SetStartupData(int argc, const char* const* argv, const char* const* envp) {
    std::vector<std::string> arguments;
    // A null entry becomes an empty string so later arguments keep their positions.
    for (int i = 0; argv && i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
    std::vector<std::string> environment;
    for (const char* const* e = envp; e && *e; ++e) environment.emplace_back(*e);
    SetStartupData(std::move(arguments), std::move(environment));
}

void SetStartupData(std::vector<std::string> arguments, std::vector<std::string> environment) {
    StartupData& d = Data();
    d.argument0.clear();
    d.arguments.clear();
    // From "app", "-x", "f", argument 0 is "app" and two arguments remain; front() and begin() + 1
    // need at least one element.
    if (!arguments.empty()) {
        d.argument0 = std::move(arguments.front());
        d.arguments.assign(std::make_move_iterator(arguments.begin() + 1), std::make_move_iterator(arguments.end()));
    }
    d.environment = std::move(environment);
}

const std::string& StartupArgument0() { return Data().argument0; }
const std::vector<std::string>& StartupArguments() { return Data().arguments; }
const std::vector<std::string>& StartupEnvironment() { return Data().environment; }
