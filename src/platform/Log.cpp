/*
 * Keeps one process-wide sink, created on first use, and passes each message to it.
 */
#include "Log.h"

#include <cstdio>
#include <utility>

namespace Tarnwick::Platform::Log {
namespace {
Sink& CurrentSink() {
    static Sink sink = [](LogLevel level, std::string_view m) {
        // A string_view need not end in a null, so its length is passed.
        if (level >= LogLevel::Warning) std::fprintf(stderr, "%.*s\n", static_cast<int>(m.size()), m.data());
    };
    return sink;
}
}  // namespace

Sink SetSink(Sink sink) { return std::exchange(CurrentSink(), std::move(sink)); }

void Write(LogLevel level, std::string_view message) {
    if (auto& s = CurrentSink()) s(level, message);
}
}  // namespace Tarnwick::Platform::Log
