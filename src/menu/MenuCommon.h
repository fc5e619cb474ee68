#pragma once
// Small pieces every menu component shares: the language index, showing and
// hiding objects given by any of their widgets, the waiting indicator brought
// to the front, and the number forms of the menu texts.
#include <cstddef>
#include <string>

#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace Tarnwick {
class GameManager;
}

namespace Tarnwick::Menu {

// The hub's language as an index into a two-language text (anything but 1 reads English).
std::size_t Lang();

// Shown: the object is active in the hierarchy. Null objects count as hidden.
inline bool Shown(const Platform::GameObject* o) { return o && o->activeInHierarchy(); }
template <typename T>
bool Shown(const Platform::Ref<T>& r) {
    return r && Shown(&r->gameObject());
}
inline bool Shown(const Platform::Ref<Platform::GameObject>& r) { return Shown(r.get()); }

inline void SetShown(Platform::GameObject* o, bool shown) {
    if (o) o->SetActive(shown);
}
template <typename T>
void SetShown(const Platform::Ref<T>& r, bool shown) {
    if (r) r->gameObject().SetActive(shown);
}
inline void SetShown(const Platform::Ref<Platform::GameObject>& r, bool shown) { SetShown(r.get(), shown); }

// Re-parents the game manager's waiting indicator through the manager and back
// under its canvas, which makes it the canvas's last child (drawn on top).
void BringWaitingToFront(GameManager& gameManager);
void ShowWaiting(GameManager& gameManager, bool shown);
bool WaitingShown(const GameManager& gameManager);

// The game manager of the scene object named "GameManager", or null.
GameManager* FindGameManager(const Platform::Scene& scene);

// "{0:N2}": two decimals (halves away from zero), a point as decimal mark,
// commas between groups of three digits (the invariant culture): 1234.5 → "1,234.50".
std::string FormatN2(float value);
// The whole part, rounded toward minus infinity.
std::string FormatFloor(float value);

}  // namespace Tarnwick::Menu
