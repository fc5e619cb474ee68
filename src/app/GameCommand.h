#pragma once
#include "app/Commands.h"

namespace Tarnwick::App {

// The whole game in the window: `tarnwick`, `tarnwick play`, or options alone.
int GameCommand(const Args& args);

}  // namespace Tarnwick::App
