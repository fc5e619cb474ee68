/*
 * Cuts forbidden fragments out of a text, using a list read from a JSON data file. CheckFiler
 * passes the shared list to Apply, which feeds the result of each fragment into the next, so list
 * order can change the outcome.
 */
#include "account/TextFilter.h"

#include <nlohmann/json.hpp>

#include "platform/DataDir.h"
#include "platform/DataReader.h"

namespace Oskan {

using Tarnwick::Platform::Count;
using Tarnwick::Platform::DataNode;
using Tarnwick::Platform::DataReader;
using Tarnwick::Platform::Need;

std::string TextFilter::DefaultPath() { return Tarnwick::Platform::DataDir() + "/nickname_filter.json"; }

std::vector<std::string> TextFilter::LoadList(const std::string& path) {
    return ParseList(DataReader::ReadFile(path), path);
}

std::vector<std::string> TextFilter::ParseList(std::string_view text, const std::string& file) {
    DataReader reader(file);
    const nlohmann::json doc = reader.Parse(text);
    DataNode root = reader.Root(doc);
    if (!root.IsObject()) reader.ThrowIfAny();
    std::vector<std::string> out;
    // An empty fragment would match everywhere and never advance; an empty list filters nothing.
    for (const DataNode& entry : root.List("textFoltrTexts", Need::Required, Count::AtLeast(1))) {
        std::string fragment;
        if (entry.As(fragment, Tarnwick::Platform::Empty::Refused)) out.push_back(std::move(fragment));
    }
    reader.ThrowIfAny();
    return out;
}

const std::vector<std::string>& TextFilter::textFoltrTexts() {
    // Initialised on the first call; if loading throws, the list stays uninitialised and the next
    // call tries again.
    static const std::vector<std::string> list = LoadList(DefaultPath());
    return list;
}

std::string TextFilter::Apply(const std::vector<std::string>& fragments, std::string text) {
    for (const auto& fragment : fragments) {
        // Apply also accepts lists that did not come through ParseList, so it guards against empty
        // fragments itself.
        if (fragment.empty() || text.size() < fragment.size()) continue;
        std::string next;
        next.reserve(text.size());
        std::size_t from = 0;
        for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, from)) {
            // Copies the text between matches: removing "ab" from "xabyab" appends "x", then "y",
            // and leaves "xy".
            next.append(text, from, at - from);
            from = at + fragment.size();
        }
        // Each match moves `from` past zero, so zero means nothing was found and the text stands.
        if (from == 0) continue;
        next.append(text, from, std::string::npos);
        text.swap(next);
    }
    return text;
}

std::string TextFilter::CheckFiler(const std::string& text) { return Apply(textFoltrTexts(), text); }

}  // namespace Oskan
