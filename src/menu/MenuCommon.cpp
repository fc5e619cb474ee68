/*
 * Shared helpers for the menus: they look up the game manager, handle its waiting indicator and
 * turn numbers into text. The formatting works on decimal digits, so its result does not depend on
 * the locale's grouping or on printf's rounding of ties.
 */
#include "menu/MenuCommon.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "account/Constants.h"
#include "account/GameManager.h"
#include "platform/Scene.h"

namespace Tarnwick::Menu {

std::size_t Lang() { return LanguageIndex(Oskan::Constants::language); }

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
    // The exact decimal expansion of the float, rounded half away from zero at two decimals.
    char buf[96];
    // The largest float has 39 whole digits, so with the point and 40 decimals the text fits the
    // buffer.
    std::snprintf(buf, sizeof buf, "%.40f", static_cast<double>(std::fabs(value)));
    std::string digits(buf);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string cents = digits.substr(point + 1, 2);
    // The third decimal alone decides: 0.125 becomes 0.13. For 9.996 the digits 999 roll over to
    // 000, a 1 is put in front, and 1000 splits into 10 and 00.
    if (digits[point + 3] >= '5') {
        std::string all = whole + cents;
        int i = static_cast<int>(all.size()) - 1;
        for (; i >= 0 && all[static_cast<std::size_t>(i)] == '9'; --i) all[static_cast<std::size_t>(i)] = '0';
        if (i < 0)
            all.insert(all.begin(), '1');
        else
            ++all[static_cast<std::size_t>(i)];
        whole = all.substr(0, all.size() - 2);
        cents = all.substr(all.size() - 2);
    }
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: in 1234 before the 2.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    // "-0.00" reads as "0.00".
    const bool negative = value < 0 && (whole != "0" || cents != "00");
    return (negative ? "-" : "") + grouped + "." + cents;
}

// -0.5 gives -1, and 1234.5 gives 1234 without a comma. NaN and infinities are handled first
// because they cannot be converted to an integer.
std::string FormatFloor(float value) {
    if (!std::isfinite(value)) return FormatN2(value);
    return std::to_string(static_cast<long long>(std::floor(static_cast<double>(value))));
}

}  // namespace Tarnwick::Menu
