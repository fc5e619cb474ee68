#pragma once
// Cleans nicknames as they are typed: every listed fragment is cut out.
#include <string>
#include <string_view>
#include <vector>

namespace Oskan {

class TextFilter {
public:
    TextFilter() = delete;

    // The forbidden fragments, in the order they are applied. Loaded once from
    // the designer list on first use; a missing or malformed list throws
    // Tarnwick::Platform::DataError rather than letting names through unfiltered.
    static const std::vector<std::string>& textFoltrTexts();

    // Each fragment in list order removes all its non-overlapping occurrences
    // (left to right, case-sensitive) from the result of the previous one.
    // Fragments formed by an earlier removal are caught only by later entries.
    static std::string CheckFiler(const std::string& text);

    // Reads and checks a fragment list ({"textFoltrTexts": [...]}).
    static std::vector<std::string> LoadList(const std::string& path);
    static std::vector<std::string> ParseList(std::string_view text, const std::string& file);
    static std::string DefaultPath();

    // Applies one list; CheckFiler uses the built-in one.
    static std::string Apply(const std::vector<std::string>& fragments, std::string text);
};

}  // namespace Oskan
