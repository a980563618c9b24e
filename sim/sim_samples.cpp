#include "sim/sim_samples.h"

#include <cstring>
#include <utility>

#include "base/time_base.h"

namespace tessaro {

namespace sim {

SampleData MakeSimSample(uint32_t n) {
    SampleData s;
    std::memset(&s, 0, sizeof s);
    s.process = 1;
    s.step = 3;
    s.adpSampleNumber = n;
    s.sampleNumber = n;
    s.sampleTime = CalendarToTime(2026, 1, 1) + int64_t(n) * 1000000;
    s.actualSampleTime = s.sampleTime;
    s.waterDepth = 25000;  // 2.5 m
    s.adpProfile.nbeams = 4;
    s.adpProfile.ncells = 40;
    s.adpProfile.cellSize = 50;
    s.adpProfile.cellStart = 200;
    for (uint32_t b = 0; b < kSampleBeams; ++b) {
        for (uint32_t i = 0; i < kSampleCells; ++i) {
            const bool used = i < s.adpProfile.ncells;
            s.vel[b][i] = used ? int16_t(600 - 5 * int(i) + 40 * int(b)) : int16_t(32767);
            s.processedVelocity[b][i] = s.vel[b][i];
            s.velCorrelation[b][i] = used ? uint8_t(90 - i) : 0;
            s.amp[b][i] = used ? int16_t(400 - 4 * int(i)) : 0;
        }
    }
    return s;
}

SimSampleStream::SimSampleStream() { measurement_.BuildDefinitions(); }

void SimSampleStream::Queue(Job job) {
    platform::CriticalSectionLock hold(lock_);
    jobs_.push_back(std::move(job));
}

void SimSampleStream::QueueSample(const SampleData& sample, int frameType) {
    Queue([sample, frameType](ZdfFrameWriter& frames, MeasurementFileWriter& writer) {
        return writer.SendSampleFrames(frameType, frames, sample);
    });
}

void SimSampleStream::QueueSampleInfo() {
    Queue([](ZdfFrameWriter& frames, MeasurementFileWriter& writer) { return writer.SendSampleInfo(frames); });
}

void SimSampleStream::QueueTable(const TableHeader& header, std::vector<uint8_t> rows, uint32_t rowSize,
                                 uint32_t budget) {
    Queue([header, rows = std::move(rows), rowSize, budget](ZdfFrameWriter& frames, MeasurementFileWriter&) {
        return frames.WriteTable(header, rows.data(), rowSize, budget);
    });
}

void SimSampleStream::QueueMessages(std::vector<SamplingMessage> messages) {
    Queue([messages = std::move(messages)](ZdfFrameWriter& frames, MeasurementFileWriter&) {
        return frames.SendMessages(messages);
    });
}

bool SimSampleStream::Idle() {
    platform::CriticalSectionLock hold(lock_);
    return jobs_.empty() && !busy_;
}

void SimSampleStream::Tick(SimInstrument& sim) {
    frames_.SetClient(&sim.Link());
    for (;;) {
        Job job;
        {
            platform::CriticalSectionLock hold(lock_);
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        const bool ok = job(frames_, measurement_);
        (ok ? sent_ : failed_)++;
        platform::CriticalSectionLock hold(lock_);
        busy_ = false;
    }
}

}  // namespace sim

}  // namespace tessaro
