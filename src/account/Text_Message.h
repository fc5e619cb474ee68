#pragma once
// One pop-up message of the designer: title and text in both languages.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Tarnwick {

// The message numbers the game asks for.
enum class TypeTextMessage : std::int32_t {
    none = 0,
    newItem = 1,
    selectAbility = 2,
    surrender = 3,
};

// Index 0 English, 1 Russian.
using LanguageTexts = std::array<std::string, 2>;
// The entry of LanguageTexts for a hub language: Russian for 1, English otherwise.
inline std::size_t LanguageIndex(std::int32_t language) { return language == 1 ? 1u : 0u; }

class Text_Message {
public:
    std::string name;
    std::int32_t idMessage = 0;
    std::string iconMessage;  // sprite name
    LanguageTexts nameMessage;
    LanguageTexts message;

    std::int32_t GetIDMessage() const { return idMessage; }
    const std::string& GetIcon() const { return iconMessage; }
    const LanguageTexts& GetNames() const { return nameMessage; }
    const LanguageTexts& GetMessage() const { return message; }
    // Itself when the number matches, otherwise an empty message.
    Text_Message GetTextMessage(std::int32_t id) const;
};

}  // namespace Tarnwick
