/*
 * Runs the built program's battle command as a separate process and judges it from outside: exit
 * code, printed summary, error text and the files it leaves. Tarnwick and Summary serve tests that
 * need standard output, while TarnwickTo sends that output elsewhere and serves tests that read
 * the error text. Exit code 0 stands for a finished run, 1 for broken data or a failed write, and
 * 2 for flags, profiles or paths that are refused. Several tests give the same path to --profile
 * and --save, to show that a run which fails leaves the old profile whole.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>
#include <csignal>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "Process.h"

namespace {

struct Outcome {
    int code;
    std::string out;
};

// Splits the argument text into words and starts the program directly, without a shell. Only the
// exit code and standard output are kept.
Outcome Tarnwick(const std::string& args) {
    std::vector<std::string> argv{TARNWICK_BINARY, "battle"};
    for (auto& word : TestSupport::SplitArgs(args)) argv.push_back(word);
    TestSupport::ProcessOptions options;
    options.inheritEnvironment = true;
    const auto run = TestSupport::RunProcess(argv, options);
    return Outcome{run.exitCode, run.out};
}

nlohmann::json Summary(const std::string& args) {
    Outcome r = Tarnwick(args + " --json");
    EXPECT_EQ(r.code, 0) << r.out;
    // Exceptions are off, so output that is not JSON comes back as a discarded value, for which
    // is_object() is false.
    return nlohmann::json::parse(r.out, nullptr, false);
}

// Battles on the current catalogue last longer than the online match clock,
// so the runs get a longer limit than the default 900 s.
constexpr const char* kLimit = " --max-seconds 900";

TEST(BattleCommand, GreedyPlayerWinsAndTheProfileCountsIt) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("tarnwick-battle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto saved = (dir / "profile.json").string();
    auto log = (dir / "events.jsonl").string();
    nlohmann::json s = Summary(std::string("--seed 2 --policy greedy --save ") + saved + " --log " + log + kLimit);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["winner"], "player");
    EXPECT_EQ(s["endReason"], "victory");
    EXPECT_GT(s["experience"]["base"].get<int>(), 0);
    EXPECT_EQ(s["profile"]["battleCount"], 1);
    EXPECT_EQ(s["profile"]["battleCountWin"], 1);
    std::ifstream in(saved);
    nlohmann::json profile = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(profile.is_object());
    EXPECT_EQ(profile["battleCountWin"], 1);
    EXPECT_EQ(profile["foodCount"], 4);
    std::ifstream events(log);
    std::string line, last;
    int kills = 0;
    while (std::getline(events, line)) {
        auto e = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(e.is_object()) << line;
        if (e["event"] == "kill") ++kills;
        last = line;
    }
    // The log and the summary must agree: there is one kill event for each unit that either side
    // counts as killed.
    EXPECT_EQ(kills, s["sides"]["player"]["unitsKilled"].get<int>() + s["sides"]["computer"]["unitsKilled"].get<int>());
    // The last line read must be the end event, which shows that the log was written to its
    // finish.
    EXPECT_NE(last.find("\"end\""), std::string::npos);
    // The saved profile plays on: a second battle counts two.
    nlohmann::json again = Summary("--seed 2 --policy idle --profile " + saved + kLimit);
    // The saved file already counts one battle, so this run makes it two.
    EXPECT_EQ(again["profile"]["battleCount"], 2);
    std::filesystem::remove_all(dir);
}

TEST(BattleCommand, IdlePlayerLosesToTheComputer) {
    nlohmann::json s = Summary(std::string("--seed 1 --policy idle") + kLimit);
    EXPECT_EQ(s["winner"], "computer");
    // The computer also wins after a surrender; the end reason is what tells the two apart.
    EXPECT_EQ(s["endReason"], "defeat");
    EXPECT_EQ(s["profile"]["battleCountDef"], 1);
}

TEST(BattleCommand, SurrenderIsADefeat) {
    // No time limit is passed, since the surrender itself must end the battle within 40 simulated
    // seconds.
    nlohmann::json s = Summary("--seed 3 --policy surrender --race goblins");
    EXPECT_EQ(s["winner"], "computer");
    EXPECT_EQ(s["endReason"], "surrender");
    EXPECT_EQ(s["races"]["player"], "goblins");
    EXPECT_LT(s["simulatedSeconds"].get<double>(), 40);
}

// The whole text is compared, so the output may hold nothing that changes between runs, such as
// elapsed real time. The search for "seed 5" rules out two empty outputs that would match.
TEST(BattleCommand, SameSeedSameOutput) {
    Outcome a = Tarnwick("--seed 5 --max-seconds 300");
    Outcome b = Tarnwick("--seed 5 --max-seconds 300");
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out.find("seed 5"), std::string::npos);
}

// A scratch folder per test, removed afterwards.
struct Scratch {
    // Process id and test name together make the folder unique, both between processes and between
    // tests in one process.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tarnwick-battle-files-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Scratch() { std::filesystem::create_directories(dir); }
    // Being a destructor, this also runs when an ASSERT leaves the test early.
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed to another process. Binary mode keeps the bytes
        // exact for later comparison.
        std::ofstream((dir / name).string(), std::ios::binary) << text;
        return (dir / name).string();
    }
    std::string Read(const std::string& name) const {
        std::ifstream in((dir / name).string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Exit code and standard error of a run whose standard output goes to `out` (a file or a device).
TestSupport::ProcessResult TarnwickTo(const std::string& args, const std::string& out) {
    TestSupport::ProcessOptions options;
    options.inheritEnvironment = true;
    // The word after the script becomes $0, so the shell runs the program by that path. With exec
    // the program replaces the shell, and the exit code is its own. Both args and out are pasted
    // into the script text, so they must not hold spaces within a path or characters special to
    // the shell.
    return TestSupport::RunProcess({"/bin/sh", "-c", "exec \"$0\" battle " + args + " >" + out, TARNWICK_BINARY},
                                   options);
}

// Tests compare the saved file with this text byte for byte, so even a rewrite with equal values
// but other spacing would count as a change.
const char* kProfile = R"({"userName": "Ann", "userIndex": "3", "battleCount": 5, "foodCount": 3})";

TEST(BattleCommand, AnInterruptedRunLeavesTheSavedProfileAsItWas) {
    Scratch scratch;
    const std::string profile = scratch.Write("profile.json", kProfile);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child gives up its standard output before exec, so a summary cannot mix with the
        // test's own output.
        std::freopen("/dev/null", "w", stdout);
        ::execl(TARNWICK_BINARY, TARNWICK_BINARY, "battle", "--profile", profile.c_str(), "--save", profile.c_str(),
                "--log", (scratch.dir / "events.jsonl").c_str(), "--max-seconds", "3000", nullptr);
        ::_exit(127);
    }
    // A whole battle takes over a second; the files are opened at once.
    ::usleep(200 * 1000);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // True only if a signal ended the child. Had the battle finished first, the profile would
    // rightly have been rewritten and the checks below would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the battle ended before it was interrupted";
    EXPECT_EQ(scratch.Read("profile.json"), kProfile);
    // The log must not appear under its final name until the run completes.
    EXPECT_FALSE(std::filesystem::exists(scratch.dir / "events.jsonl"));
}

TEST(BattleCommand, ABrokenDataFileLeavesTheSavedProfileAsItWas) {
    Scratch scratch;
    const std::string profile = scratch.Write("profile.json", kProfile);
    const auto data = scratch.dir / "data";
    // Works on a copy, so the shipped data stays intact for the other tests.
    std::filesystem::copy(TARNWICK_DATA, data, std::filesystem::copy_options::recursive);
    // Valid JSON with ground.size left out, so the run fails on the content of the record and not
    // on its syntax. The error must name both the file and the field.
    std::ofstream((data / "battlefield.json").string(), std::ios::trunc) << R"({"ground": {"center": [0, 0, 0]}})";
    TestSupport::ProcessOptions options;
    options.inheritEnvironment = true;
    options.environment = {"TARNWICK_DATA_DIR=" + data.string()};
    const auto r = TestSupport::RunProcess(
        {TARNWICK_BINARY, "battle", "--profile", profile, "--save", profile, "--log", (scratch.dir / "log").string()},
        options);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("battlefield.json: ground.size: missing"), std::string::npos) << r.err;
    EXPECT_EQ(scratch.Read("profile.json"), kProfile);
    EXPECT_FALSE(std::filesystem::exists(scratch.dir / "log"));
    // Temporary files are recognised here by a leading dot. A failed run must clear them away as
    // well as leave the profile alone.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file was left: " << entry.path();
}

TEST(BattleCommand, WriteErrorsAreFailures) {
    Scratch scratch;
    const std::string none = (scratch.dir / "out.txt").string();
    struct Case {
        std::string args, out;
        int code;
        std::string message;
    };
    // /dev/full is a Linux device that opens normally but fails each write for lack of space, so
    // the error shows up only when data is written out. Those cases exit with 1. A directory as
    // the save target is refused with 2.
    for (const Case& c : {Case{"--log /dev/full --max-seconds 30", none, 1, "cannot write '/dev/full'"},
                          Case{"--save /dev/full --max-seconds 30", none, 1, "cannot write '/dev/full'"},
                          Case{"--max-seconds 30", "/dev/full", 1, "cannot write the summary"},
                          Case{"--max-seconds 30 --json", "/dev/full", 1, "cannot write the summary"},
                          Case{"--save " + scratch.dir.string() + " --max-seconds 30", none, 2, "Is a directory"}}) {
        const auto r = TarnwickTo(c.args, c.out);
        EXPECT_EQ(r.exitCode, c.code) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
}

// Two outcomes are covered. A profile that cannot be read as a record is refused with code 2,
// while a number out of range is clamped, reported on standard error, and the battle still runs to
// code 0.
TEST(BattleCommand, ProfilesAreBoundedAndCheckedOnTheWayIn) {
    Scratch scratch;
    const std::string none = (scratch.dir / "out.txt").string();
    struct Case {
        std::string profile;
        int code;
        std::string message;
    };
    // /dev/zero never ends, so the reader has to stop at its size limit and not wait for the end
    // of the file. The 40 nested lists go past the depth limit of 16, and the first 30 characters
    // of kProfile break off inside the key "userIndex".
    for (const Case& c : {Case{"/dev/zero", 2, "/dev/zero: (root): larger than 1048576 bytes"},
                          Case{scratch.Write("deep.json", std::string(40, '[') + std::string(40, ']')), 2,
                               "nested deeper than 16 levels"},
                          Case{scratch.Write("cut.json", std::string(kProfile).substr(0, 30)), 2, "not valid JSON"},
                          Case{scratch.Write("list.json", "[1, 2]"), 2, "must be a profile record (a JSON object)"},
                          // Used to dereference a missing level record.
                          Case{scratch.Write("race.json", R"({"lastSelectRace": 7})"), 0,
                               "lastSelectRace: must be from 0 to 3, not 7; clamped to 3"},
                          Case{scratch.Write("supply.json", R"({"foodCount": 2147483647, "foodReservedCount": 5})"), 0,
                               "foodCount: must be from 0 to 1000000000, not 2147483647; clamped to 1000000000"}}) {
        // The short limit matters for the clamped profiles, which go on to play a battle.
        const auto r = TarnwickTo("--max-seconds 30 --profile " + c.profile, none);
        EXPECT_EQ(r.exitCode, c.code) << c.profile << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.profile << "\n" << r.err;
    }
}

// Covers an unknown flag, a missing value, values that are malformed or out of range, paths that
// do not exist, and a value given to --json, which takes none. Code 2 keeps these apart from
// failures during a run, which give 1.
TEST(BattleCommand, BadFlagsAndFilesExitTwo) {
    for (const char* args : {"--bogus", "--seed", "--seed x", "--policy dance", "--race orcs", "--max-seconds 0",
                             "--profile /nonexistent/profile.json", "--save /nonexistent/dir/p.json", "--json=1"})
        EXPECT_EQ(Tarnwick(args).code, 2) << args;
    auto bad = std::filesystem::temp_directory_path() / ("tarnwick-bad-" + std::to_string(::getpid()) + ".json");
    std::ofstream(bad) << "[1, 2]";
    EXPECT_EQ(Tarnwick("--profile " + bad.string()).code, 2);
    std::filesystem::remove(bad);
}

}  // namespace
