// A listener of a session that keeps the events it was told, in order.
#pragma once

#include <cstdint>
#include <vector>

#include "measurement/session.h"

namespace tessaro {

class SessionEventLog final : public SessionEventHandler {
public:
    int32_t OnSessionEvent(int32_t event, int32_t, int32_t) override {
        seen.push_back(event);
        return 0;
    }
    std::vector<int32_t> seen;
};

}  // namespace tessaro
