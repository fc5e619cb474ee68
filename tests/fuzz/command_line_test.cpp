// Every command of tarnwick with malformed flags: each is a usage error (exit
// 2) with a message, decided before any data, window or store is touched.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace {

struct Outcome {
    int code = -1;  // -1: killed by a signal
    std::string err;
};

Outcome Tarnwick(const std::string& args) {
    // No display and no password from the caller's environment; standard error captured.
    const std::string cmd = "env -u DISPLAY -u TARNWICK_PASSWORD " + std::string(TARNWICK_BINARY) + " " + args +
                            " </dev/null 2>&1 >/dev/null";
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.err.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct FlagCase {
    const char* args;
    const char* message;  // part of what the command says
};

class CommandLine : public ::testing::TestWithParam<FlagCase> {};

TEST_P(CommandLine, IsAUsageErrorWithAMessage) {
    const Outcome r = Tarnwick(GetParam().args);
    EXPECT_EQ(r.code, 2) << GetParam().args << "\n" << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << GetParam().args << "\n" << r.err;
}

// A store that no test runs: nothing may reach it.
#define STORE "--store http://127.0.0.1:9/ "

INSTANTIATE_TEST_SUITE_P(
    Flags, CommandLine,
    ::testing::Values(
        FlagCase{"", "usage: tarnwick <command>"}, FlagCase{"nosuch", "unknown command 'nosuch'"},
        // battle
        FlagCase{"battle --seed", "--seed needs a value"}, FlagCase{"battle --seed x", "--seed must be a whole number"},
        FlagCase{"battle --seed -1", "--seed must be a whole number"},
        FlagCase{"battle --seed 4294967296", "--seed must be a whole number"},
        FlagCase{"battle --seed 99999999999999999999", "--seed must be a whole number"},
        FlagCase{"battle --seed 1.5", "--seed must be a whole number"},
        FlagCase{"battle --seed=", "--seed must be a whole number"},
        FlagCase{"battle --max-seconds nan", "--max-seconds must be a number"},
        FlagCase{"battle --max-seconds inf", "--max-seconds must be a number"},
        FlagCase{"battle --max-seconds 1e999", "--max-seconds must be a number"},
        FlagCase{"battle --max-seconds -5", "--max-seconds must be a number"},
        FlagCase{"battle --max-seconds 0", "--max-seconds must be a number"},
        FlagCase{"battle --race", "--race needs a value"}, FlagCase{"battle --race ''", "unknown race ''"},
        FlagCase{"battle --race ELFS", "unknown race 'ELFS'"}, FlagCase{"battle --policy", "--policy needs a value"},
        FlagCase{"battle --policy ''", "unknown policy ''"}, FlagCase{"battle --json=yes", "--json takes no value"},
        FlagCase{"battle --bogus", "unknown option '--bogus'"}, FlagCase{"battle -x", "unknown option '-x'"},
        FlagCase{"battle --profile ''", "--profile needs a file name"},
        FlagCase{"battle --log ''", "--log needs a file name"},
        FlagCase{"battle " STORE "--profile p.json", "are for battles without a store"},
        FlagCase{"battle --login me", "--store is required"},
        FlagCase{"battle --store ftp://x/ --login a --password b", "--store needs an http:// or https:// URL"},
        FlagCase{"battle " STORE "--login a", "a password is required"},
        // battle-bench and demo-economy
        FlagCase{"battle-bench --seconds 0", "--seconds"}, FlagCase{"battle-bench --seconds nan", "--seconds"},
        FlagCase{"battle-bench --seed x", "--seed"}, FlagCase{"battle-bench --bogus", "unknown option"},
        FlagCase{"demo-economy --seconds -1", "--seconds"}, FlagCase{"demo-economy --races elfs", "--races"},
        FlagCase{"demo-economy --races elfs,orcs", "orcs"}, FlagCase{"demo-economy --races ,", "--races"},
        FlagCase{"demo-economy --gold -5", "--gold"}, FlagCase{"demo-economy --gold 1e99", "--gold"},
        FlagCase{"demo-economy --seed", "--seed needs a value"},
        // the window: flags are checked before any display is looked for
        FlagCase{"window --width 0", "--width"}, FlagCase{"window --width 99999", "--width"},
        FlagCase{"window --height -1", "--height"}, FlagCase{"window --frames -1", "--frames"},
        FlagCase{"window --volume 2", "--volume"}, FlagCase{"window --volume nan", "--volume"},
        FlagCase{"window --sky 2", "--sky"}, FlagCase{"window --language 3", "--language"},
        FlagCase{"window --units -1", "--units"}, FlagCase{"window --press 1@", "--press"},
        FlagCase{"window --press @5", "--press"}, FlagCase{"window --press 1@x", "--press"},
        FlagCase{"window --press 1@99999999999999999999", "--press"}, FlagCase{"window --click 1:2", "--click"},
        FlagCase{"window --click a:b@3", "--click"}, FlagCase{"window --race orcs", "orcs"},
        FlagCase{"window --enemy-race orcs", "orcs"}, FlagCase{"window --bench-seconds -1", "--bench-seconds"},
        FlagCase{"window --bogus", "unknown option"}, FlagCase{"--screenshot", "--screenshot needs a value"},
        FlagCase{"--quick-battle --race orcs", "orcs"},
        // the store's clients
        FlagCase{"account", "usage: tarnwick account"}, FlagCase{"account frobnicate", "frobnicate"},
        FlagCase{"account register", "--store"}, FlagCase{"account register " STORE, "--login"},
        FlagCase{"account login --store notaurl --login a --password b", "--store"},
        FlagCase{"account register " STORE "--login a --password b", "--nickname"},
        FlagCase{"account login " STORE "--login a", "password"},
        FlagCase{"wipe " STORE "--login a --password b", "--user"},
        FlagCase{"wipe " STORE "--login a --password b --user -1", "--user"},
        FlagCase{"wipe " STORE "--login a --password b --user x", "--user"},
        FlagCase{"wipe " STORE "--login a --password b --user 1 --all", "--all"},
        FlagCase{"wipe --login a --password b --all", "--store"}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
