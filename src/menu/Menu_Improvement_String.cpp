/*
 * Writes a row's cell names in the current language at Start and again on each language change
 * until the row is destroyed.
 */
#include "menu/Menu_Improvement_String.h"

#include "account/Constants.h"

namespace Tarnwick::Menu {

void Menu_Improvement_String::Start() {
    languageSubscription_ =
        Oskan::Constants::ChangeLanguageEvent.Subscribe([this](std::int32_t l) { ChangeLanguage(l); });
    ChangeLanguage(Oskan::Constants::language);
}

void Menu_Improvement_String::OnDestroy() { languageSubscription_.Reset(); }

void Menu_Improvement_String::ChangeLanguage(int language) {
    const std::size_t l = language == 1 ? 1u : 0u;
    if (!nameText.empty() && nameText[0]) nameText[0]->text = namesStringCellOne[l];
    // With one busy cell the second label is left as it was.
    if (busyCell == 2 && nameText.size() > 1 && nameText[1]) nameText[1]->text = namesStringCellTwo[l];
}

}  // namespace Tarnwick::Menu
