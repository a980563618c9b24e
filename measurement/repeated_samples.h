// Samples the link delivers a second time. A modem or radio link that resends a chunk
// of bytes passes the instrument's frames on again, and the samples in them arrive once
// more, whole and valid: taken, they would be listed, recorded and averaged twice. The
// instrument numbers its samples upward and stamps each with its clock, so a sample
// whose number is not above the last one taken and whose time is not after it is one
// taken before. A lower number with a later time is no repeat: each file the instrument
// opens numbers its samples from 1 again.
//
// Plain values; one sample path (one thread) at a time.
#pragma once

#include <cstdint>

namespace tessaro {

class RepeatedSampleFilter {
public:
    // True (and counted) when the sample was taken before; otherwise it becomes the last
    // one taken.
    bool Repeated(uint32_t number, int64_t time) {
        if (taken_ && number <= lastNumber_ && time <= lastTime_) {
            ++repeated_;
            return true;
        }
        taken_ = true;
        lastNumber_ = number;
        lastTime_ = time;
        return false;
    }
    // A new link: nothing taken yet, nothing counted.
    void Reset() { *this = RepeatedSampleFilter(); }
    // The instrument begins a new file and numbers its samples from 1 again: the next
    // sample is taken whatever its number; the count stays.
    void ForgetLast() { taken_ = false; }
    // The samples found repeated since the last reset.
    uint64_t Count() const { return repeated_; }

private:
    bool taken_ = false;
    uint32_t lastNumber_ = 0;
    int64_t lastTime_ = 0;
    uint64_t repeated_ = 0;
};

}  // namespace tessaro
