/*
 * Keeps the typed password apart from the field that shows it. Each change of the field is merged
 * into the stored secret, and the field is then rewritten with one mask character per code point,
 * using the setter that raises no event so that the handler does not call itself.
 */
#include "platform/account/AccountScreen.h"

namespace Tarnwick::Platform {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t CodePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

// Byte offset of the first `count` code points.
std::size_t PrefixBytes(const std::string& s, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!IsContinuation(static_cast<unsigned char>(s[i]))) {
            if (seen == count) return i;
            ++seen;
        }
    }
    return s.size();
}

}  // namespace

std::string AccountScreen::MaskFor(const std::string& secret) { return std::string(CodePoints(secret), kMask); }

std::string AccountScreen::MergeSecret(const std::string& secret, const std::string& shown) {
    const std::size_t secretLength = CodePoints(secret);
    std::size_t kept = 0;
    while (kept < shown.size() && kept < secretLength && shown[kept] == kMask) ++kept;
    // The mask is one byte, so kept is both a byte offset in shown and a code point count in
    // secret. Secret "abc" with shown "**x" gives "abx".
    return secret.substr(0, PrefixBytes(secret, kept)) + shown.substr(kept);
}

void AccountScreen::ClearSecret() {
    secret_.clear();
    if (auto* field = password.get()) field->SetTextWithoutNotify("");
}

void AccountScreen::Awake() {
    if (auto* field = password.get()) {
        passwordSubscription_ = field->onValueChanged.Subscribe([this](const std::string& shown) {
            secret_ = MergeSecret(secret_, shown);
            if (auto* f = password.get()) f->SetTextWithoutNotify(MaskFor(secret_));
        });
    }
}

}  // namespace Tarnwick::Platform
