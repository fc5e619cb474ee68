#pragma once
// The library of pop-up messages, found by number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/Text_Message.h"
#include "platform/Event.h"

namespace Tarnwick {

class Scriptables_Text_Message {
public:
    std::vector<Text_Message> textMessages;
    // The message found last; none before the first find.
    std::optional<Text_Message> message;
    // Carries the found message, or null while none was ever found. The
    // pointer is valid during the raise only.
    Platform::Event<const Text_Message*> OnGetMessage_Event;

    // The first entry with this number becomes `message`; with none, `message`
    // keeps its value. The event is raised either way.
    void GetFindeMessage(std::int32_t id);

    // {"textMessages": [{"name","idMessage","iconMessage","nameMessage":[en,ru],"message":[en,ru]}]}
    // Throw Platform::DataError listing every problem.
    static std::vector<Text_Message> LoadFile(const std::string& path);
    static std::vector<Text_Message> ParseText(std::string_view text, const std::string& file);
    static std::string DefaultPath();
};

}  // namespace Tarnwick
