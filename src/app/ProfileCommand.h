#pragma once
#include "app/Commands.h"

namespace Tarnwick::App {

// tarnwick profile --store URL --login L: the signed-in profile's progression,
// optionally collecting completed quests and claiming reached battle-pass levels.
int ProfileCommand(const Args& args);

}  // namespace Tarnwick::App
