/*
 * Writes a command's output to a temporary file and renames it over the target at the end. Open
 * chooses the route and must succeed before anything is written to stream(); Commit then checks,
 * syncs and renames. An empty temp_ marks the direct route for both Commit and the destructor.
 */
#include "app/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarnwick::App {

namespace {

std::string Reason(int err) { return std::strerror(err); }

}  // namespace

OutputFile::~OutputFile() {
    // A Commit that failed leaves committed_ false, so its temporary file is removed here too.
    if (committed_ || temp_.empty()) return;
    if (out_.is_open()) out_.close();
    std::remove(temp_.c_str());
}

bool OutputFile::Open(std::string& error) {
    struct stat st {};
    // A path that does not exist fails stat and takes the temporary route below.
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            error = "cannot write '" + path_ + "': " + Reason(EISDIR);
            return false;
        }
        out_.open(path_, std::ios::binary | std::ios::trunc);
        if (!out_) {
            error = "cannot write '" + path_ + "': " + Reason(errno);
            return false;
        }
        return true;
    }
    // A link is written through: the file it names is the one replaced.
    std::error_code ec;
    std::filesystem::path target = std::filesystem::weakly_canonical(path_, ec);
    if (ec) target = path_;
    target_ = target.string();
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // It shares the target's folder because rename cannot cross file systems: /data/a.json gets
    // /data/.a.json. plus six characters that mkstemp fills in.
    std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot write '" + path_ + "': " + Reason(errno);
        return false;
    }
    // The new file gets the permissions a plain create would give it, not mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    temp_ = pattern;
    out_.open(temp_, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = "cannot write '" + path_ + "': " + Reason(errno);
        return false;
    }
    return true;
}

bool OutputFile::Commit(std::string& error) {
    out_.flush();
    const bool written = static_cast<bool>(out_);
    // Saved at once, since the close below may change errno.
    const int writeErrno = errno;
    out_.close();
    if (!written || out_.fail()) {
        error = "cannot write '" + path_ + "': " + Reason(writeErrno ? writeErrno : EIO);
        return false;
    }
    if (temp_.empty()) {
        committed_ = true;
        return true;
    }
    // The stream gives no descriptor to sync, so the file is opened again. Syncing after the
    // rename could let a crash leave an incomplete file under the target's name.
    const int fd = ::open(temp_.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = "cannot write '" + path_ + "': " + Reason(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = "cannot write '" + path_ + "': " + Reason(errno);
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace Tarnwick::App
