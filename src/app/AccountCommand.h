#pragma once
#include "app/Commands.h"

namespace Tarnwick::App {

// tarnwick account register|login: the account service, headless.
int AccountCommand(const Args& args);

}  // namespace Tarnwick::App
