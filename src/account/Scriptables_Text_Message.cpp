/*
 * Loads the message library from JSON and answers searches by number through an event rather than
 * a return value. Parsing gathers problems in the reader and throws at the end, so a caller gets
 * the whole list of messages or none of it.
 */
#include "account/Scriptables_Text_Message.h"

#include <nlohmann/json.hpp>

#include "platform/DataDir.h"
#include "platform/DataReader.h"

namespace Tarnwick {

void Scriptables_Text_Message::GetFindeMessage(std::int32_t id) {
    for (const auto& m : textMessages) {
        if (m.idMessage == id) {
            message = m;
            break;
        }
    }
    // The pointer refers to the member copy, not the list entry. After a miss it still carries the
    // previous find, so a listener cannot take non-null as proof that this number exists.
    OnGetMessage_Event.Raise(message ? &*message : nullptr);
}

std::string Scriptables_Text_Message::DefaultPath() { return Platform::DataDir() + "/messages.json"; }

std::vector<Text_Message> Scriptables_Text_Message::LoadFile(const std::string& path) {
    return ParseText(Platform::DataReader::ReadFile(path), path);
}

std::vector<Text_Message> Scriptables_Text_Message::ParseText(std::string_view text, const std::string& file) {
    using Platform::Need;
    Platform::DataReader reader(file);
    const nlohmann::json doc = reader.Parse(text);
    Platform::DataNode root = reader.Root(doc);
    std::vector<Text_Message> out;
    if (!root.IsObject()) reader.ThrowIfAny();
    for (const Platform::DataNode& entry : root.List("textMessages", Need::Required)) {
        if (!entry.IsObject()) continue;
        Text_Message m;
        entry.Read("name", m.name, Need::Optional);
        entry.Read("iconMessage", m.iconMessage, Need::Optional);
        entry.Read("idMessage", m.idMessage, Need::Required, Platform::Range::AtLeast(0));
        entry.Read("nameMessage", m.nameMessage, Need::Required);
        entry.Read("message", m.message, Need::Required);
        out.push_back(std::move(m));
    }
    // Checked after the loop so that problems from several entries are reported together.
    reader.ThrowIfAny();
    return out;
}

}  // namespace Tarnwick
