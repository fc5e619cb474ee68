#pragma once
// The graphics levels a profile picks (0 lowest .. 5 highest): what each costs
// the renderer. llvmpipe is bound by vertex work, so the far-detail distance
// matters most; glow sprites are the effect detail.
#include <array>

namespace Tarnwick::Render {

struct QualityLevel {
    // Bodies farther than this use their far-detail model; 0 keeps full detail at any distance.
    float farDetailDistance;
    bool glows;
};

// The showcase picture's size by level is the menu's designer data (its
// render textures); these are the renderer's own costs.
inline constexpr std::array<QualityLevel, 6> kQualityLevels{{
    {15.0f, false},
    {25.0f, false},
    {35.0f, true},
    {40.0f, true},
    {45.0f, true},
    {70.0f, true},
}};

// Levels outside the table take the nearest one.
inline const QualityLevel& Quality(int level) {
    if (level < 0) level = 0;
    if (level >= static_cast<int>(kQualityLevels.size())) level = static_cast<int>(kQualityLevels.size()) - 1;
    return kQualityLevels[static_cast<std::size_t>(level)];
}

}  // namespace Tarnwick::Render
