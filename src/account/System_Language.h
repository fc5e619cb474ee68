#pragma once
// A fixed text shown in the interface language, following language changes.
#include <array>
#include <cstdint>
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"

namespace Tarnwick::System {

class System_Language : public Platform::Component {
public:
    std::array<std::string, 2> texts;  // 0 English, 1 Russian
    Platform::Ref<Platform::Text> tmpText;

    void Start() override;
    void OnDestroy() override;

    // A language without a text leaves the label as it is.
    void SetText(std::int32_t curLanguage);

private:
    Platform::Subscription languageSubscription_;
};

}  // namespace Tarnwick::System
