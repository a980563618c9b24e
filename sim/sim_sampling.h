// The simulated instrument's sampling service: the type-117 sampling commands with their
// status replies, and every description query of the instrument (sensor structures,
// sample streams, their "SampleInfo" descriptions and timing) from a scripted sensor
// set. The sensor structures' bytes are the instrument's variables of the same names
// ("blob" or "var" lines) and their definitions its "struct" lines.
//
// Script lines of the sensor set (names without spaces; '#' starts a comment line):
//   sensor <name> ...                         sensor structures, in this order
//   stream <kind> <record> <field>:<type>[*<count>] ...
//                                             a sample stream with its main record;
//                                             types by ZTS name (byte, word, float, ...)
//   sub fixed|table <table-id> <record> <field>:<type>[*<count>] ...
//                                             a fixed sub-record (flags bit 7) or a
//                                             sub-table of the last stream
//   sampling silent <subtype>                 that command gets no reply (its messages
//                                             still go out)
//   sampling short <subtype>                  its status reply is one byte short
//   sampling message <subtype> <code> <text...>   a 103 message before the closing error
//                                             or the silence (ignored otherwise)
//   sampling error <subtype> <code> <text...>     the command ends with this 101 error
//
// The service runs on the instrument's service thread; the counters and fault switches
// are read and set from any thread (under the service's lock).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "records/sample_record_info.h"
#include "sim/sim_config.h"
#include "sim/sim_instrument.h"
#include "zcp/sampling_client.h"

namespace tessaro {

namespace sim {

struct SimStream {
    uint8_t kind = 1;
    SampleInfo info;
};

struct SimSamplingConfig {
    std::vector<std::string> sensors;
    std::vector<SimStream> streams;
    std::set<uint8_t> silent;                            // no reply
    std::set<uint8_t> shortStatus;                       // a 13-byte status reply
    std::map<uint8_t, std::vector<SimCommand>> messages; // 103s before the reply
    std::map<uint8_t, SimCommand> errors;                // closing 101 instead of the reply

    bool ApplyLine(const std::string& line, std::string* reason);
    bool ApplyScript(const std::string& script, std::string* reason);
};

// The timing blocks the simulated instrument gives a stream: fixed bytes from its index.
StreamTiming SimStreamTiming(uint16_t stream);

class SimSamplingService final : public SimService {
public:
    explicit SimSamplingService(SimSamplingConfig config);

    bool HandlePacket(ZcpPacket& packet, SimInstrument& sim) override;
    bool HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) override;

    // How often a named description query arrived (ASCII case ignored).
    uint32_t Requests(const std::string& name);
    // Subtypes of the type-117 commands received, in order.
    std::vector<uint8_t> SamplingCommands();
    uint16_t State();
    // The 8-byte timing last set for a stream (empty when never set).
    std::vector<uint8_t> SetTiming(uint16_t stream);
    void SetSilent(uint8_t subtype, bool on);

private:
    void HandleSampling(uint8_t subtype, ZcpPacket& packet, SimInstrument& sim);
    void SendStatus(SimInstrument& sim, uint8_t subtype, uint8_t reply, uint32_t value);
    void PublishState(SimInstrument& sim);
    // The stream number a query carries (data type 6), or false.
    static bool StreamNumber(ZcpPacket& packet, uint16_t& stream);

    std::mutex lock_;
    SimSamplingConfig config_;
    std::map<std::string, uint32_t, NoCaseLess> requests_;
    std::vector<uint8_t> samplingCommands_;
    std::map<uint16_t, std::vector<uint8_t>> setTiming_;
    bool started_ = false;  // state taken from the instrument's short information
    uint16_t state_ = 0;
    uint32_t stamps_[2] = {};
};

}  // namespace sim

}  // namespace tessaro
