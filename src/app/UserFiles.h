#pragma once
// Where the game keeps the player's own files: the embedded store's data under
// $XDG_DATA_HOME/tarnwick (default ~/.local/share/tarnwick), the player's
// settings under $XDG_CONFIG_HOME/tarnwick (default ~/.config/tarnwick), and
// the kept sign-in, readable and writable by the player only.
#include <optional>
#include <string>

namespace Tarnwick::App {

// "$XDG_DATA_HOME/tarnwick", or "$HOME/.local/share/tarnwick"; empty without either.
std::string UserDataDir();
// "$XDG_CONFIG_HOME/tarnwick", or "$HOME/.config/tarnwick"; empty without either.
std::string UserConfigDir();

// The account last signed in at one store, and its token when the player
// asked to be remembered. The token is a secret: the file is created with
// mode 0600 in a 0700 folder and replaced whole, and it is never logged.
struct KeptSignIn {
    std::string store;  // "embedded" or the store's address
    std::string login;
    std::string accountId;
    std::string nickname;
    std::string token;

    // "<data dir>/session.json"
    static std::string DefaultPath();
    // Nothing when the file is missing, unreadable, not ours alone or malformed.
    static std::optional<KeptSignIn> Load(const std::string& path);
    // False (with the reason) when the file cannot be written.
    bool Save(const std::string& path, std::string* error = nullptr) const;
};

}  // namespace Tarnwick::App
