/*
 * Plays the loader's side of a firmware transfer, building the image in memory and working the
 * configured faults into its answers. The announce sizes the image that later blocks and checks
 * are bounded by, so it has to come before them, whereas the enter request is recorded but not
 * demanded. HandlePacket holds the one lock for a whole packet, replies included, and the
 * accessors return copies taken under it, so a reader sees the state between packets.
 */
#include "sim/sim_radio_loader.h"

#include <algorithm>

#include "zcp/zcp_block_codec.h"

namespace tessaro {

namespace sim {

namespace {

constexpr uint8_t kType = 108;
constexpr uint8_t kEnter = 0, kAnnounce = 1, kBlock = 2, kVerify = 3, kStart = 4;
constexpr uint8_t kAck = 100, kProgress = 101, kFailure = 102;

// Low byte first: 4096 becomes 00 10 00 00 in hexadecimal.
void Put32(std::vector<uint8_t>& p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p.push_back(uint8_t(v >> (8 * i)));
}

uint32_t Get32(const uint8_t* p) {
    // Each byte is widened before its shift, since a top byte of 128 or more would not fit a
    // signed int when shifted by 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

SimRadioLoader::SimRadioLoader(SimRadioLoaderFaults faults, std::string firmwareName)
    : faults_(faults), firmwareName_(std::move(firmwareName)) {}

void SimRadioLoader::SetFaults(const SimRadioLoaderFaults& faults) {
    platform::CriticalSectionLock hold(lock_);
    faults_ = faults;
}

std::string SimRadioLoader::Image() {
    platform::CriticalSectionLock hold(lock_);
    return image_;
}

uint32_t SimRadioLoader::AnnouncedSize() {
    platform::CriticalSectionLock hold(lock_);
    return announced_;
}

std::vector<uint32_t> SimRadioLoader::BlockOffsets() {
    platform::CriticalSectionLock hold(lock_);
    return offsets_;
}

std::vector<std::pair<uint32_t, uint16_t>> SimRadioLoader::Checks() {
    platform::CriticalSectionLock hold(lock_);
    return checks_;
}

bool SimRadioLoader::Entered() {
    platform::CriticalSectionLock hold(lock_);
    return entered_;
}

uint32_t SimRadioLoader::EnterRequests() {
    platform::CriticalSectionLock hold(lock_);
    return enterRequests_;
}

bool SimRadioLoader::Started() {
    platform::CriticalSectionLock hold(lock_);
    return started_;
}

std::string SimRadioLoader::ReportedName() {
    platform::CriticalSectionLock hold(lock_);
    return started_ ? firmwareName_ : "SBOOT";
}

// Takes no lock, because HandlePacket already holds it; the flush sends each answer without
// waiting for later ones.
void SimRadioLoader::Reply(SimInstrument& sim, uint8_t subtype,
                           const std::vector<uint8_t>& payload) {
    sim.Writer().Send(kType, subtype, payload.data(), uint16_t(payload.size()));
    sim.Writer().Flush();
}

bool SimRadioLoader::HandlePacket(ZcpPacket& packet, SimInstrument& sim) {
    // False means the type is not the loader's. Each packet of its own type returns true, even
    // when a fault suppresses the answer or the subtype is unknown.
    if (packet.Type() != kType) return false;
    const uint8_t* data = packet.Data();
    const uint16_t length = packet.Length();
    platform::CriticalSectionLock hold(lock_);
    switch (packet.Subtype()) {
        case kEnter:
            ++enterRequests_;
            if (faults_.refuseEnter) return true;
            entered_ = true;
            Reply(sim, kAck);
            return true;
        case kAnnounce: {
            if (length < 4) {
                Reply(sim, kFailure);
                return true;
            }
            announced_ = Get32(data);
            // The image has its full size from here on, and parts never sent stay zero. A second
            // announce wipes the contents but keeps the block history and its count.
            image_.assign(announced_, '\0');
            // With progress 3 the reports are (1, 3), (2, 3) and (3, 3).
            for (uint32_t i = 0; i < faults_.progress; ++i) {
                std::vector<uint8_t> p;
                Put32(p, i + 1);
                Put32(p, faults_.progress);
                Reply(sim, kProgress, p);
            }
            std::vector<uint8_t> ack;
            if (faults_.blockSize) Put32(ack, *faults_.blockSize);
            Reply(sim, kAck, ack);
            return true;
        }
        case kBlock: {
            if (length < 4) {
                Reply(sim, kFailure);
                return true;
            }
            const uint32_t offset = Get32(data);
            // The block's index counts the distinct blocks before it (resends included once).
            std::vector<uint32_t> before;
            // Only lower offsets count, so a resend gets the same index when blocks come in rising
            // order, and a silent block stays silent on retries. After offsets 0, 4096 and 4096, a
            // block at 8192 has index 2.
            for (uint32_t o : offsets_)
                if (o < offset && std::find(before.begin(), before.end(), o) == before.end())
                    before.push_back(o);
            const uint32_t index = uint32_t(before.size());
            // Recorded before the faults and the bounds check, so unanswered and refused blocks
            // show up in BlockOffsets and advance the dropEvery count too.
            offsets_.push_back(offset);
            ++blockPackets_;
            if (faults_.silentBlock && *faults_.silentBlock == index) return true;
            if (faults_.failBlock && *faults_.failBlock == index) {
                Reply(sim, kFailure);
                return true;
            }
            const uint32_t n = length - 4u;
            // The 64-bit sum keeps an offset near the 32-bit limit from wrapping round to a small
            // value; a block ending exactly at the image's end is accepted.
            if (uint64_t(offset) + n > image_.size()) {
                Reply(sim, kFailure);
                return true;
            }
            image_.replace(offset, n, reinterpret_cast<const char*>(data + 4), n);
            // The block is kept; only the answer is lost.
            if (faults_.dropEvery && blockPackets_ % faults_.dropEvery == 0) return true;
            Reply(sim, kAck);
            return true;
        }
        case kVerify: {
            if (length < 6) {
                Reply(sim, kFailure);
                return true;
            }
            const uint32_t offset = Get32(data);
            // The length has 16 bits, so one check covers at most 65535 bytes and a larger image
            // needs several.
            const uint16_t n = uint16_t(data[4] | data[5] << 8);
            checks_.emplace_back(offset, n);
            uint32_t sum = 0;
            // A range past the end is answered with an ordinary ack carrying 0, or 1 under
            // wrongSum, not with a failure.
            if (uint64_t(offset) + n <= image_.size())
                sum = Adler32(reinterpret_cast<const uint8_t*>(image_.data()) + offset, n);
            if (faults_.wrongSum) ++sum;
            std::vector<uint8_t> ack;
            Put32(ack, sum);
            Reply(sim, kAck, ack);
            return true;
        }
        case kStart:
            // Accepted whether or not the image is complete; from now on ReportedName gives the
            // firmware's name.
            started_ = true;
            Reply(sim, kAck);
            return true;
        default: return true;
    }
}

}  // namespace sim

}  // namespace tessaro
