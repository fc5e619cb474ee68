#pragma once
// Errors in designer data and other outside input, reported as
// "file: path.to.field: problem".
#include <stdexcept>
#include <string>
#include <vector>

namespace Tarnwick::Platform {

struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline std::string FormatDataError(const std::string& file, const std::string& path, const std::string& problem) {
    return file + ": " + (path.empty() ? std::string("(root)") : path) + ": " + problem;
}

// Collects every problem of one load so that all are reported at once.
class DataErrors {
public:
    explicit DataErrors(std::string file) : file_(std::move(file)) {}
    void Add(const std::string& path, const std::string& problem) { lines_.push_back(FormatDataError(file_, path, problem)); }
    bool empty() const { return lines_.empty(); }
    const std::vector<std::string>& lines() const { return lines_; }
    const std::string& file() const { return file_; }
    // Throws one DataError holding every line, if there is any.
    void ThrowIfAny() const {
        if (lines_.empty()) return;
        std::string all;
        for (const auto& l : lines_) all += (all.empty() ? "" : "\n") + l;
        throw DataError(all);
    }

private:
    std::string file_;
    std::vector<std::string> lines_;
};

}  // namespace Tarnwick::Platform
