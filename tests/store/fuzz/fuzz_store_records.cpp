// libFuzzer target: the store's parsing of JSON bodies. What it accepts is an object no deeper
// than the limit that survives a dump and a parse unchanged, member order included.
#include "Store_Json.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Tarnwick::Store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto parsed = ParseObject(input, error);
    if (!parsed) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (!parsed->is_object() || JsonDepth(input) > MaxJsonDepth)
        std::abort();
    const std::string text = parsed->dump();
    const auto again = ParseObject(text, error);
    if (!again || again->dump() != text)
        std::abort();
    return 0;
}
