// Every command of tarnwick with malformed flags: each is a usage error (exit
// 2) with a message, decided before any data, window or store is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process.h"

namespace {

// One row of the table: the arguments that follow the program name, and the text the refusal must
// contain. It stays a plain aggregate, so that in a row such as FlagCase{{"battle", "--seed"},
// "--seed needs a value"} the inner braces fill args and the literal fills message.
struct FlagCase {
    // One element per argument, in command-line order. A missing value and an empty one are
    // different rows: {"battle", "--seed"} ends before the value, while {"battle", "--seed="}
    // supplies an empty one, and the two expect different messages.
    std::vector<std::string> args;
    // Looked for as a substring, so a short text such as "--width" only demands that the flag is
    // named, while a whole sentence also fixes the wording. It must not be empty, because find()
    // would then succeed on any output and the row would check nothing but the exit code.
    const char* message;  // part of what the command says
};

// Joins the arguments with single spaces for the failure text. An empty argument is written as ''
// because it would otherwise vanish from the line: {"battle", "--race", ""} is shown as battle
// --race ''.
std::string Shown(const std::vector<std::string>& args) {
    std::string out;
    // An empty `out` means that no argument has been written yet, which holds even when the first
    // one is empty, since that one adds the two quotes. The parentheses around both conditionals
    // are needed, because + binds tighter than ?:.
    for (const auto& a : args) out += (out.empty() ? "" : " ") + (a.empty() ? std::string("''") : a);
    return out;
}

// Holds no state: a row becomes a test of its own and starts its own process, so rows cannot
// influence each other. The tests are named by position (Case0, Case1 and so on), so a row
// inserted in the middle renumbers those after it. That is why the assertions print the arguments
// as well.
class CommandLine : public ::testing::TestWithParam<FlagCase> {};

// Runs the real program once with the row's arguments and looks at how it ended. The message
// matters as much as the exit code, since it tells which check refused the input: with a store URL
// and a login but no password, the complaint has to be about the password and not about a store
// that does not answer.
TEST_P(CommandLine, IsAUsageErrorWithAMessage) {
    // The program itself comes first, because the rows hold only what follows it; {"nosuch"}
    // therefore runs it with a single argument.
    std::vector<std::string> argv{TARNWICK_BINARY};
    // Copied rather than moved, as GetParam() is const and is read again for the failure text. The
    // order must be kept, because a value belongs to the flag before it.
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    // Only PATH: no display, no password, no settings from the caller.
    const auto r = TestSupport::RunProcess(argv);
    // An exact 2 is asked for, so another failure code does not pass as a usage error. EXPECT
    // rather than ASSERT lets the message check below run as well, and a failure then shows both
    // halves.
    EXPECT_EQ(r.exitCode, 2) << Shown(GetParam().args) << "\n" << r.err;
    // Only the error stream is searched: a command that printed its complaint to standard output
    // would fail here even with the right exit code.
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << Shown(GetParam().args) << "\n" << r.err;
}

// The store named below (port 9) runs nowhere: nothing may reach it.
INSTANTIATE_TEST_SUITE_P(
    Flags, CommandLine,
    ::testing::Values(
        FlagCase{{"nosuch"}, "unknown command 'nosuch'"},
        // battle
        FlagCase{{"battle", "--seed"}, "--seed needs a value"},
        FlagCase{{"battle", "--seed", "x"}, "--seed must be a whole number"},
        FlagCase{{"battle", "--seed", "-1"}, "--seed must be a whole number"},
        FlagCase{{"battle", "--seed", "4294967296"}, "--seed must be a whole number"},
        FlagCase{{"battle", "--seed", "99999999999999999999"}, "--seed must be a whole number"},
        FlagCase{{"battle", "--seed", "1.5"}, "--seed must be a whole number"},
        FlagCase{{"battle", "--seed="}, "--seed must be a whole number"},
        FlagCase{{"battle", "--max-seconds", "nan"}, "--max-seconds must be a number"},
        FlagCase{{"battle", "--max-seconds", "inf"}, "--max-seconds must be a number"},
        FlagCase{{"battle", "--max-seconds", "1e999"}, "--max-seconds must be a number"},
        FlagCase{{"battle", "--max-seconds", "-5"}, "--max-seconds must be a number"},
        FlagCase{{"battle", "--max-seconds", "0"}, "--max-seconds must be a number"},
        FlagCase{{"battle", "--race"}, "--race needs a value"}, FlagCase{{"battle", "--race", ""}, "unknown race ''"},
        FlagCase{{"battle", "--race", "ELFS"}, "unknown race 'ELFS'"},
        FlagCase{{"battle", "--policy"}, "--policy needs a value"},
        FlagCase{{"battle", "--policy", ""}, "unknown policy ''"},
        FlagCase{{"battle", "--json=yes"}, "--json takes no value"},
        FlagCase{{"battle", "--bogus"}, "unknown option '--bogus'"}, FlagCase{{"battle", "-x"}, "unknown option '-x'"},
        FlagCase{{"battle", "--profile", ""}, "--profile needs a file name"},
        FlagCase{{"battle", "--log", ""}, "--log needs a file name"},
        FlagCase{{"battle", "--store", "http://127.0.0.1:9/", "--profile", "p.json"},
                 "are for battles without a store"},
        FlagCase{{"battle", "--login", "me"}, "--store is required"},
        FlagCase{{"battle", "--store", "ftp://x/", "--login", "a", "--password", "b"},
                 "--store needs an http:// or https:// URL"},
        FlagCase{{"battle", "--store", "http://127.0.0.1:9/", "--login", "a"}, "a password is required"},
        // battle-bench and demo-economy
        FlagCase{{"battle-bench", "--seconds", "0"}, "--seconds"},
        FlagCase{{"battle-bench", "--seconds", "nan"}, "--seconds"},
        FlagCase{{"battle-bench", "--seed", "x"}, "--seed"}, FlagCase{{"battle-bench", "--bogus"}, "unknown option"},
        FlagCase{{"demo-economy", "--seconds", "-1"}, "--seconds"},
        FlagCase{{"demo-economy", "--races", "elfs"}, "--races"},
        FlagCase{{"demo-economy", "--races", "elfs,orcs"}, "orcs"},
        FlagCase{{"demo-economy", "--races", ","}, "--races"}, FlagCase{{"demo-economy", "--gold", "-5"}, "--gold"},
        FlagCase{{"demo-economy", "--gold", "1e99"}, "--gold"},
        FlagCase{{"demo-economy", "--seed"}, "--seed needs a value"},
        // the window: flags are checked before any display is looked for
        FlagCase{{"window", "--width", "0"}, "--width"}, FlagCase{{"window", "--width", "99999"}, "--width"},
        FlagCase{{"window", "--height", "-1"}, "--height"}, FlagCase{{"window", "--frames", "-1"}, "--frames"},
        FlagCase{{"window", "--volume", "2"}, "--volume"}, FlagCase{{"window", "--volume", "nan"}, "--volume"},
        FlagCase{{"window", "--sky", "2"}, "--sky"}, FlagCase{{"window", "--language", "3"}, "--language"},
        FlagCase{{"window", "--units", "-1"}, "--units"}, FlagCase{{"window", "--press", "1@"}, "--press"},
        FlagCase{{"window", "--press", "@5"}, "--press"}, FlagCase{{"window", "--press", "1@x"}, "--press"},
        FlagCase{{"window", "--press", "1@99999999999999999999"}, "--press"},
        FlagCase{{"window", "--click", "1:2"}, "--click"}, FlagCase{{"window", "--click", "a:b@3"}, "--click"},
        FlagCase{{"window", "--race", "orcs"}, "orcs"}, FlagCase{{"window", "--enemy-race", "orcs"}, "orcs"},
        FlagCase{{"window", "--bench-seconds", "-1"}, "--bench-seconds"},
        FlagCase{{"window", "--bogus"}, "unknown option"}, FlagCase{{"--screenshot"}, "--screenshot needs a value"},
        FlagCase{{"--quick-battle", "--race", "orcs"}, "orcs"},
        // the game (no command, or play): flags before the store or the window
        FlagCase{{"--bogus"}, "unknown option '--bogus'"}, FlagCase{{"play", "--width", "0"}, "--width"},
        FlagCase{{"--store", "ftp://x/"}, "--store needs an http:// or https:// URL"},
        FlagCase{{"--frames", "0"}, "--frames"}, FlagCase{{"--seed", "x"}, "--seed"},
        FlagCase{{"--script", "/nonexistent/steps.json"}, "cannot read /nonexistent/steps.json"},
        // the store's clients
        FlagCase{{"account"}, "usage: tarnwick account"}, FlagCase{{"account", "frobnicate"}, "frobnicate"},
        FlagCase{{"account", "register"}, "--store"},
        FlagCase{{"account", "register", "--store", "http://127.0.0.1:9/"}, "--login"},
        FlagCase{{"account", "login", "--store", "notaurl", "--login", "a", "--password", "b"}, "--store"},
        FlagCase{{"account", "register", "--store", "http://127.0.0.1:9/", "--login", "a", "--password", "b"},
                 "--nickname"},
        FlagCase{{"account", "login", "--store", "http://127.0.0.1:9/", "--login", "a"}, "password"},
        FlagCase{{"wipe", "--store", "http://127.0.0.1:9/", "--login", "a", "--password", "b"}, "--user"},
        FlagCase{{"wipe", "--store", "http://127.0.0.1:9/", "--login", "a", "--password", "b", "--user", "-1"},
                 "--user"},
        FlagCase{{"wipe", "--store", "http://127.0.0.1:9/", "--login", "a", "--password", "b", "--user", "x"},
                 "--user"},
        FlagCase{{"wipe", "--store", "http://127.0.0.1:9/", "--login", "a", "--password", "b", "--user", "1", "--all"},
                 "--all"},
        FlagCase{{"profile"}, "--store is required"},
        FlagCase{{"profile", "--store", "http://127.0.0.1:9/", "--login", "a"}, "a password is required"},
        FlagCase{{"profile", "--store", "ftp://x", "--login", "a", "--password", "b"}, "--store needs an http://"},
        FlagCase{{"profile", "--store", "http://127.0.0.1:9/", "--login", "a", "--password", "b", "--json=1"},
                 "--json takes no value"},
        FlagCase{{"profile", "--bogus"}, "unknown option '--bogus'"},
        FlagCase{{"wipe", "--login", "a", "--password", "b", "--all"}, "--store"}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
