/*
 * Plays the instrument's side of the "River_" commands from a small store of state that setters
 * and earlier commands fill. HandleCommand logs the command, drops it if its name is silenced, and
 * otherwise either changes state and acknowledges, or sends stored state back as a result. The
 * setters and getters let another thread prepare or inspect the same state, sharing lock_ with the
 * handler. The handler holds that lock from the log entry until it returns, so an answer cannot
 * mix values from before and after a setter's change.
 */
#include "sim/sim_river.h"

#include <cstring>
#include <utility>

namespace tessaro::sim {

namespace {


bool Read32(ZcpPacket& packet, uint32_t* out) { return packet.ReadUInt32(out); }

// Appends the low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
void RiverPut32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

}  // namespace

void SimRiverService::Silence(const std::string& name) {
    platform::CriticalSectionLock hold(lock_);
    // The names form a set, so one Unsilence undoes repeated calls with the same name.
    silenced_.insert(name);
}

void SimRiverService::Unsilence(const std::string& name) {
    platform::CriticalSectionLock hold(lock_);
    silenced_.erase(name);
}

std::vector<uint8_t> SimRiverService::SummaryRecord(int64_t startTime, float percentMeasured) {
    std::vector<uint8_t> r(kSummarySize);
    // The filler runs from 1 to 251 and wraps, so byte 250 holds 251, byte 251 holds 1, and no
    // filler byte is zero.
    for (uint32_t i = 0; i < kSummarySize; ++i) r[i] = uint8_t(i % 251 + 1);
    // Both copies must come after the fill, which would otherwise overwrite them. They use the
    // host's byte order and cover bytes 0..7 and 116..119.
    std::memcpy(r.data(), &startTime, 8);
    std::memcpy(r.data() + 116, &percentMeasured, 4);
    return r;
}

void SimRiverService::AddSummary(int64_t startTime, float percentMeasured) {
    platform::CriticalSectionLock hold(lock_);
    // The start time is the key: a second summary with the same time replaces the first, and the
    // map keeps the times ascending.
    summaries_[startTime] = SummaryRecord(startTime, percentMeasured);
}

void SimRiverService::SetState(uint32_t process, uint32_t step) {
    platform::CriticalSectionLock hold(lock_);
    process_ = process;
    step_ = step;
}

void SimRiverService::SetFileName(const std::string& name) {
    platform::CriticalSectionLock hold(lock_);
    fileName_ = name;
}

std::vector<SimRiverService::Received> SimRiverService::Log() {
    // The list is copied while the lock is held, so the caller can walk its copy while the service
    // thread keeps appending.
    platform::CriticalSectionLock hold(lock_);
    return log_;
}

std::vector<std::string> SimRiverService::Names() {
    platform::CriticalSectionLock hold(lock_);
    std::vector<std::string> names;
    for (const Received& r : log_) names.push_back(r.name);
    return names;
}

uint32_t SimRiverService::Process() {
    platform::CriticalSectionLock hold(lock_);
    return process_;
}

uint32_t SimRiverService::Step() {
    platform::CriticalSectionLock hold(lock_);
    return step_;
}

uint32_t SimRiverService::OutputFormat() {
    platform::CriticalSectionLock hold(lock_);
    return outputFormat_;
}

bool SimRiverService::Running() {
    platform::CriticalSectionLock hold(lock_);
    return running_;
}

uint32_t SimRiverService::FilesOpened() {
    platform::CriticalSectionLock hold(lock_);
    return filesOpened_;
}

uint32_t SimRiverService::StationsStarted() {
    platform::CriticalSectionLock hold(lock_);
    return stationsStarted_;
}

std::string SimRiverService::FileName() {
    platform::CriticalSectionLock hold(lock_);
    return fileName_;
}

std::vector<uint8_t> SimRiverService::SiteBlock() {
    platform::CriticalSectionLock hold(lock_);
    return siteBlock_;
}

void SimRiverService::SetSiteBlock(std::vector<uint8_t> block) {
    platform::CriticalSectionLock hold(lock_);
    siteBlock_ = std::move(block);
}

// Sends an empty result as the acknowledgement. It takes no lock itself; HandleCommand calls it
// with lock_ already held.
void SimRiverService::Ack(SimInstrument& sim) {
    sim.Sender().SendResult(nullptr, 0, nullptr, 0, kZcpResult_OnePacket);
}

// Returns false just for names without the "River_" prefix. With the prefix it returns true even
// when the command is silenced, malformed or unknown, so true means "taken", not "succeeded".
bool SimRiverService::HandleCommand(const std::string& name, ZcpPacket& packet,
                                    SimInstrument& sim) {
    if (name.rfind("River_", 0) != 0) return false;
    ZcpResponder& out = sim.Sender();
    platform::CriticalSectionLock hold(lock_);
    // Logging comes before the silence check and before any read moves the cursor, so the entry
    // holds the full payload even for commands that go unanswered or are refused.
    log_.push_back(
        Received{name, packet.Subtype(),
                 std::vector<uint8_t>(packet.Cursor(), packet.Cursor() + packet.Remaining())});
    // A silenced command leaves before the chain below, so besides going unanswered it changes no
    // state.
    if (silenced_.count(name)) return true;

    // In the branches that test a name together with Read32, a payload too short for the value
    // makes the condition fail. The command then falls through to the unknown-command answer, with
    // its setting unchanged.
    uint32_t value = 0;
    // Commands with a 32-bit value (V) or a text pair (T) are acknowledged.
    if (name == "River_OutputFormat" && Read32(packet, &value)) {
        outputFormat_ = value;
    } else if (name == "River_RawRecordEnable" && Read32(packet, &value)) {
        rawRecord_ = value;
    } else if (name == "River_RawOutputVelocityEnable" && Read32(packet, &value)) {
        rawVelocity_ = value;
    } else if (name == "River_Process" && Read32(packet, &value)) {
        process_ = value;
    } else if (name == "River_Step" && Read32(packet, &value)) {
        step_ = value;
        // A repeated step 2 counts again. River_StartEx can set the same step without touching
        // this count.
        if (value == 2) ++stationsStarted_;
    } else if (name == "River_Start" && Read32(packet, &value)) {
        running_ = value != 0;
    } else if (name == "River_Stop") {
        running_ = false;
        // Stopping returns the step to 0 but leaves the process as it was.
        step_ = 0;
    } else if (name == "River_Close") {
        fileName_.clear();
    } else if (name == "River_New") {
        std::string text;
        if (!packet.ReadString(text)) {
            out.SendError(ErrorId::ZcpInvalidDataFormat);
            return true;
        }
        fileName_ = text;
        // The count rises even when the new name equals the old one, so a reopened file can be
        // told from the one before. Closing a file does not lower it.
        ++filesOpened_;
    } else if (name == "River_ClearSummary") {
        summaries_.clear();
    } else if (name == "River_StartEx") {
        uint32_t limit = 0, process = 0, step = 0;
        // The three values are read before any is stored, so a short payload leaves the running
        // state untouched.
        if (!Read32(packet, &limit) || !Read32(packet, &process) || !Read32(packet, &step)) {
            out.SendError(ErrorId::ZcpInvalidDataFormat);
            return true;
        }
        runLimit_ = limit;
        process_ = process;
        step_ = step;
        running_ = true;
    } else if (name == "River_PutSiteInfo") {
        siteBlock_.assign(packet.Cursor(), packet.Cursor() + packet.Remaining());
    } else if (name == "River_EnableSummary") {
        // The list is rebuilt from as many 32-bit values as the payload yields; an empty payload
        // leaves it empty.
        summaryConfig_.clear();
        while (Read32(packet, &value)) summaryConfig_.push_back(value);
    } else if (name == "River_PutStation") {
        // The size is checked after the index has been read, so the payload must hold the index
        // and a further 44 bytes.
        if (!Read32(packet, &value) || packet.Remaining() < kStationHeaderSize) {
            out.SendError(ErrorId::ZcpInvalidDataFormat);
            return true;
        }
        // Bytes beyond the 44 are ignored, and a station sent again under the same index
        // overwrites the earlier header.
        stations_[value].assign(packet.Cursor(), packet.Cursor() + kStationHeaderSize);
    } else if (name == "River_SensorTest") {
        // Acknowledged, then answered with its text line below.
    } else if (name == "River_SetDefault") {
        // Written without a wait: no answer, so that none is left for the next request.
        outputFormat_ = 0;
        // With the output format above, these are the values the members start with. Process,
        // step, file and stations are left alone.
        rawRecord_ = 0;
        rawVelocity_ = 1;
        return true;
    } else {
        // ---- requests answered with a result ----
        std::vector<uint8_t> r;
        if (name == "River_GetStatus") {
            RiverPut32(r, process_);
            RiverPut32(r, step_);
            out.SendResult(nullptr, kZcpKind_Custom, r.data(), uint32_t(r.size()), kZcpResult_OnePacket);
        } else if (name == "River_BIT") {
            // Battery, SD card, compass and temperature flags, then the rest of the block.
            if (sim.Config().faults.bitSilent) return true;
            for (int16_t v : sim.Config().systemTest) {
                r.push_back(uint8_t(uint16_t(v)));
                r.push_back(uint8_t(uint16_t(v) >> 8));
            }
            // The filler depends on the byte's position: if the configured values take 8 bytes, it
            // starts at byte 8 with 0xB8. Values that already fill 30 bytes or more get no filler.
            for (uint32_t i = uint32_t(r.size()); i < kTestDataSize; ++i) r.push_back(uint8_t(0xB0 + i));
            out.SendResult(nullptr, kZcpKind_Custom, r.data(), uint32_t(r.size()), kZcpResult_OnePacket);
        } else if (name == "River_RawRecordStatus" || name == "River_RawOutputVelocityStatus") {
            RiverPut32(r, name == "River_RawRecordStatus" ? rawRecord_ : rawVelocity_);
            out.SendResult(nullptr, kZcpKind_Custom, r.data(), 4, kZcpResult_OnePacket);
        } else if (name == "River_GetFileName") {
            out.SendTextResult(fileName_.c_str());
        } else if (name == "River_GetSiteInfo") {
            out.SendResult(nullptr, kZcpKind_Custom, siteBlock_.data(), uint32_t(siteBlock_.size()),
                           kZcpResult_OnePacket);
        } else if (name == "River_GetStationCount") {
            RiverPut32(r, uint32_t(stations_.size()));
            out.SendResult(nullptr, kZcpKind_Dword, r.data(), 4, kZcpResult_OnePacket);
        } else if (name == "River_GetSummaryTimes") {
            // The times go out in ascending order, 8 bytes each in the host's byte order; with no
            // summaries the result is empty.
            for (const auto& [time, record] : summaries_) {
                const auto* b = reinterpret_cast<const uint8_t*>(&time);
                r.insert(r.end(), b, b + 8);
            }
            out.SendResult(nullptr, kZcpKind_Time64, r.data(), uint32_t(r.size()), kZcpResult_OnePacket);
        } else if (name == "River_GetSummary") {
            int64_t time = 0;
            // A time that cannot be read is treated like an unknown one, so both get the
            // invalid-parameter error.
            auto it = packet.Read64(&time) ? summaries_.find(time) : summaries_.end();
            if (it == summaries_.end()) {
                out.SendError(ErrorId::ZcpInvalidParameter);
                return true;
            }
            // Instruments of definition version 150 or less keep the shorter record.
            const uint32_t size =
                sim.Config().definitionVersion <= 150 ? kOldSummarySize : kSummarySize;
            // The shorter form is the first 368 bytes of the same record, so the start time and
            // the percentage at byte 116 are in both.
            out.SendResult(nullptr, kZcpKind_Custom, it->second.data(), size, kZcpResult_OnePacket);
        } else if (name == "River_GetStation") {
            uint32_t index = 0, mode = 0;
            if (!Read32(packet, &index) || !Read32(packet, &mode)) {
                out.SendError(ErrorId::ZcpInvalidDataFormat);
                return true;
            }
            // The index must name a station stored by River_PutStation. Mode 0 returns its header;
            // other modes are merely acknowledged.
            auto it = stations_.find(index);
            if (it == stations_.end()) {
                out.SendError(ErrorId::ZcpInvalidParameter);
            } else if (mode == 0) {
                out.SendResult(nullptr, kZcpKind_Custom, it->second.data(), kStationHeaderSize,
                               kZcpResult_OnePacket);
            } else {
                Ack(sim);
            }
        } else {
            out.SendUnknownCommand(name.c_str());
        }
        return true;
    }
    // Reached by the setting commands that succeeded and by the sensor test; the other branches
    // have sent their answer, or chosen none, and returned.
    Ack(sim);
    if (name == "River_SensorTest") {
        // The built-in sensor test answers with one text line of comma-separated numbers.
        const std::string reply = sim.Config().sensorTestReply + "\r";
        // Sent after the acknowledgement, as a separate packet whose text ends in a carriage
        // return.
        sim.Writer().Send(kZcp_AsciiPacket, 0, reply.data(), uint16_t(reply.size()));
    }
    return true;
}

}  // namespace tessaro::sim
