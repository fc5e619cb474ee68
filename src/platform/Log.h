#pragma once
// The engine log. Headless runs keep it quiet unless a sink is installed.
#include <functional>
#include <string>
#include <string_view>

namespace Tarnwick::Platform {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

namespace Log {
using Sink = std::function<void(LogLevel, std::string_view)>;
// Replaces the sink; returns the previous one. The default sink writes
// Warning and above to standard error.
Sink SetSink(Sink sink);
void Write(LogLevel level, std::string_view message);
inline void Debug(std::string_view m) { Write(LogLevel::Debug, m); }
inline void Info(std::string_view m) { Write(LogLevel::Info, m); }
inline void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
inline void Error(std::string_view m) { Write(LogLevel::Error, m); }
}  // namespace Log

}  // namespace Tarnwick::Platform
