#pragma once
#include "app/Commands.h"

namespace Tarnwick::App {

// tarnwick wipe: the administrator resets one profile or all of them.
int WipeCommand(const Args& args);

}  // namespace Tarnwick::App
