/*
 * Answers a number check with a copy, leaving the original untouched.
 */
#include "account/Text_Message.h"

namespace Tarnwick {

Text_Message Text_Message::GetTextMessage(std::int32_t id) const {
    if (id == idMessage) return *this;
    return Text_Message{};
}

}  // namespace Tarnwick
