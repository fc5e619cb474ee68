// One libFuzzer target per reader (TARNWICK_FUZZ_READER names it): input the
// reader refuses is fine, anything that escapes it or trips a sanitizer is a
// finding. Built only in the fuzz build (tests/fuzz/run).
//
// Half the mutations work on the JSON itself (a value replaced, removed,
// duplicated or copied from elsewhere), so that damaged documents get past the
// parser into the loaders; the rest are libFuzzer's own byte mutations.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Loaders.h"
#include "platform/DataError.h"
#include "platform/Log.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using nlohmann::json;

struct TooDeep {};

// One value of the document replaced, removed, duplicated in its list or copied from elsewhere.
void MutateJson(json& doc, std::minstd_rand& rng) {
    const std::vector<json>& values = Fuzz::DamagedValues();
    const std::vector<json::json_pointer> all = Fuzz::Pointers(doc);
    const json::json_pointer at = all[rng() % all.size()];
    json* parent = at.empty() ? nullptr : &doc.at(at.parent_pointer());
    switch (rng() % 4) {
        case 0:
            if (parent && parent->is_object()) {
                parent->erase(at.back());
                return;
            }
            [[fallthrough]];
        case 1:
            if (parent && parent->is_array()) {
                const json item = doc.at(at);  // a copy: the list may move as it grows
                parent->insert(parent->begin() + static_cast<std::ptrdiff_t>(std::stoul(at.back())), item);
                return;
            }
            [[fallthrough]];
        case 2: {
            const json copy = doc.at(all[rng() % all.size()]);
            doc[at] = copy;
            return;
        }
        default: doc[at] = values[rng() % values.size()]; return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Warnings of a refused input are expected; printing them would only slow the search.
    Tarnwick::Platform::Log::SetSink([](Tarnwick::Platform::LogLevel, std::string_view) {});
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    std::minstd_rand rng(seed);
    if (rng() % 2 == 0) {
        try {
            json doc = json::parse(data, data + size, [](int depth, json::parse_event_t, json&) {
                if (depth > 64) throw TooDeep{};
                return true;
            });
            MutateJson(doc, rng);
            const std::string out = doc.dump();
            if (out.size() <= maxSize) {
                std::memcpy(data, out.data(), out.size());
                return out.size();
            }
        } catch (const TooDeep&) {
        } catch (const json::exception&) {}
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::Loader& loader = *Fuzz::FindLoader(TARNWICK_FUZZ_READER);
    try {
        loader.read(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Tarnwick::Platform::DataError&) {}
    return 0;
}
