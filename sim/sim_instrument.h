// A simulated instrument: answers ZCP on a serial line as the real instrument does, from
// a SimConfig. It is built on the project's own instrument-side senders (ZcpResponder)
// and framing; it runs one service thread that reads the line, handles each packet and
// answers. Faults are switched while it runs (from the test's or the program's thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "sim/sim_config.h"
#include "sim/sim_pty.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"
#include "zcp/zcp_responder.h"

namespace tessaro {

class ZtsStructureDef;

namespace sim {

class SimInstrument;

// A service the simulated instrument offers beside its scripted answers (sampling, file
// transfer, the gate, ...). Each service lives in its own file and is added to the
// instrument before Start; the service thread calls it, so a service needs no lock of its
// own for what only that thread touches. It answers through sim.Sender() / sim.Writer().
class SimService {
public:
    virtual ~SimService() = default;
    // A packet of any type other than the system, command, baud and status packets the
    // instrument answers itself; true when the service answered it.
    virtual bool HandlePacket(ZcpPacket& packet, SimInstrument& sim) { return false; }
    // A named command (command operation) that the script does not answer; true when the
    // name is the service's. The packet's cursor stands after the name; a service that
    // declines leaves it there.
    virtual bool HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) {
        return false;
    }
    // Called from the service thread about every 5 ms, for services that stream.
    virtual void Tick(SimInstrument& sim) {}
};

// The structure's getInfo item: its encoding with the code byte and its texts.
std::vector<uint8_t> EncodeStructureItem(const SimStructure& structure);
// The getInfo item of any structure definition (empty when it cannot be encoded).
std::vector<uint8_t> EncodeDefinitionItem(const ZtsStructureDef& def);

class SimInstrument {
public:
    explicit SimInstrument(const SimConfig& config);
    ~SimInstrument();
    SimInstrument(const SimInstrument&) = delete;
    SimInstrument& operator=(const SimInstrument&) = delete;

    // Opens a pseudo-terminal and starts answering on it. False when the terminal or the
    // thread cannot be had.
    bool Start();
    // Answers on a connected socket instead (the descriptor stays the caller's; Stop
    // before closing it). False when the thread cannot be had.
    bool StartOnSocket(int fd);
    void Stop();
    // The path a host opens to reach the instrument.
    const std::string& DevicePath() const { return pty_.HostPath(); }

    uint32_t ListenRate() const { return line_->ListenRate(); }
    // A restarted firmware listens at the script's rate again (services call it).
    void RestartAtScriptRate() { line_->SetListenRate(config_.rate); }
    // Faults, switchable while running.
    void SetSilent(bool on) { line_->Faults().silent = on; }
    void SetLate(uint32_t ms) { lateMs_ = ms; }
    void SetDropEvery(uint32_t n) { line_->Faults().dropEvery = n; }
    void SetCorruptEvery(uint32_t n) { line_->Faults().corruptEvery = n; }
    // Each chunk of that many bytes sent goes out n times in all (0, 1: once; a chunk of
    // 0 bytes is each write).
    void SetRepeatChunks(uint32_t n, uint32_t bytes = 0) {
        line_->Faults().repeatChunk = bytes;
        line_->Faults().repeatTimes = n;
    }
    void SetCorruptEcho(bool on) { corruptEcho_ = on; }
    // The instrument no longer holds the variable: a get of it is answered as an unknown
    // name (a record lost with a firmware fault).
    void RemoveVariable(const std::string& name);

    // Counters for tests and the program's summary.
    uint64_t PacketsHandled() const { return handled_.load(); }
    // Packets whose handling has ended (any answer written): equal to PacketsHandled()
    // once the instrument has nothing in hand.
    uint64_t PacketsFinished() const { return finished_.load(); }
    uint64_t NoiseBytes() const { return line_->NoiseBytes(); }
    // Rates named by every WhoIsThere that reached the instrument, in order.
    std::vector<uint32_t> WhoIsThereRates();
    // The last value set into a variable (empty when never set).
    std::vector<uint8_t> VariableBytes(const std::string& name);
    // The instrument's clock (microseconds since 2000-01-01, local): the PC's time until
    // the host sets "Time", then running on from the time it set; and how often the
    // host has set it.
    int64_t ClockUs();
    uint64_t ClockSets();
    // SetEx chunk sizes received, in order.
    std::vector<uint16_t> SetExChunks();
    // Every command packet received: its operation (command, getInfo, get, set, setEx)
    // and name, in order.
    struct SeenCommand {
        uint8_t operation = 0;
        std::string name;
    };
    std::vector<SeenCommand> Commands();
    // Every status-channel command received (subtype and payload), in order.
    struct SeenStatus {
        uint8_t subtype = 0;
        std::vector<uint8_t> payload;
    };
    std::vector<SeenStatus> StatusCommands();
    // Every ASCII line received, in order.
    std::vector<std::string> AsciiLines();
    // The members of "riveradpsetup" the ASCII lines read and set (by name, without
    // regard to case), and a member set by a test.
    std::map<std::string, int32_t, NoCaseLess> AcquisitionSetup();
    void SetAcquisitionValue(const std::string& member, int32_t value);
    // The custom output format: "OutFormat_Reset" empties it, each "OutFormat_Add"
    // appends its first text (kept as a piece, in order).
    std::string OutFormatText();
    std::vector<std::string> OutFormatPieces();
    // How many getInfo requests arrived.
    uint32_t GetInfoRequests();
    // The sampling state and value C the short information reports; from the service
    // thread (a service) or before Start.
    void SetShortInfoState(uint16_t numberB, const uint8_t valueC[8]);

