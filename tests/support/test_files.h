// Test support: where tests put the files they make, and reading files back.
// Everything lands in the build tree: scratch folders that remove themselves,
// and pictures for a person to look at in tests/artifacts of the build tree.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#ifndef TORVIS_TEST_OUTPUT_DIR
#error "tests/CMakeLists.txt defines TORVIS_TEST_OUTPUT_DIR for every test program"
#endif

namespace test_support {

// The build tree's folder for test output; TORVIS_TEST_OUTPUT overrides it.
inline std::filesystem::path OutputRoot() {
    const char* over = std::getenv("TORVIS_TEST_OUTPUT");
    std::filesystem::path root = over && *over ? over : TORVIS_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(root);
    return root;
}

// Where a picture for a person to look at goes (kept after the run).
inline std::string ArtifactPath(std::string_view name) {
    std::filesystem::path dir = OutputRoot() / "artifacts";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Whether every user may pass through each folder from the root down to dir
// (the execute bit for others on each).
inline bool EveryoneCanEnter(const std::filesystem::path& dir) {
    std::filesystem::path walk;
    for (const auto& part : std::filesystem::absolute(dir)) {
        walk /= part;
        struct stat st {};
        if (::stat(walk.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    }
    return true;
}

// Where a scratch folder goes: below the output root, or, for a test that
// acts as another user (everyone), where every user can reach when the
// folders above the output root keep others out (a clone in a private
// folder): the system's temporary folder, which the test empties again.
inline std::filesystem::path ScratchParent(bool everyone) {
    std::filesystem::path parent = OutputRoot() / "scratch";
    std::filesystem::create_directories(parent);
    if (!everyone || EveryoneCanEnter(parent)) return parent;
    std::error_code ignored;
    std::filesystem::path system = std::filesystem::temp_directory_path(ignored);
    return !system.empty() && EveryoneCanEnter(system) ? system : std::filesystem::path("/tmp");
}

// A new, empty folder below the output root (see ScratchParent for
// everyone), removed with everything in it when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix = "scratch", bool everyone = false) {
        std::filesystem::path parent = ScratchParent(everyone);
        const bool ours = parent == OutputRoot() / "scratch";
        std::string pattern = (parent / ((ours ? "" : "torvis-") + std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        EXPECT_FALSE(path_.empty()) << "cannot make a scratch folder below " << parent;
        if (everyone && !path_.empty()) ::chmod(path_.c_str(), 0755);
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string String() const { return path_.string(); }
    // The path of a file in the folder (not created).
    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A file in the scratch folder named after the running test and suffix; the
// same name in the child of a "threadsafe" death test, which runs the test
// again in a new process. The test removes it when done.
inline std::string TestScratchFile(std::string_view suffix) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "test";
    for (char& c : name)
        if (c == '/') c = '_';
    std::filesystem::path parent = OutputRoot() / "scratch";
    std::filesystem::create_directories(parent);
    return (parent / (name + std::string(suffix))).string();
}

// A test fixture with a scratch folder for each test.
class ScratchTest : public ::testing::Test {
protected:
    ScratchDir scratch;
};

// The whole content of a file, byte for byte; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace test_support
