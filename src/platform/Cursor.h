#pragma once
// The mouse cursor setting of the window. Game logic writes it; the window
// applies it each frame (shown or hidden, free or captured at the centre).

namespace Tarnwick::Platform {

enum class CursorLockMode { None, Locked, Confined };

struct Cursor {
    bool visible = true;
    CursorLockMode lockState = CursorLockMode::None;
};

}  // namespace Tarnwick::Platform