    // Handles one packet (the service thread calls it for every packet it reads).
    void Handle(ZcpPacket& packet);

    // Adds a service; only before Start. Services are asked in the order they were added.
    void AddService(std::shared_ptr<SimService> service) {
        services_.push_back(std::move(service));
    }
    // The instrument-side senders and the raw packet writer, for services.
    ZcpResponder& Sender() { return sender_; }
    ZcpWriter& Writer() { return writer_; }
    // A client bound to the instrument's writer, for code that sends through a client
    // (the sample frame writer); it never reads.
    ZcpClient& Link() { return link_; }
    const SimConfig& Config() const { return config_; }

private:
    bool StartLine(int fd, bool socket);
    void Run();
    // The answer to one packet, after any configured lateness.
    void HandleNow(ZcpPacket& packet);
    void HandleSystem(ZcpPacket& packet);
    void HandleCommand(ZcpPacket& packet);
    void HandleBaud(ZcpPacket& packet);
    void HandleStatus(ZcpPacket& packet);
    void HandleAscii(ZcpPacket& packet);
    // "river_setdefault" and the "riveradpsetup." queries and sets; false for any other
    // line (it gets the configured reply).
    bool AcquisitionSetupLine(const std::string& line, std::string* reply);
    void ResetAcquisitionSetup();
    // "OutFormat_Reset" and "OutFormat_Add"; false for any other name.
    bool HandleOutFormat(const std::string& name, ZcpPacket& packet);
    void SendStatus(uint8_t subtype, const void* data, uint16_t size);
    void SendStateRecord();
    // The radio modem's answers (radio-link line); false for other subtypes.
    bool HandleRadioStatus(ZcpPacket& packet);
    static constexpr uint8_t kRadioConnecting = 3;
    static constexpr uint8_t kRadioConnected = 4;

    SimConfig config_;
    SimPty pty_;
    std::unique_ptr<SimLine> line_;
    ZcpReader reader_;
    ZcpWriter writer_;
    ZcpResponder sender_;  // the instrument-side senders
    ZcpClient link_;       // sends through writer_; never reads
    platform::Thread thread_;
    std::atomic<bool> stop_{false};
    // Set by Stop: ends a late answer's wait at once.
    platform::Event stopped_{platform::Event::Mode::Manual};
    std::atomic<uint32_t> lateMs_{0};
    std::atomic<bool> corruptEcho_{false};
    std::atomic<uint64_t> handled_{0};
    std::atomic<uint64_t> finished_{0};

    std::vector<std::shared_ptr<SimService>> services_;

    platform::CriticalSection lock_;  // guards what tests read below
    std::vector<uint32_t> whoIsThereRates_;
    std::vector<uint16_t> setExChunks_;
    std::vector<SeenCommand> commands_;
    std::vector<SeenStatus> statusCommands_;
    std::vector<std::string> asciiLines_;
    std::map<std::string, int32_t, NoCaseLess> adpSetup_;
    std::vector<std::string> outFormat_;
    int64_t clockOffset_ = 0;  // the clock the host set minus the PC's time then
    uint64_t clockSets_ = 0;

    // Baud change in progress: the rate before 9/1, 0 when none.
    uint32_t previousRate_ = 0;
    // SetEx assembly.
    std::string setExName_;
    std::vector<uint8_t> setExData_;
    // Status-channel state.
    uint8_t state_ = 1;
    uint8_t subState_ = 0;
    uint32_t eventLists_ = 0;  // event lists sent so far
    uint8_t resultByte_ = 0;
    // Radio link: state queries still answered "connecting" after command 22.
    uint32_t connectingQueries_ = 0;
};

}  // namespace sim

}  // namespace tessaro
