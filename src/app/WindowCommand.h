#pragma once
// The game window: `tarnwick window [options]`, also reached as
// `tarnwick --quick-battle ...` and `tarnwick --screenshot FILE --frames N ...`.
#include "app/Commands.h"

namespace Tarnwick::App {

int WindowCommand(const Args& args);
// The same command with its first flag given as the command name.
int WindowQuickBattle(const Args& args);
int WindowScreenshot(const Args& args);

}  // namespace Tarnwick::App
