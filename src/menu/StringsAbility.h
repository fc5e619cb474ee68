#pragma once
// One text of an ability option in both languages.
#include "account/Text_Message.h"

namespace Tarnwick::UI {

class StringsAbility {
public:
    LanguageTexts stringsAbility{"", ""};  // 0 English, 1 Russian
};

}  // namespace Tarnwick::UI
