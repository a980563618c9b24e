/*
 * Builds a simulated compass module and a port through which host code talks to it. The
 * configuration functions pair each structure definition with record bytes laid out by that same
 * definition, so a reader can decode the variables it fetches. While sampling is on, each Tick of
 * the sample service sends at most one packet, either queued by the caller or computed from a
 * motion by SimCompassReading. The port owns the instrument and joins it to the host by a socket
 * pair: the instrument works on fds_[0], and the port's reads and writes use fds_[1].
 */
#include "sim/sim_compass_module.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "records/zts_record.h"
#include "records/zts_types.h"

namespace tessaro {

namespace sim {

namespace {

constexpr uint8_t kSamplePacket = 118;
constexpr uint8_t kSampleSubtype = 1;

// Returns a new block on each call, because the Info definition takes ownership of the one it is
// given and may need two.
std::unique_ptr<ZtsStructureDef> CalBlockDefinition() {
    auto block = std::make_unique<ZtsStructureDef>();
    block->Begin("CalBlock");
    block->AddMember("calTime", kZtsInt64);
    block->AddMember("accErrorInDegrees", kZtsFloat, "deg");
    block->AddMember("magErrorInDegrees", kZtsFloat, "deg");
    return block;
}

// The record's bytes with the fields set by fill.
template <typename Fill>
std::vector<uint8_t> RecordBytes(const ZtsStructureDef& def, Fill fill) {
    // Fields that fill leaves alone read as zero. The definition must have its final size by now,
    // and that size must fit in 16 bits.
    std::vector<uint8_t> bytes(def.size, 0);
    ZtsRecord record(&def, bytes.data(), uint16_t(bytes.size()));
    fill(record);
    return bytes;
}

}  // namespace

std::unique_ptr<ZtsStructureDef> SimCompassSetupDefinition() {
    auto user = std::make_unique<ZtsStructureDef>();
    user->Begin("UserSetup");
    user->AddMember("SamplingRate", kZtsFloat, "Hz");
    user->AddMember("outputExtraData", kZtsByte);
    user->AddMember("dataFormat", kZtsByte);
    user->AddMember("outputFormat", kZtsByte);
    auto setup = std::make_unique<ZtsStructureDef>();
    setup->Begin("Setup");
    setup->AddMember("deviceId", kZtsWord);
    // The member name becomes part of the field path: SimCompassModuleConfig sets the rate as
    // "userSetup.SamplingRate", so a rename here must be made there too.
    setup->AddMemberDef("userSetup", std::move(user));
    return setup;
}

std::unique_ptr<ZtsStructureDef> SimCompassInfoDefinition(bool withTempCal) {
    auto info = std::make_unique<ZtsStructureDef>();
    info->Begin("Info");
    info->AddFixedString("serialNumber", 16);
    info->AddMemberDef("fcal", CalBlockDefinition());
    // Without temperature calibration the member is absent, not zeroed, so the record gets shorter
    // and a reader can tell the two kinds of module apart by the definition.
    if (withTempCal) info->AddMemberDef("tempcal", CalBlockDefinition());
    return info;
}

SimConfig SimCompassModuleConfig(const SimCompassModuleOptions& options) {
    SimConfig config;
    config.texts[1] = options.name;
    config.texts[4] = "CM";
    config.definitionVersion = options.version;
    const auto setup = SimCompassSetupDefinition();
    const auto info = SimCompassInfoDefinition(options.withTempCal);
    // The item and the variable share the key, and both come from the same definition object;
    // changing only one of them would make the host decode the bytes at wrong offsets.
    config.structureItems["Setup"] = EncodeDefinitionItem(*setup);
    config.structureItems["Info"] = EncodeDefinitionItem(*info);
    config.variables["Setup"] =
        SimVariable{kZtsCustomData, RecordBytes(*setup, [](ZtsRecord& r) {
                        r.SetFieldWord("deviceId", nullptr, 7);
                        r.SetFieldFloat("userSetup.SamplingRate", nullptr, 50.0f);
                    })};
    config.variables["Info"] =
        SimVariable{kZtsCustomData, RecordBytes(*info, [&](ZtsRecord& r) {
                        r.SetFieldString("serialNumber", nullptr, options.serial.c_str());
                        r.SetField("fcal.calTime", nullptr, ZtsValue(int32_t(1000)));
                        r.SetFieldFloat("fcal.accErrorInDegrees", nullptr, 0.5f);
                        r.SetFieldFloat("fcal.magErrorInDegrees", nullptr, 0.25f);
                        // Must follow the same option as SimCompassInfoDefinition, as these fields
                        // exist only when it added them.
                        if (options.withTempCal) {
                            r.SetField("tempcal.calTime", nullptr, ZtsValue(int32_t(2000)));
                            r.SetFieldFloat("tempcal.accErrorInDegrees", nullptr, 0.75f);
                            r.SetFieldFloat("tempcal.magErrorInDegrees", nullptr, 1.5f);
                        }
                    })};
    return config;
}

// Packets go out unchanged and in the order queued, one per Tick. The lock is needed because Tick
// takes from the same queue.
void SimCompassSampleService::QueuePacket(std::vector<uint8_t> data) {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(std::move(data));
}

namespace {

// The data of one sample packet of whole records for a module version.
std::vector<uint8_t> EncodeSamples(const std::vector<std::array<int16_t, 6>>& samples,
                                   uint16_t version) {
    std::vector<uint8_t> data;
    for (const auto& s : samples) {
        for (int k = 0; k < 6; ++k) {
            const bool shortRecord = version <= 317;
            // Up to version 317 a record is 9 bytes, three 16-bit values and three signed bytes;
            // later it is 12 bytes, six 16-bit values. A one-byte value comes through unchanged
            // only from -128 to 127.
            if (shortRecord && k >= 3) {
                data.push_back(uint8_t(int8_t(s[k])));
            } else {
                // Low byte first: 300 is 0x012C and goes out as 2C 01.
                data.push_back(uint8_t(uint16_t(s[k]) & 0xFF));
                data.push_back(uint8_t(uint16_t(s[k]) >> 8));
            }
        }
    }
    return data;
}

}  // namespace

void SimCompassSampleService::QueueSamples(const std::vector<std::array<int16_t, 6>>& samples,
                                           uint16_t version) {
    QueuePacket(EncodeSamples(samples, version));
}

std::unique_ptr<ZtsStructureDef> SimCompassCalRecordDefinition() {
    auto def = std::make_unique<ZtsStructureDef>();
    def->Begin("compassCalInfo");
    def->AddMember("CalibrationTime", kZtsTime64);
    def->AddMember("CalibrationDuration", kZtsTime64);
    def->AddArray("softIronMatrix", kZtsDouble, 9);
    def->AddArray("hardIronMatrix", kZtsDouble, 3);
    def->AddArray("errorDistributionChart", kZtsDouble, 36, "deg");
    def->AddMember("meanMagneticField", kZtsDouble);
    def->AddMember("CalibrationError", kZtsFloat, "rad");
    for (const char* n : {"pitchMin", "pitchMax", "rollMin", "rollMax"})
        def->AddMember(n, kZtsFloat, "deg");
    def->AddMember("sampleCount", kZtsDword);
    // Comes after the last member, because AddCompassModuleVariables sizes the record from
    // cal->size.
    def->UpdateSize();
    return def;
}

void AddCompassModuleVariables(SimConfig& config) {
    auto runtime = std::make_unique<ZtsStructureDef>();
    runtime->Begin("compassRuntimeInfo");
    runtime->AddMember("version", kZtsFloat);
    runtime->UpdateSize();
    config.structureItems["compassRuntimeInfo"] = EncodeDefinitionItem(*runtime);
    config.variables["compassRuntimeInfo"] = SimVariable{
        kZtsCustomData,
        RecordBytes(*runtime, [](ZtsRecord& r) { r.SetFieldFloat("version", nullptr, 3.0f); })};
    const auto cal = SimCompassCalRecordDefinition();
    config.structureItems["compassCalInfo"] = EncodeDefinitionItem(*cal);
    // The calibration record starts with all its bytes zero but at full size, so the host can read
    // and decode it before any calibration has run.
    config.variables["compassCalInfo"] =
        SimVariable{kZtsCustomData, std::vector<uint8_t>(cal->size, 0)};
    std::string reason;
    config.ApplyLine("command Compass_HotCal2 OK", &reason);
}

// Takes degrees and returns the magnetic field in elements 0 to 2 and gravity in 3 to 5, both
// along the body's axes. Level at heading 0 gives 3000, 0, 4000 and 0, 0, 1000; turning to heading
// 90 changes only the field, to 0, -3000, 4000.
std::array<int16_t, 6> SimCompassReading(double heading, double pitch, double roll) {
    constexpr double kRad = 3.14159265358979323846 / 180;
    const double h = heading * kRad, p = pitch * kRad, r = roll * kRad;
    // q = Rz(h) Ry(p) Rx(r); the body sees q^T of the world's vectors.
    const double ch = std::cos(h), sh = std::sin(h), cp = std::cos(p), sp = std::sin(p);
    const double cr = std::cos(r), sr = std::sin(r);
    const double q[3][3] = {{ch * cp, ch * sp * sr - sh * cr, ch * sp * cr + sh * sr},
                            {sh * cp, sh * sp * sr + ch * cr, sh * sp * cr - ch * sr},
                            {-sp, cp * sr, cp * cr}};
    // The field has no second component, so heading 0 points along its horizontal part. Its length
    // is 5000, so no attitude can overflow the 16-bit results.
    const double field[3] = {3000, 0, 4000}, gravity[3] = {0, 0, 1000};
    std::array<int16_t, 6> out{};
    for (int k = 0; k < 3; ++k) {
        double m = 0, a = 0;
        // Summing over the first index of q multiplies by its transpose, which turns world vectors
        // into body ones.
        for (int j = 0; j < 3; ++j) m += q[j][k] * field[j], a += q[j][k] * gravity[j];
        out[size_t(k)] = int16_t(std::lround(m));
        out[size_t(k + 3)] = int16_t(std::lround(a));
    }
    return out;
}

void SimCompassSampleService::Tick(SimInstrument& sim) {
    // Nothing is taken from the queue and the motion does not advance until sampling runs, so
    // packets queued early wait for it.
    if (!sampling_ || sampling_->State() != kSamplingState_Sampling) return;
    std::vector<uint8_t> data;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Queued packets go before the motion, and step_ stands still meanwhile, so the motion
        // later resumes where it paused.
        if (!queue_.empty()) {
            data = std::move(queue_.front());
            queue_.pop_front();
        } else if (motion_ != SimCompassMotion::kNone) {
            std::vector<std::array<int16_t, 6>> samples;
            for (uint32_t i = 0; i < perTick_; ++i, ++step_) {
                const double k = double(step_);
                // One degree per sample, so a full turn takes 360 samples however many go into a
                // packet.
                const double heading = std::fmod(k, 360.0);
                if (motion_ == SimCompassMotion::kVertical) {
                    // Pitch 90 keeps the first axis fixed at -4000 for the field and -1000 for
                    // gravity, while the other two field values trace a circle of radius 3000.
                    samples.push_back(SimCompassReading(heading, 90, 0));
                } else {
                    // Pitch and roll swing within 45 degrees with periods of 97 and 61 samples.
                    // Both are prime, so the pair repeats only after 5917 samples and covers many
                    // different tilts.
                    samples.push_back(
                        SimCompassReading(heading, 45 * std::sin(k * 2 * 3.14159265358979 / 97),
                                          45 * std::sin(k * 2 * 3.14159265358979 / 61)));
                }
            }
            data = EncodeSamples(samples, version_);
        } else {
            return;
        }
    }
    // Sent after the lock is released, so a slow send does not hold up QueuePacket. The length has
    // 16 bits, which limits a packet of 12-byte records to 5461 samples.
    if (sim.Writer().Send(kSamplePacket, kSampleSubtype, data.data(), uint16_t(data.size())))
        ++sent_;
}

SimCompassModuleGatePort::SimCompassModuleGatePort(const SimCompassModuleOptions& options,
                                                   SimCompassMotion motion, uint32_t samplesPerTick)
    : SimGatePort(1000, 115200) {
    sampling_ = std::make_shared<SimSamplingService>(SimSamplingConfig{});
    samples_ = std::make_shared<SimCompassSampleService>(sampling_);
    // Set before the module starts, so the first Tick already has the motion and the record
    // format.
    samples_->SetMotion(motion, samplesPerTick, options.version);
    module_ = std::make_unique<SimInstrument>(SimCompassModuleConfig(options));
    module_->AddService(sampling_);
    module_->AddService(samples_);
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) return;
    running_ = module_->StartOnSocket(fds_[0]);
}

