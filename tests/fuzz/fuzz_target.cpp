// One libFuzzer target per reader (TARNWICK_FUZZ_READER names it): input the
// reader refuses is fine, anything that escapes it or trips a sanitizer is a
// finding. Built only in the fuzz build (tests/fuzz/run).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Loaders.h"
#include "platform/DataError.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Warnings of a refused input are expected; printing them would only slow the search.
    Tarnwick::Platform::Log::SetSink([](Tarnwick::Platform::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::Loader& loader = *Fuzz::FindLoader(TARNWICK_FUZZ_READER);
    try {
        loader.read(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Tarnwick::Platform::DataError&) {
    }
    return 0;
}
