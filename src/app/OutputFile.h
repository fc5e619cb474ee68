#pragma once
// A file that a command writes whole or not at all. The text goes to a
// temporary file in the target's folder, which replaces the target only when
// Commit succeeds, so a run that fails or is interrupted leaves the old file
// as it was (a link is followed: the file it names is replaced). A target
// that exists and is not a regular file (a device, a pipe, /dev/stdout) is
// written directly. Every write error is reported.
#include <fstream>
#include <string>

namespace Tarnwick::App {

class OutputFile {
public:
    explicit OutputFile(std::string path) : path_(std::move(path)) {}
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file (or opens the special file); false with
    // `error` set when that is not possible. The target is not touched.
    bool Open(std::string& error);
    std::ostream& stream() { return out_; }
    // Writes everything out, makes it durable and puts it in place.
    bool Commit(std::string& error);

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string target_;  // the file replaced: path_ with links followed
    std::string temp_;    // empty: written directly
    std::ofstream out_;
    bool committed_ = false;
};

}  // namespace Tarnwick::App
