/*
 * Makes random lowercase hex strings, hashes tokens with libsodium's generic hash, and checks a
 * token's form without looking it up anywhere.
 */
#include "Store_Tokens.h"

#include <sodium.h>

#include <vector>

namespace Tarnwick::Store {

std::string RandomHex(std::size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a terminating zero, hence the extra character: 32 bytes need 65,
    // and pop_back leaves the 64 that IsTokenSyntax expects.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

std::string TokenHash(std::string_view token)
{
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

bool IsTokenSyntax(std::string_view token)
{
    if (token.size() != 64)
        return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace Tarnwick::Store
