// Where the player's files go, and the kept sign-in's file: owner-only from
// the start, refused once others may read it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "StoreProcess.h"
#include "app/UserFiles.h"

namespace {

using Tarnwick::App::KeptSignIn;
namespace fs = std::filesystem;

// Sets environment variables for one scope, putting the old values back.
class Environment {
public:
    // A null value unsets the variable. The old value is copied before the change, because the
    // pointer from getenv may not stay valid after setenv.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~Environment() {
        // Goes backwards so that the oldest value wins when a name was set twice: with x changed
        // to a and then to b, the list holds x, a, and x is written last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    // An empty optional means the variable was not set at all, which differs from being set to an
    // empty string.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// One row of the table: a null xdg or home means that the variable is unset, and data and config
// are the folders expected. The xdg value is used for both the data and the config variable.
struct DirCase {
    const char* xdg;
    const char* home;
    const char* data;
    const char* config;
};

TEST(UserDirs, FollowXdgThenHomeAndIgnoreRelativeValues) {
    const DirCase cases[] = {
        {"/x", "/h", "/x/tarnwick", "/x/tarnwick"},
        {nullptr, "/h", "/h/.local/share/tarnwick", "/h/.config/tarnwick"},
        {"relative/dir", "/h", "/h/.local/share/tarnwick", "/h/.config/tarnwick"},
        {nullptr, nullptr, "", ""},
    };
    for (const DirCase& c : cases) {
        // Made anew for each row, so the variables are restored before the next row sets its own.
        Environment env;
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("XDG_CONFIG_HOME", c.xdg);
        env.Set("HOME", c.home);
        EXPECT_EQ(Tarnwick::App::UserDataDir(), c.data) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
        EXPECT_EQ(Tarnwick::App::UserConfigDir(), c.config);
    }
}

KeptSignIn Sample() {
    KeptSignIn k;
    k.store = "embedded";
    k.login = "alice";
    k.accountId = "0123456789abcdef0123456789abcdef";
    k.nickname = "Alice";
    k.token = std::string(64, 'a');
    return k;
}

TEST(KeptSignInFile, IsOwnerOnlyInAnOwnerOnlyFolderAndReadsBack) {
    StoreTest::TempDir dir;
    const std::string path = dir.Path() + "/tarnwick/session.json";
    std::string error;
    // The tarnwick folder does not exist yet, so Save has to create it, and the mode checked below
    // is the one Save gave it.
    ASSERT_TRUE(Sample().Save(path, &error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((dir.Path() + "/tarnwick").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const auto back = KeptSignIn::Load(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->store, "embedded");
    EXPECT_EQ(back->login, "alice");
    EXPECT_EQ(back->accountId, Sample().accountId);
    EXPECT_EQ(back->nickname, "Alice");
    EXPECT_EQ(back->token, Sample().token);
    // A new save replaces the whole file and leaves no partial copy behind.
    KeptSignIn forgotten = Sample();
    // Only the token is emptied. The file must still load as a valid sign-in, since the login in
    // it is used later.
    forgotten.token.clear();
    ASSERT_TRUE(forgotten.Save(path));
    EXPECT_EQ(KeptSignIn::Load(path)->token, "");
    EXPECT_FALSE(fs::exists(path + ".new"));
}

TEST(KeptSignInFile, IsNotUsedWhenOthersMayReadItOrItIsBroken) {
    StoreTest::TempDir dir;
    const std::string path = dir.Path() + "/session.json";
    ASSERT_TRUE(Sample().Save(path));
    // The content is still valid here, so only the read right for group and others can cause the
    // refusal.
    chmod(path.c_str(), 0644);
    EXPECT_FALSE(KeptSignIn::Load(path)) << "a readable token is no longer a secret";
    // Text that is not JSON, valid JSON that is not an object, and an empty file.
    for (const char* text : {"not json", "[1, 2]", ""}) {
        std::ofstream(path, std::ios::trunc) << text;
        // Truncating keeps the file's mode, which is 0644 from the step above. Without this line
        // the mode would cause the refusal and the content would go untested.
        chmod(path.c_str(), 0600);
        EXPECT_FALSE(KeptSignIn::Load(path)) << text;
    }
    // Members of the wrong type are left out, the rest is kept.
    std::ofstream(path, std::ios::trunc) << R"({"store": "embedded", "login": 7, "token": "t"})";
    // The mode is still 0600 from the last round of the loop, so the file is judged by its
    // content.
    const auto partial = KeptSignIn::Load(path);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->login, "");
    EXPECT_EQ(partial->token, "t");
    EXPECT_FALSE(KeptSignIn::Load(dir.Path() + "/missing.json"));
    EXPECT_FALSE(KeptSignIn::Load(""));
}

TEST(KeptSignInFile, AnUnwritablePlaceIsAnError) {
    StoreTest::TempDir dir;
    const std::string blocker = dir.Path() + "/file";
    // A regular file stands where the folder would have to be, so the save cannot succeed.
    std::ofstream(blocker) << "x";
    std::string error;
    EXPECT_FALSE(Sample().Save(blocker + "/session.json", &error));
    EXPECT_NE(error.find(blocker), std::string::npos) << error;
    // The error text still holds the message from the call before, so only the result is checked
    // here.
    EXPECT_FALSE(Sample().Save("", &error));
}

}  // namespace
