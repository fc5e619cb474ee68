#include "menu/MenuCommon.h"

#include <cmath>
#include <cstdio>

#include "account/Constants.h"
#include "account/GameManager.h"
#include "platform/Scene.h"

namespace Tarnwick::Menu {

std::size_t Lang() { return Oskan::Constants::language == 1 ? 1u : 0u; }

void BringWaitingToFront(GameManager& gm) {
    Platform::GameObject* w = gm.waitingProgress.get();
    if (!w || !gm.canvasTransform) return;
    w->transform().SetParent(&gm.transform(), false);
    w->transform().SetParent(gm.canvasTransform, false);
}

void ShowWaiting(GameManager& gm, bool shown) { SetShown(gm.waitingProgress.get(), shown); }

bool WaitingShown(const GameManager& gm) { return Shown(gm.waitingProgress.get()); }

GameManager* FindGameManager(const Platform::Scene& scene) {
    Platform::GameObject* o = scene.Find("GameManager");
    return o ? o->GetComponent<GameManager>() : nullptr;
}

std::string FormatN2(float value) {
    if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
    std::string digits(buf);
    std::string sign;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    // "-0.00" reads as "0.00".
    if (digits == "0.00") sign.clear();
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    return sign + grouped + digits.substr(point);
}

std::string FormatFloor(float value) {
    if (!std::isfinite(value)) return FormatN2(value);
    return std::to_string(static_cast<long long>(std::floor(static_cast<double>(value))));
}

}  // namespace Tarnwick::Menu
