#pragma once
// The painter's diagnostic lines. Nothing is shown or stored unless a sink is installed (tests do).
#include <functional>
#include <string>

namespace vorna::painter {

enum class Level { Error, Warn, Info, Debug, Trace };

using LogSink = std::function<void(Level, const std::string&)>;

// Installs a sink for the whole process; an empty one removes it.
void set_log_sink(LogSink sink);
void log(Level level, const std::string& line);

} // namespace vorna::painter
