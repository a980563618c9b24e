// Test helper: captures the log channel's lines while it lives (every level), and
// restores the previous sink and threshold afterwards.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"

namespace tessaro {

class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string tag;
        std::string message;
    };

    LogCapture() : threshold_(GetLogLevel()) {
        SetLogLevel(LogLevel::Debug);
        previous_ = SetLogSink([this](LogLevel level, const char* tag, const char* message) {
            std::lock_guard<std::mutex> hold(lock_);
            lines_.push_back({level, tag, message});
        });
    }
    ~LogCapture() {
        SetLogSink(std::move(previous_));
        SetLogLevel(threshold_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const {
        std::lock_guard<std::mutex> hold(lock_);
        return lines_;
    }
    // True when a line of the tag contains the text.
    bool Has(const std::string& tag, const std::string& text) const {
        for (const Line& l : Lines())
            if (l.tag == tag && l.message.find(text) != std::string::npos) return true;
        return false;
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(lock_);
        lines_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<Line> lines_;
    LogSink previous_;
    LogLevel threshold_;
};

}  // namespace tessaro
