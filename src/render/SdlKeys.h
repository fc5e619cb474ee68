#pragma once
// SDL scancodes (physical key positions) to the input system's keys.
#include <optional>

#include "platform/InputSystem.h"

namespace Tarnwick::Render {

std::optional<Platform::Key> KeyFromScancode(int sdlScancode);

}  // namespace Tarnwick::Render
