// The game manager's settings file: checked on load, overridden by the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "StoreProcess.h"
#include "app/ClientSettings.h"
#include "platform/DataError.h"

using Tarnwick::App::ClientSettings;

namespace {

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before a test loads the path.
std::string Write(const StoreTest::TempDir& dir, const std::string& text) {
    const std::string path = dir.Path() + "/settings.json";
    std::ofstream(path) << text;
    return path;
}

TEST(ClientSettings, TheShippedFileLoads) {
    const ClientSettings s = ClientSettings::LoadFile(ClientSettings::DefaultPath());
    // The version needs a suffix after a dash; the next test has "1.4" refused for lacking it.
    EXPECT_NE(s.versionGame.find('-'), std::string::npos);
    // No store address: the game runs the store's service itself.
    EXPECT_EQ(s.storeUrl, "");
    EXPECT_GE(s.searchGameTimerStart, 0);
}

TEST(ClientSettings, BadValuesAreReportedTogether) {
    StoreTest::TempDir dir;
    const auto path = Write(dir, R"({"versionGame": "1.4", "searchGameTimerStart": -1, "adminName": 7})");
    // Caught by hand because the message is examined: it must name all three bad members, not just
    // the first one found.
    try {
        ClientSettings::LoadFile(path);
        FAIL() << "no error";
    } catch (const Tarnwick::Platform::DataError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("versionGame"), std::string::npos) << what;
        EXPECT_NE(what.find("searchGameTimerStart"), std::string::npos) << what;
        EXPECT_NE(what.find("adminName"), std::string::npos) << what;
    }
    EXPECT_THROW(ClientSettings::LoadFile(dir.Path() + "/missing.json"), Tarnwick::Platform::DataError);
}

TEST(ClientSettings, TheEnvironmentOverridesTheFile) {
    StoreTest::TempDir dir;
    const auto path = Write(dir, R"({"storeUrl": "http://127.0.0.1:1", "versionGame": "1.4-beta", "adminName": "a"})");
    setenv("TARNWICK_SETTINGS", path.c_str(), 1);
    setenv("TARNWICK_STORE", "http://127.0.0.1:2", 1);
    setenv("TARNWICK_ADMIN_ACCOUNT", "b", 1);
    const ClientSettings s = ClientSettings::Load();
    // Cleared before the checks, since the environment belongs to the whole process and would leak
    // into later tests.
    unsetenv("TARNWICK_SETTINGS");
    unsetenv("TARNWICK_STORE");
    unsetenv("TARNWICK_ADMIN_ACCOUNT");
    // The address gains a trailing slash on loading.
    EXPECT_EQ(s.storeUrl, "http://127.0.0.1:2/");
    EXPECT_EQ(s.adminName, "b");
    // No variable was set for the version, so the file's value stands.
    EXPECT_EQ(s.versionGame, "1.4-beta");
    EXPECT_EQ(s.TimeSource(), s.storeUrl);
}

}  // namespace
