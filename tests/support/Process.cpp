/*
 * Runs a child process to its end while collecting its two output streams, and kills it when it
 * overruns. RunProcess prepares the argument and environment arrays, forks, reads both pipes until
 * they close, then waits for the exit; one deadline covers the reading and the waiting. The raw
 * wait status goes through ExitCode, which other callers can use on their own.
 */
#include "Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TestSupport {

// A normal exit gives its own code and a death by signal gives 128 plus the number, so SIGKILL (9)
// becomes 137. Any other status gives -1.
int ExitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

namespace {

std::string Joined(const std::vector<std::string>& argv)
{
    std::string out;
    for (const auto& a : argv)
        out += (out.empty() ? "" : " ") + a;
    return out;
}

} // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    ProcessResult result;
    if (argv.empty())
        return result;
    // execve wants writable char pointers, so the arguments are copied. The pointers lead into
    // these strings, which must not change or move until the child has been started.
    std::vector<std::string> args = argv;
    std::vector<char*> cargs;
    for (auto& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    std::vector<std::string> env;
    if (options.inheritEnvironment)
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
    else
        env.emplace_back("PATH=/usr/bin:/bin");
    env.insert(env.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> cenv;
    for (auto& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    // The arrays are complete before the fork, so the child needs no memory allocation between
    // fork and execve.
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own process group, so that a kill reaches what it started too.
        setpgid(0, 0);
        dup2(out[1], 1);
        dup2(options.mergeErrors ? out[1] : err[1], 2);
        close(out[0]);
        close(err[0]);
        execve(cargs[0], cargs.data(), cenv.data());
        // Reached only when execve fails. _exit skips the exit handlers and buffered output that
        // the child inherited from the test program.
        _exit(127);
    }
    // The parent has to give up its write ends, or the reads below would never see end of file.
    close(out[1]);
    close(err[1]);
    const auto deadline = std::chrono::steady_clock::now() + options.deadline;
    std::string* into[2] = {&result.out, &result.err};
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        // The wait is at most a second at a time, after which the deadline is looked at again.
        const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up without data counts too, since the read that follows is what finds the end
            // of file.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the closed stream stays in the array without
                // being reported again.
                fds[i].fd = -1;
                --open;
            } else {
                into[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    // Output closed is not the same as exited: the deadline holds for the exit too.
    while (!result.timedOut && waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            result.timedOut = true;
        else
            usleep(2000);
    }
    if (result.timedOut) {
        // The negative number addresses the whole process group. The second kill reaches the child
        // itself in case it has not yet moved into its own group.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // After a timeout or a poll error, streams may still be open here.
    for (auto& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    result.exitCode = ExitCode(status);
    if (result.timedOut)
        ADD_FAILURE() << "'" << Joined(argv) << "' ran past its deadline of " << options.deadline.count()
                      << " ms and was killed; output so far:\n"
                      << result.out << result.err;
    return result;
}

std::vector<std::string> SplitArgs(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        // Trailing spaces leave an empty word, which is dropped: "  a  b " gives a and b.
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

} // namespace TestSupport
