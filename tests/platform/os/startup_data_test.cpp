/*
 * Checks the process-wide record of how the program was started. SetStartupData fills it from C
 * arrays or from owned strings, and three getters then return the program name, the other
 * arguments and the environment. The record outlasts a test, so each test sets it before reading.
 */
#include "platform/os/startup_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TEST(StartupData, CopiesArgumentsAndEnvironmentAsReceived) {
    std::string arg0 = "/usr/bin/torvis", arg1 = "I-", arg2 = "";
    std::string env0 = "TORVIS=D2", env1 = "HOME=/root", env2 = "odd entry";
    const char* argv[] = {arg0.c_str(), arg1.c_str(), arg2.c_str(), nullptr};
    const char* envp[] = {env0.c_str(), env1.c_str(), env2.c_str(), nullptr};
    SetStartupData(3, argv, envp);
    // The copies do not depend on the caller's strings.
    arg0 = arg1 = env0 = "changed";
    EXPECT_EQ(StartupArgument0(), "/usr/bin/torvis");
    // The program name is split off, while the empty last argument is kept as an entry.
    EXPECT_EQ(StartupArguments(), (Strings{"I-", ""}));
    EXPECT_EQ(StartupEnvironment(), (Strings{"TORVIS=D2", "HOME=/root", "odd entry"}));
}

TEST(StartupData, EmptyAndMissingParts) {
    const char* argv[] = {"torvis", nullptr};
    SetStartupData(1, argv, nullptr);
    EXPECT_EQ(StartupArgument0(), "torvis");
    EXPECT_TRUE(StartupArguments().empty());
    EXPECT_TRUE(StartupEnvironment().empty());

    // With a count of 0 the name becomes empty instead of keeping the earlier "torvis".
    SetStartupData(0, nullptr, nullptr);
    EXPECT_EQ(StartupArgument0(), "");
    EXPECT_TRUE(StartupArguments().empty());
}

TEST(StartupData, OwnedStringsReplaceEverything) {
    SetStartupData(Strings{"a.exe", "x", "y"}, Strings{"A=1"});
    // The second set is shorter than the first, so anything left over would show.
    SetStartupData(Strings{"b.exe"}, Strings{});
    EXPECT_EQ(StartupArgument0(), "b.exe");
    EXPECT_TRUE(StartupArguments().empty());
    EXPECT_TRUE(StartupEnvironment().empty());
}

}  // namespace
