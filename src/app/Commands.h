#pragma once
// The tarnwick command line: each command is one function taking its own
// arguments (after the command name) and returning the exit code.
#include <string>
#include <vector>

namespace Tarnwick::App {

using Args = std::vector<std::string>;

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

int DemoEconomy(const Args& args);
int Battle(const Args& args);
int BattleBench(const Args& args);

}  // namespace Tarnwick::App
