// The libraries' one log channel: each line carries a level and a tag naming the part
// that speaks ("serial", "zcp", "zdff"), and is printf-formatted.
//
// Lines go to one process-wide sink: by default standard error as
// "<level> <tag>: <message>"; a program may route them elsewhere (the debug console,
// link/debug_console.h) and tests capture them (tests/support/log_capture.h). Lines
// above the level threshold (Info by default) are dropped before they are formatted.
// Any thread may log; sink calls are serialised, so a sink sees one line at a time
// and must not log itself. Logging never fails the caller: a line that cannot be
// formatted is dropped.
#pragma once

#include <cstdint>
#include <functional>

#include "base/text.h"

namespace tessaro {

enum class LogLevel : uint8_t { Error = 0, Warning = 1, Info = 2, Debug = 3 };

// "error", "warning", "info", "debug".
const char* LogLevelName(LogLevel level);

// Receives one formatted line (without a line end).
using LogSink = std::function<void(LogLevel level, const char* tag, const char* message)>;

// Installs the sink and answers the previous one; an empty sink restores standard error.
LogSink SetLogSink(LogSink sink);
// Lines of this level and more urgent ones pass.
void SetLogLevel(LogLevel threshold);
LogLevel GetLogLevel();
bool LogEnabled(LogLevel level);

void Log(LogLevel level, const char* tag, const char* format, ...) TESSARO_PRINTF(3, 4);
void LogV(LogLevel level, const char* tag, const char* format, va_list args);

// The default sink: "<level> <tag>: <message>\n" on standard error.
void LogToStderr(LogLevel level, const char* tag, const char* message);

}  // namespace tessaro
