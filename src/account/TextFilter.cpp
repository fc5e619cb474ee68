#include "account/TextFilter.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/DataDir.h"
#include "platform/DataError.h"

namespace Oskan {

using Tarnwick::Platform::DataError;
using Tarnwick::Platform::DataErrors;

std::string TextFilter::DefaultPath() { return Tarnwick::Platform::DataDir() + "/nickname_filter.json"; }

std::vector<std::string> TextFilter::LoadList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(Tarnwick::Platform::FormatDataError(path, "", "cannot be read"));
    std::stringstream buffer;
    buffer << in.rdbuf();
    nlohmann::json doc = nlohmann::json::parse(buffer.str(), nullptr, false);
    DataErrors errors(path);
    if (doc.is_discarded() || !doc.is_object()) {
        errors.Add("", "not a JSON object");
        errors.ThrowIfAny();
    }
    auto it = doc.find("textFoltrTexts");
    if (it == doc.end() || !it->is_array()) {
        errors.Add("textFoltrTexts", "missing or not a list");
        errors.ThrowIfAny();
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const auto& entry = (*it)[i];
        const std::string where = "textFoltrTexts[" + std::to_string(i) + "]";
        if (!entry.is_string()) {
            errors.Add(where, "not a string");
            continue;
        }
        // An empty fragment would match everywhere and never advance.
        if (entry.get_ref<const std::string&>().empty()) {
            errors.Add(where, "empty");
            continue;
        }
        out.push_back(entry.get<std::string>());
    }
    if (out.empty() && errors.empty()) errors.Add("textFoltrTexts", "empty list");
    errors.ThrowIfAny();
    return out;
}

const std::vector<std::string>& TextFilter::textFoltrTexts() {
    static const std::vector<std::string> list = LoadList(DefaultPath());
    return list;
}

std::string TextFilter::Apply(const std::vector<std::string>& fragments, std::string text) {
    for (const auto& fragment : fragments) {
        if (fragment.empty() || text.size() < fragment.size()) continue;
        std::string next;
        next.reserve(text.size());
        std::size_t from = 0;
        for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, from)) {
            next.append(text, from, at - from);
            from = at + fragment.size();
        }
        if (from == 0) continue;
        next.append(text, from, std::string::npos);
        text.swap(next);
    }
    return text;
}

std::string TextFilter::CheckFiler(const std::string& text) { return Apply(textFoltrTexts(), text); }

}  // namespace Oskan
