// tarnwick: the game and its headless commands.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "app/AccountCommand.h"
#include "app/Commands.h"
#include "app/GameCommand.h"
#include "app/ProfileCommand.h"
#include "app/WindowCommand.h"
#include "app/WipeCommand.h"

namespace {

// One row of the command table: the function that receives the remaining arguments and returns the
// exit code, and the line that Usage prints for it.
struct Command {
    std::function<int(const Tarnwick::App::Args&)> run;
    const char* summary;
};

// The table is built on the first call and the same object is returned each time, which main
// relies on when it compares an iterator from one call with end() from another. The map sorts by
// name, so the entries starting with dashes head the list.
const std::map<std::string, Command>& CommandTable() {
    static const std::map<std::string, Command> table = {
        {"play", {Tarnwick::App::GameCommand, "the game in the window (the default when no command is given)"}},
        {"account", {Tarnwick::App::AccountCommand, "register or sign in at a store through the account service"}},
        {"battle", {Tarnwick::App::Battle, "a solo battle against the computer, headless, with a summary"}},
        {"battle-bench", {Tarnwick::App::BattleBench, "whole headless battles per crowd quality: speed and logic share"}},
        {"profile", {Tarnwick::App::ProfileCommand, "a signed-in profile: levels, quests, battle pass; collect and claim"}},
        {"window", {Tarnwick::App::WindowCommand, "the game window: quick battle or showcase, screenshots, benchmark"}},
        {"--quick-battle", {Tarnwick::App::WindowQuickBattle, "a solo battle in the window (same as window --quick-battle)"}},
        {"--screenshot", {Tarnwick::App::WindowScreenshot, "render frames in the window and write a PNG"}},
        {"wipe", {Tarnwick::App::WipeCommand, "the administrator wipes one profile or all of them at a store"}},
        {"demo-economy", {Tarnwick::App::DemoEconomy, "two computer bases trade, build and upgrade for a simulated minute"}},
    };
    return table;
}

// The stream decides the exit code: help that was asked for goes to stdout and succeeds, help
// after a mistake goes to stderr and is a usage error. The column width of 14 just fits
// "--quick-battle".
int Usage(std::FILE* out) {
    std::fprintf(out, "usage: tarnwick [<command>] [options]   (no command: the game, as 'tarnwick play')\n\ncommands:\n");
    for (const auto& [name, cmd] : CommandTable()) std::fprintf(out, "  %-14s %s\n", name.c_str(), cmd.summary);
    std::fprintf(out, "\n'tarnwick <command> --help' describes a command's options.\n");
    return out == stdout ? Tarnwick::App::kExitOk : Tarnwick::App::kExitUsage;
}

}  // namespace

// Picks the command from the first argument. An exact table match comes before the rule for bare
// options, so "--screenshot" runs its own command while an unlisted option goes to the game with
// all arguments kept.
int main(int argc, char** argv) {
    if (argc < 2) return Tarnwick::App::GameCommand({});
    std::string name = argv[1];
    // Tested before the lookup, since "--help" would otherwise count as an option for the game.
    if (name == "--help" || name == "-h" || name == "help") return Usage(stdout);
    auto it = CommandTable().find(name);
    // Options without a command are the game's.
    if (it == CommandTable().end() && name.rfind("--", 0) == 0)
        return Tarnwick::App::GameCommand(Tarnwick::App::Args(argv + 1, argv + argc));
    if (it == CommandTable().end()) {
        std::fprintf(stderr, "tarnwick: unknown command '%s'\n", name.c_str());
        return Usage(stderr);
    }
    // The program and command names are dropped: "tarnwick wipe --all" passes only "--all".
    Tarnwick::App::Args args(argv + 2, argv + argc);
    return it->second.run(args);
}
