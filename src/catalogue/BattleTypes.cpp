/*
 * Converts three battle enumerations to names and back through tables indexed by the enumerator's
 * number, so a table must list its names in the order of the enum's values.
 */
#include "catalogue/BattleTypes.h"

namespace Tarnwick {
namespace {
constexpr std::array<std::string_view, kRaceCount> kRaces{"elfs", "kingdoms", "goblins", "undeads"};
constexpr std::array<std::string_view, kTypeStatsCount> kStats{
    "health",       "attack",      "armor",  "speedAttack", "speedMove",   "dodge",
    "reward",       "priceGold",   "priceFood", "timePurchase", "rangeAttack", "weapon",
    "shield",       "incomeCount", "incomeTime", "shell",    "supply"};
constexpr std::array<std::string_view, 3> kComplexity{"easy", "normal", "hard"};

// Scans the table and casts the matching position to the enum: "goblins" stands at index 2 and
// gives TypeRace::goblins. The match is exact, including case, and an unknown name gives nullopt.
template <typename E, std::size_t N>
std::optional<E> Parse(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}
}  // namespace

// at() throws std::out_of_range for a number outside the table instead of reading past its end.
std::string_view ToString(TypeRace r) { return kRaces.at(static_cast<std::size_t>(r)); }
std::string_view ToString(TypeStats s) { return kStats.at(static_cast<std::size_t>(s)); }
std::string_view ToString(AIComplexity c) { return kComplexity.at(static_cast<std::size_t>(c)); }
std::optional<TypeRace> ParseTypeRace(std::string_view n) { return Parse<TypeRace>(kRaces, n); }
std::optional<TypeStats> ParseTypeStats(std::string_view n) { return Parse<TypeStats>(kStats, n); }
std::optional<AIComplexity> ParseAIComplexity(std::string_view n) { return Parse<AIComplexity>(kComplexity, n); }

}  // namespace Tarnwick
