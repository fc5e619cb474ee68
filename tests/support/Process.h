#pragma once
// Child processes for tests: run to completion within a deadline, output collected.
#include <chrono>
#include <string>
#include <vector>

namespace TestSupport {

struct ProcessOptions {
    // Entries NAME=VALUE. Unless inheritEnvironment is set, the child sees only these and PATH.
    std::vector<std::string> environment;
    bool inheritEnvironment = false;
    // Standard error goes into `out` as well, in order.
    bool mergeErrors = false;
    // Past this the process group is killed and the test fails, saying which command overran.
    std::chrono::milliseconds deadline = std::chrono::seconds(120);
};

struct ProcessResult {
    int exitCode = -1; // 128 + signal when killed by one
    std::string out;
    std::string err;
    bool timedOut = false;
};

// argv[0] is the program's path; nothing goes through a shell.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The exit code of a waitpid status; 128 + signal when killed by one.
int ExitCode(int status);

// Words of a command line split at spaces (no quoting), for tables of flags.
std::vector<std::string> SplitArgs(const std::string& text);

} // namespace TestSupport
