#pragma once
// tarnwick battle --store URL --login L: a solo battle as a signed-in player.
#include <cstdint>
#include <string>

#include "app/ClientSettings.h"

namespace Tarnwick::App {

struct SignedInBattleOptions {
    ClientSettings settings;
    std::string login;
    std::string password;  // never printed
    std::string policy = "greedy";
    std::uint32_t seed = 1;
    int race = -1;  // -1: the profile's last selected race
    double maxSeconds = 900;
    bool json = false;
};

// Signs in, waits for the profile, plays, saves and logs out. Exit codes as
// the other commands: 0 done, 1 refused or failed.
int SignedInBattle(const SignedInBattleOptions& options);

}  // namespace Tarnwick::App
