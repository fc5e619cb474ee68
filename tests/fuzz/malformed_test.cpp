// Every reader of outside text against a table of damage done to its own good
// input: cut short anywhere, members removed or set to null, wrong types,
// huge, tiny, negative and fractional numbers. Each damaged input is either
// accepted or refused with "file: path: problem" lines; nothing else may
// happen (the sanitizer build turns undefined behaviour into a failure).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Loaders.h"
#include "platform/DataError.h"

namespace {

using nlohmann::json;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// What a read did with one damaged input.
enum class Outcome { Accepted, Refused, Broken };

Outcome Read(const Fuzz::Loader& loader, const std::string& text, std::string& detail) {
    try {
        loader.read(text);
        return Outcome::Accepted;
    } catch (const Tarnwick::Platform::DataError& e) {
        std::string lines = e.what();
        std::size_t at = 0;
        while (at < lines.size()) {
            std::size_t end = std::min(lines.find('\n', at), lines.size());
            const std::string line = lines.substr(at, end - at);
            // file, a path (or "(root)") and a problem, in that form
            const std::size_t second = line.find(": ", loader.file.size() + 2);
            if (line.rfind(loader.file + ": ", 0) != 0 || second == std::string::npos || second + 2 >= line.size()) {
                detail = "malformed line: " + line;
                return Outcome::Broken;
            }
            at = end + 1;
        }
        return Outcome::Refused;
    } catch (const std::exception& e) {
        detail = std::string("unexpected exception: ") + e.what();
        return Outcome::Broken;
    }
}

// Up to `limit` pointers spread evenly over the document, the root included.
std::vector<json::json_pointer> Sampled(const json& doc, std::size_t limit) {
    const std::vector<json::json_pointer> all = Fuzz::Pointers(doc);
    if (all.size() <= limit) return all;
    std::vector<json::json_pointer> some;
    for (std::size_t i = 0; i < limit; ++i) some.push_back(all[i * all.size() / limit]);
    return some;
}

class MalformedInput : public ::testing::TestWithParam<std::string> {
protected:
    const Fuzz::Loader& loader() const { return *Fuzz::FindLoader(GetParam()); }

    void Expect(const std::string& text, const std::string& what) {
        // A crash names no case: MALFORMED_TRACE=1 prints each one before it runs.
        if (std::getenv("MALFORMED_TRACE")) std::fprintf(stderr, "%s\n", what.c_str());
        std::string detail;
        const Outcome o = Read(loader(), text, detail);
        ++(o == Outcome::Accepted ? accepted_ : refused_);
        EXPECT_NE(o, Outcome::Broken) << what << ": " << detail;
    }
    int accepted_ = 0, refused_ = 0;
};

TEST_P(MalformedInput, TheGoodInputIsAccepted) {
    std::string detail;
    EXPECT_EQ(Read(loader(), loader().sample, detail), Outcome::Accepted) << detail;
}

TEST_P(MalformedInput, CutShortAnywhereIsRefusedCleanly) {
    std::string text = loader().sample;
    text.erase(text.find_last_not_of(" \n") + 1);
    ASSERT_FALSE(text.empty());
    for (std::size_t cut = 0; cut < text.size(); cut += std::max<std::size_t>(1, text.size() / 97))
        Expect(text.substr(0, cut), "cut at " + std::to_string(cut));
    EXPECT_EQ(accepted_, 0) << "a cut document is never whole";
}

TEST_P(MalformedInput, DamagedValuesAreAcceptedOrRefusedCleanly) {
    const json doc = json::parse(loader().sample);
    // A spread of the values of large documents keeps the table quick, the sanitizer build's too.
    const bool large = loader().name == std::string("catalogue");
    for (const json::json_pointer& at : Sampled(doc, kSanitized ? (large ? 20 : 120) : (large ? 80 : 400))) {
        if (!at.empty() && doc.at(at.parent_pointer()).is_object()) {
            json removed = doc;
            removed.at(at.parent_pointer()).erase(at.back());
            Expect(removed.dump(), "without " + at.to_string());
        }
        for (const json& value : Fuzz::DamagedValues()) {
            json damaged = doc;
            damaged[at] = value;
            Expect(damaged.dump(), at.to_string() + " = " + value.dump());
        }
    }
    EXPECT_GT(refused_, 0);
}

TEST_P(MalformedInput, OtherTextIsRefusedCleanly) {
    const std::string texts[] = {"",
                                 "null",
                                 "[]",
                                 "\"text\"",
                                 "{\"a\": 1} {\"b\": 2}",
                                 std::string(200, '[') + std::string(200, ']'),
                                 "{\"a\": \"\xff\xfe\"}",
                                 std::string("\0{}", 3)};
    for (std::size_t i = 0; i < std::size(texts); ++i) Expect(texts[i], "text " + std::to_string(i));
    EXPECT_EQ(accepted_, 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, MalformedInput,
                         ::testing::Values("battlefield", "animations", "input_actions", "units", "battle", "catalogue",
                                           "settings", "messages", "nickname_filter", "quests", "items", "menu",
                                           "profile", "game_settings"),
                         [](const auto& info) { return info.param; });

}  // namespace
