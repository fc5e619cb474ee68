/*
 * Picks the data folder by trying the environment override, then a folder relative to the
 * executable, then the source tree for programs under the build directory, and keeps the answer
 * for the whole process.
 */
#include "platform/DataDir.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace Tarnwick::Platform {

namespace fs = std::filesystem;

namespace {

bool IsInside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(file, ec);
    if (ec) return false;
    const fs::path d = fs::weakly_canonical(folder, ec);
    if (ec || d.empty()) return false;
    // Compares whole path components, so /a/build2 does not count as inside /a/build.
    auto [end, rest] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
    return end == d.end();
}

}  // namespace

std::string FindDataDir(const fs::path& executable, const char* environment) {
    // An empty environment value counts as unset.
    if (environment && *environment) return environment;
    const fs::path installed = (executable.parent_path() / TARNWICK_INSTALLED_DATA_DIR).lexically_normal();
    std::error_code ec;
    if (fs::is_directory(installed, ec)) return installed.string();
    if (IsInside(executable, TARNWICK_BUILD_DIR)) return TARNWICK_SOURCE_DATA_DIR;
    return installed.string();
}

const std::string& DataDir() {
    static const std::string dir = [] {
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        return FindDataDir(ec ? fs::path() : self, std::getenv("TARNWICK_DATA_DIR"));
    }();
    return dir;
}

}  // namespace Tarnwick::Platform
