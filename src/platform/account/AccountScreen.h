#pragma once
// One of the account service's own screens: the controls it is built from.
// A control the screen does not have stays null.
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"
#include "platform/account/AccountHooks.h"

namespace Tarnwick::Platform {

class AccountScreen : public Component {
public:
    static constexpr char kMask = '*';

    Ref<InputField> login;
    Ref<InputField> password;
    Ref<InputField> nickname;
    Ref<Text> status;
    Ref<Button> submit;          // sign in, register, save: what Enter presses
    Ref<Button> remember;        // keeps the session for the next start
    Ref<Button> toRegistration;
    Ref<Button> toSignIn;
    Ref<Button> demo;
    Ref<Button> logout;
    Ref<Button> inventory;
    Ref<Button> close;
    Ref<Button> back;
    Ref<GameObject> itemList;    // one child per inventory item

    // The password as typed. The field itself only ever holds mask
    // characters, so the window never draws the password.
    const std::string& Secret() const { return secret_; }
    void ClearSecret();
    // What a typed change of the field means for the secret: the leading mask
    // characters keep that many characters of it, the rest is new input.
    static std::string MergeSecret(const std::string& secret, const std::string& shown);
    static std::string MaskFor(const std::string& secret);

    void Awake() override;

private:
    std::string secret_;
    Subscription passwordSubscription_;
};

}  // namespace Tarnwick::Platform
