/*
 * Checks which data folder FindDataDir picks for a given executable path and environment value. A
 * temporary directory tree is built first, then a table of cases runs against it, and the tree is
 * removed when the test ends.
 */
#include "platform/DataDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Tarnwick::Platform::FindDataDir;

// An installed tree (bin/ beside share/tarnwick/data) and a bare folder, both outside the build tree.
struct Trees {
    // The process id keeps simultaneous runs apart. The two paths below are derived from root, so
    // it must stay declared first.
    fs::path root = fs::temp_directory_path() / ("tarnwick-data-dir-" + std::to_string(::getpid()));
    fs::path installed = root / "prefix";
    fs::path bare = root / "bare";
    Trees() {
        fs::create_directories(installed / "bin");
        fs::create_directories(installed / "share/tarnwick/data");
        // No share folder here, which makes this the case without data.
        fs::create_directories(bare / "bin");
    }
    ~Trees() { fs::remove_all(root); }
};

TEST(DataDir, FoundBesideTheExecutableTheBuildTreeOrTheEnvironment) {
    Trees t;
    // The running test's own binary serves as an executable inside the build tree.
    const fs::path inBuildTree = fs::read_symlink("/proc/self/exe");
    struct Case {
        const char* what;
        fs::path executable;
        const char* environment;
        fs::path expected;
    };
    // The executables named here are never created; only their folders exist.
    const Case cases[] = {
        {"installed tree", t.installed / "bin/tarnwick", nullptr, t.installed / "share/tarnwick/data"},
        {"installed tree, environment wins", t.installed / "bin/tarnwick", "/elsewhere/data", "/elsewhere/data"},
        {"empty environment is unset", t.installed / "bin/tarnwick", "", t.installed / "share/tarnwick/data"},
        {"build tree", inBuildTree, nullptr, TARNWICK_TEST_SOURCE_DATA},
        // Neither: the installed place is named, so that errors say where data was expected.
        {"moved without data", t.bare / "bin/tarnwick", nullptr, t.bare / "share/tarnwick/data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fs::path(FindDataDir(c.executable, c.environment)), c.expected);
    }
}

}  // namespace
