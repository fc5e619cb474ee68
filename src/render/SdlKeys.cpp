/*
 * Translates SDL's physical key numbers into the input system's keys. Runs of neighbouring codes
 * are mapped by their distance from the first key of the run, the remaining keys one by one in a
 * switch, and a code with no counterpart gives an empty result.
 */
#include "render/SdlKeys.h"

#include <SDL_scancode.h>

namespace Tarnwick::Render {

using Platform::Key;

// The runs work only while Key lists its letters, Digit1 to Digit9, Numpad1 to Numpad9 and F1 to
// F12 without gaps and in SDL's order: SDL_SCANCODE_C is two past SDL_SCANCODE_A, so it becomes
// the key two past Key::A.
std::optional<Key> KeyFromScancode(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    // SDL orders the digit row 1..9, 0.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<Key>(static_cast<int>(Key::Digit1) + (sc - SDL_SCANCODE_1));
    // The keypad is ordered like the digit row, with 0 after 9, so its zero is left to the switch
    // too.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return static_cast<Key>(static_cast<int>(Key::Numpad1) + (sc - SDL_SCANCODE_KP_1));
    // SDL numbers F13 and up in a separate block, so the run ends at F12 and the higher ones give
    // no key.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        case SDL_SCANCODE_0: return Key::Digit0;
        case SDL_SCANCODE_KP_0: return Key::Numpad0;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: return Key::Enter;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_GRAVE: return Key::Backquote;
        case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
        case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
        case SDL_SCANCODE_COMMA: return Key::Comma;
        case SDL_SCANCODE_PERIOD: return Key::Period;
        case SDL_SCANCODE_SLASH: return Key::Slash;
        case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
        case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
        case SDL_SCANCODE_MINUS: return Key::Minus;
        case SDL_SCANCODE_EQUALS: return Key::Equals;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
        case SDL_SCANCODE_LGUI: return Key::LeftMeta;
        case SDL_SCANCODE_RGUI: return Key::RightMeta;
        case SDL_SCANCODE_APPLICATION: return Key::ContextMenu;
        case SDL_SCANCODE_UP: return Key::UpArrow;
        case SDL_SCANCODE_DOWN: return Key::DownArrow;
        case SDL_SCANCODE_LEFT: return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT: return Key::RightArrow;
        case SDL_SCANCODE_INSERT: return Key::Insert;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_PAGEUP: return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
        case SDL_SCANCODE_CAPSLOCK: return Key::CapsLock;
        // One code serves Num Lock on PC keyboards and Clear on Mac ones.
        case SDL_SCANCODE_NUMLOCKCLEAR: return Key::NumLock;
        case SDL_SCANCODE_PRINTSCREEN: return Key::PrintScreen;
        case SDL_SCANCODE_SCROLLLOCK: return Key::ScrollLock;
        case SDL_SCANCODE_PAUSE: return Key::Pause;
        // Keypad keys stay distinct from their main-block twins, so code that accepts either Enter
        // has to test both.
        case SDL_SCANCODE_KP_ENTER: return Key::NumpadEnter;
        case SDL_SCANCODE_KP_DIVIDE: return Key::NumpadDivide;
        case SDL_SCANCODE_KP_MULTIPLY: return Key::NumpadMultiply;
        case SDL_SCANCODE_KP_PLUS: return Key::NumpadPlus;
        case SDL_SCANCODE_KP_MINUS: return Key::NumpadMinus;
        case SDL_SCANCODE_KP_PERIOD: return Key::NumpadPeriod;
        case SDL_SCANCODE_KP_EQUALS: return Key::NumpadEquals;
        // Unknown codes and numbers outside SDL's range also end here, so callers must test the
        // result before using it.
        default: return std::nullopt;
    }
}

}  // namespace Tarnwick::Render
