#pragma once
// Builders of the menu screens from designer data (MenuLayout):
//
//   "MenuFrame"  the menu bar with Menu_Buttons, its six windows and the
//                controls' bindings; instantiate it under the interface canvas
//                of the game manager (the scene object "GameManager").
//   "MainMenu"   the main menu screen with Menu_Main and the unit statistics
//                window; the account service instantiates it for the Main state.
//   BuildShowcase  the scene objects "RenderObject" (the turning showcase unit)
//                and "CameraRenderObject" (its camera and render textures).
//
// The scene's account service, when there is one, takes the log-out and exit
// confirmations; the hub's button registry holds the inventory, log-out and
// demo controls for it.
#include <memory>

#include "menu/MenuLayout.h"
#include "platform/Scene.h"

namespace Tarnwick {
class Catalogue;
}
namespace Tarnwick::UI {
class UI_RenderObject_Rotate;
class UI_RenderTexture_Update;
}  // namespace Tarnwick::UI

namespace Tarnwick::Menu {

class Menu_Window_Stats;

inline constexpr const char* kMenuFramePrefab = "MenuFrame";
inline constexpr const char* kMainMenuPrefab = "MainMenu";
inline constexpr const char* kImprovementRowPrefab = "pref_ImprovementString";

Platform::Prefab MakeMenuFramePrefab(std::shared_ptr<const MenuLayout> layout);
// The catalogue gives the race names, the bases' ability groups and the
// statistics window's bonus lists; it must outlive every instance.
Platform::Prefab MakeMainMenuPrefab(std::shared_ptr<const MenuLayout> layout, const Catalogue& catalogue);

struct Showcase {
    UI::UI_RenderObject_Rotate* rotate = nullptr;
    UI::UI_RenderTexture_Update* camera = nullptr;
};
// The showcase unit is made from the unit template and kept out of physics and navigation.
Showcase BuildShowcase(Platform::Scene& scene, const MenuLayout& layout, const Platform::Prefab& unitTemplate);

// The statistics window's bonus lists: every learnable option of the
// catalogue's unit types, by the statistic it changes.
void FillBonusLists(Menu_Window_Stats& window, const Catalogue& catalogue);

}  // namespace Tarnwick::Menu
