#include "sim/sim_samples.h"

#include <utility>

namespace tessaro {

namespace sim {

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
    frames_.SetClient(&sim.Sender());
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
