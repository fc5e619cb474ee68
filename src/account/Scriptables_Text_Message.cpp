#include "account/Scriptables_Text_Message.h"

#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/DataDir.h"
#include "platform/DataError.h"

namespace Tarnwick {

using Platform::DataErrors;

void Scriptables_Text_Message::GetFindeMessage(std::int32_t id) {
    for (const auto& m : textMessages) {
        if (m.idMessage == id) {
            message = m;
            break;
        }
    }
    OnGetMessage_Event.Raise(message ? &*message : nullptr);
}

std::string Scriptables_Text_Message::DefaultPath() { return Platform::DataDir() + "/messages.json"; }

namespace {

void ReadTexts(const nlohmann::json& entry, const char* member, const std::string& where, LanguageTexts& out,
               DataErrors& errors) {
    auto it = entry.find(member);
    if (it == entry.end() || !it->is_array() || it->size() != 2) {
        errors.Add(where + "." + member, "needs two texts (English, Russian)");
        return;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        if (!(*it)[i].is_string())
            errors.Add(where + "." + member + "[" + std::to_string(i) + "]", "not a string");
        else
            out[i] = (*it)[i].get<std::string>();
    }
}

}  // namespace

std::vector<Text_Message> Scriptables_Text_Message::LoadFile(const std::string& path) {
    DataErrors errors(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.Add("", "cannot be read");
        errors.ThrowIfAny();
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto doc = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("textMessages") || !doc["textMessages"].is_array()) {
        errors.Add("textMessages", "missing or not a list");
        errors.ThrowIfAny();
    }
    std::vector<Text_Message> out;
    const auto& list = doc["textMessages"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        const std::string where = "textMessages[" + std::to_string(i) + "]";
        if (!entry.is_object()) {
            errors.Add(where, "not an object");
            continue;
        }
        Text_Message m;
        if (auto it = entry.find("name"); it != entry.end()) {
            if (it->is_string()) m.name = it->get<std::string>();
            else errors.Add(where + ".name", "not a string");
        }
        if (auto it = entry.find("iconMessage"); it != entry.end()) {
            if (it->is_string()) m.iconMessage = it->get<std::string>();
            else errors.Add(where + ".iconMessage", "not a string");
        }
        auto id = entry.find("idMessage");
        if (id == entry.end() || !id->is_number_integer() || id->get<long long>() < 0 ||
            id->get<long long>() > std::numeric_limits<std::int32_t>::max())
            errors.Add(where + ".idMessage", "needs a message number (a whole number from 0)");
        else
            m.idMessage = id->get<std::int32_t>();
        ReadTexts(entry, "nameMessage", where, m.nameMessage, errors);
        ReadTexts(entry, "message", where, m.message, errors);
        out.push_back(std::move(m));
    }
    errors.ThrowIfAny();
    return out;
}

}  // namespace Tarnwick
