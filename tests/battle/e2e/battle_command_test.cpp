#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "Process.h"

namespace {

struct Outcome {
    int code;
    std::string out;
};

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
    return nlohmann::json::parse(r.out, nullptr, false);
}

// Battles on the current catalogue last longer than the online match clock,
// so the runs get a longer limit than the default 900 s.
constexpr const char* kLimit = " --max-seconds 900";

TEST(BattleCommand, GreedyPlayerWinsAndTheProfileCountsIt) {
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
    EXPECT_EQ(kills, s["sides"]["player"]["unitsKilled"].get<int>() + s["sides"]["computer"]["unitsKilled"].get<int>());
    EXPECT_NE(last.find("\"end\""), std::string::npos);
    // The saved profile plays on: a second battle counts two.
    nlohmann::json again = Summary("--seed 2 --policy idle --profile " + saved + kLimit);
    EXPECT_EQ(again["profile"]["battleCount"], 2);
    std::filesystem::remove_all(dir);
}

TEST(BattleCommand, IdlePlayerLosesToTheComputer) {
    nlohmann::json s = Summary(std::string("--seed 1 --policy idle") + kLimit);
    EXPECT_EQ(s["winner"], "computer");
    EXPECT_EQ(s["endReason"], "defeat");
    EXPECT_EQ(s["profile"]["battleCountDef"], 1);
}

TEST(BattleCommand, SurrenderIsADefeat) {
    nlohmann::json s = Summary("--seed 3 --policy surrender --race goblins");
    EXPECT_EQ(s["winner"], "computer");
    EXPECT_EQ(s["endReason"], "surrender");
    EXPECT_EQ(s["races"]["player"], "goblins");
    EXPECT_LT(s["simulatedSeconds"].get<double>(), 40);
}

TEST(BattleCommand, SameSeedSameOutput) {
    Outcome a = Tarnwick("--seed 5 --max-seconds 300");
    Outcome b = Tarnwick("--seed 5 --max-seconds 300");
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out.find("seed 5"), std::string::npos);
}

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