SimCompassModuleGatePort::~SimCompassModuleGatePort() {
    // Stopped before the closes, since the module works on fds_[0]; a closed descriptor number
    // could be reused by something else while still in use here.
    if (module_) module_->Stop();
    for (int fd : fds_)
        if (fd >= 0) close(fd);
}

bool SimCompassModuleGatePort::Write(const void* data, uint32_t n) {
    const char* bytes = static_cast<const char*>(data);
    while (n > 0 && fds_[1] >= 0) {
        // A stream socket may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
        // closed peer into an error return instead of a SIGPIPE that would end the process.
        const ssize_t sent = send(fds_[1], bytes, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        n -= uint32_t(sent);
    }
    return n == 0;
}

uint32_t SimCompassModuleGatePort::BytesAvailable() {
    int n = 0;
    if (fds_[1] < 0 || ioctl(fds_[1], FIONREAD, &n) != 0) return 0;
    return uint32_t(n);
}

uint32_t SimCompassModuleGatePort::ReadAvailable(void* buffer, uint32_t max) {
    if (fds_[1] < 0 || max == 0) return 0;
    const ssize_t got = recv(fds_[1], buffer, max, MSG_DONTWAIT);
    // No data yet, a closed peer and an error all come back as 0, so callers can't tell them
    // apart.
    return got > 0 ? uint32_t(got) : 0;
}

void SimCompassModuleGatePort::Opened() {
    SimGatePort::Opened();
    // Drops what arrived before this opening, so the host does not start with old bytes, perhaps
    // in the middle of a packet.
    DiscardInput();
}

void SimCompassModuleGatePort::DiscardInput() {
    char scratch[512];
    while (ReadAvailable(scratch, sizeof scratch) > 0) {}
}

}  // namespace sim

}  // namespace tessaro
