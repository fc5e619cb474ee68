/*
 * Finds the user's data and configuration folders and keeps one sign-in as a JSON file in the data
 * folder. Load and Save must agree on the key names and on the rule that only the owner has rights
 * to the file. Both refuse an empty path, which is what DefaultPath gives when no base folder is
 * known. Load answers failure with nothing, while Save can also give a reason.
 */
#include "app/UserFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace Tarnwick::App {

namespace fs = std::filesystem;

namespace {

// XDG_DATA_HOME=/data gives /data/tarnwick; without it, HOME=/home/u gives
// /home/u/.local/share/tarnwick. With neither, the result is empty and callers must test for that.
std::string XdgDir(const char* variable, const char* fallbackUnderHome) {
    // Relative values are invalid by the XDG rules and are ignored.
    if (const char* v = std::getenv(variable); v && v[0] == '/') return std::string(v) + "/tarnwick";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/" + fallbackUnderHome + "/tarnwick";
    return {};
}

constexpr std::size_t kMaxFileBytes = 64 * 1024;

}  // namespace

std::string UserDataDir() { return XdgDir("XDG_DATA_HOME", ".local/share"); }
std::string UserConfigDir() { return XdgDir("XDG_CONFIG_HOME", ".config"); }

std::string KeptSignIn::DefaultPath() {
    const std::string dir = UserDataDir();
    return dir.empty() ? std::string() : dir + "/session.json";
}

// The mask 077 covers all rights of group and others: mode 0600 passes, 0640 leaves 040 and is
// refused. Type, owner and size are checked before the file is read.
std::optional<KeptSignIn> KeptSignIn::Load(const std::string& path) {
    if (path.empty()) return std::nullopt;
    struct stat st {};
    // A file others may read no longer keeps its secret: it is not used.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 || st.st_uid != ::getuid() ||
        static_cast<std::size_t>(st.st_size) > kMaxFileBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // turns into "no sign-in".
    auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    KeptSignIn k;
    // A missing key, or one that is not a string, leaves its field untouched, so a partial
    // document still loads and callers have to check the fields they need.
    auto read = [&](const char* key, std::string& out) {
        if (auto it = doc.find(key); it != doc.end() && it->is_string()) out = it->get<std::string>();
    };
    read("store", k.store);
    read("login", k.login);
    read("accountId", k.accountId);
    read("nickname", k.nickname);
    read("token", k.token);
    return k;
}

bool KeptSignIn::Save(const std::string& path, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (path.empty()) return fail("no home folder for the kept sign-in");
    const fs::path target(path);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail(target.parent_path().string() + ": " + ec.message());
    // Replaces the folder's rights rather than adding to them, so group and others lose access to
    // it.
    fs::permissions(target.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
    nlohmann::ordered_json doc = {{"store", store}, {"login", login}, {"accountId", accountId},
                                  {"nickname", nickname}, {"token", token}};
    const std::string body = doc.dump() + "\n";
    // Written beside the old file with owner-only rights from the start, then renamed over it.
    const std::string temp = path + ".new";
    ::unlink(temp.c_str());
    // O_EXCL makes the open fail if the name already exists, which is why a leftover is unlinked
    // first.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(temp + ": " + std::strerror(errno));
    std::size_t written = 0;
    // One write may take only part of the text: of 300 bytes the first call may store 200, and the
    // next goes on from there. An interrupted call is repeated.
    while (written < body.size()) {
        const ssize_t n = ::write(fd, body.data() + written, body.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The message is taken before close and unlink, which may change errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(temp + ": " + why);
        }
        written += static_cast<std::size_t>(n);
    }
    // The content must reach the disk before the rename; otherwise a crash could leave the final
    // name on an incomplete file.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // The rename swaps the file in one step, so on failure the earlier sign-in is still in place
    // and only the temporary file is removed.
    if (!synced || ::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(path + ": " + why);
    }
    return true;
}

}  // namespace Tarnwick::App
