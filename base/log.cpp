/*
 * Formats printf-style lines and passes each to one process-wide sink. Log packs its arguments for
 * LogV, which tests the level, formats into a local buffer and only then takes the channel's lock
 * to call the sink, or LogToStderr when none is installed. The threshold is atomic and read
 * without the lock, so a dropped line costs no locking or formatting.
 */
#include "base/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace tessaro {

namespace {

struct Channel {
    std::mutex lock;  // held while the sink runs, so lines never interleave
    LogSink sink;
    std::atomic<uint8_t> threshold{static_cast<uint8_t>(LogLevel::Info)};
};

Channel& TheChannel() {
    // Built on first use, so code that logs during static initialisation finds it ready.
    static Channel channel;
    return channel;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "error";
        case LogLevel::Warning: return "warning";
        case LogLevel::Info: return "info";
        case LogLevel::Debug: return "debug";
    }
    return "?";
}

LogSink SetLogSink(LogSink sink) {
    Channel& c = TheChannel();
    std::lock_guard<std::mutex> hold(c.lock);
    // Swapped under the lock that sink calls hold, so the old sink is no longer running when this
    // returns.
    LogSink previous = std::move(c.sink);
    c.sink = std::move(sink);
    return previous;
}

void SetLogLevel(LogLevel threshold) {
    TheChannel().threshold.store(static_cast<uint8_t>(threshold), std::memory_order_relaxed);
}

LogLevel GetLogLevel() {
    return static_cast<LogLevel>(TheChannel().threshold.load(std::memory_order_relaxed));
}

bool LogEnabled(LogLevel level) {
    // Lower numbers are more urgent: at Info (2), Warning (1) passes and Debug (3) does not.
    return static_cast<uint8_t>(level) <= static_cast<uint8_t>(GetLogLevel());
}

void LogToStderr(LogLevel level, const char* tag, const char* message) {
    std::fprintf(stderr, "%s %s: %s\n", LogLevelName(level), tag, message);
}

void LogV(LogLevel level, const char* tag, const char* format, va_list args) {
    if (!LogEnabled(level) || !format) return;
    std::string message;
    try {
        char small[256];
        va_list again;
        // The first vsnprintf uses up args, so a second pass needs its own copy.
        va_copy(again, args);
        const int n = std::vsnprintf(small, sizeof small, format, args);
        if (n < 0) {
            va_end(again);
            return;
        }
        // n leaves out the terminator: 255 characters fit here, 256 take the second pass.
        if (static_cast<size_t>(n) < sizeof small) {
            message.assign(small, static_cast<size_t>(n));
        } else {
            message.resize(static_cast<size_t>(n) + 1);
            std::vsnprintf(message.data(), message.size(), format, again);
            message.resize(static_cast<size_t>(n));
        }
        va_end(again);
        Channel& c = TheChannel();
        std::lock_guard<std::mutex> hold(c.lock);
        if (c.sink) c.sink(level, tag ? tag : "", message.c_str());
        else LogToStderr(level, tag ? tag : "", message.c_str());
    } catch (...) {
        // No room for the line, or the sink failed: the line is dropped.
    }
}

void Log(LogLevel level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(level, tag, format, args);
    va_end(args);
}

}  // namespace tessaro
