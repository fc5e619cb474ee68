/*
 * Keeps a label in step with the interface language through a subscription held from Start to
 * OnDestroy.
 */
#include "account/System_Language.h"

#include "account/Constants.h"

namespace Tarnwick::System {

void System_Language::Start() {
    languageSubscription_ = Oskan::Constants::ChangeLanguageEvent.Subscribe([this](std::int32_t l) { SetText(l); });
    // The event reports later changes only, so the current language is applied once here.
    SetText(Oskan::Constants::language);
}

void System_Language::OnDestroy() { languageSubscription_.Reset(); }

void System_Language::SetText(std::int32_t curLanguage) {
    if (curLanguage < 0 || static_cast<std::size_t>(curLanguage) >= texts.size()) return;
    if (auto* label = tmpText.get()) label->text = texts[static_cast<std::size_t>(curLanguage)];
}

}  // namespace Tarnwick::System
