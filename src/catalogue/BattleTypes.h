/*
 * Numbers the battle's enumerations explicitly from zero, so that their values can serve as array
 * positions, and declares conversions to and from names for races, statistics and difficulties.
 */
#pragma once
// Enumerations shared by the battle: races, statistic kinds, difficulty, battle kind.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Tarnwick {

enum class TypeRace : int { elfs = 0, kingdoms = 1, goblins = 2, undeads = 3 };
inline constexpr int kRaceCount = 4;
inline constexpr int kUnitTypesPerRace = 5;

// The numbers are positions in the name table behind ToString; a new kind needs its name at the
// same position and a higher kTypeStatsCount.
enum class TypeStats : int {
    health = 0,
    attack = 1,
    armor = 2,
    speedAttack = 3,
    speedMove = 4,
    dodge = 5,
    reward = 6,
    priceGold = 7,
    priceFood = 8,
    timePurchase = 9,
    rangeAttack = 10,
    weapon = 11,
    shield = 12,
    incomeCount = 13,
    incomeTime = 14,
    shell = 15,
    supply = 16,
};
inline constexpr int kTypeStatsCount = 17;

enum class AIComplexity : int { easy = 0, normal = 1, hard = 2 };

enum class TypeGame : int { none = 0, soloGame = 1, multyPlayer = 2 };

// Two-language text: [0] English, [1] Russian.
using Texts2 = std::array<std::string, 2>;

// ToString throws for a number outside its table, while the parsers return nullopt for an unknown
// name.
std::string_view ToString(TypeRace r);
std::string_view ToString(TypeStats s);
std::string_view ToString(AIComplexity c);
std::optional<TypeRace> ParseTypeRace(std::string_view name);
std::optional<TypeStats> ParseTypeStats(std::string_view name);
std::optional<AIComplexity> ParseAIComplexity(std::string_view name);

}  // namespace Tarnwick
