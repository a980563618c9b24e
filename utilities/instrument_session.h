// InstrumentSession: the utilities program's link to one instrument. It owns the ZCP
// client with its reader and writer, the recorder's file-system client, the sampling
// client, the system connection with its command layer, the system information record,
// the three variables it reads at each connection, the serial-port driver (made on the
// first connection), the Bluetooth socket and the Bluetooth-modem driver, and the radio
// link's transmit power.
//
// The session runs over the serial-port driver, or over the socket while the socket
// flag is set. SetStream binds the client to a stream or detaches it; the port and the
// socket stay the session's between connections.
//
// User-interface thread only; the client's router pumps on its own thread once a
// stream is bound. The status handler is not owned and must outlive the session.
#pragma once

#include <cstdint>
#include <memory>

#include "base/handlers.h"
#include "link/com_port_driver.h"
#include "link/socket.h"
#include "measurement/system_connection.h"
#include "records/zts_record.h"
#include "zcp/bt_modem.h"
#include "zcp/sampling_client.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"
#include "zcp/zfs_client.h"

namespace tessaro {

class InstrumentSession {
public:
    static constexpr uint32_t kReceiveBufferSize = 16399;
    // The three transmit power levels of a radio link.
    static constexpr uint8_t kPowerLow = 10;
    static constexpr uint8_t kPowerMedium = 19;
    static constexpr uint8_t kPowerHigh = 22;

    explicit InstrumentSession(IStatusHandler* status);
    ~InstrumentSession();
    InstrumentSession(const InstrumentSession&) = delete;
    InstrumentSession& operator=(const InstrumentSession&) = delete;

    // Binds the reader, writer, client (router for all packets), file-system and
    // sampling clients to the stream; null detaches them.
    void SetStream(ICommunicationStream* stream);
    // The stream the session runs over: the socket while the socket flag is set, else
    // the port driver (null before the first connection).
    ICommunicationStream* LinkStream();

    // Nothing happens when the level is the current one; otherwise, with send, the
    // level goes to the radio link as status command 204 (its reply is not used).
    void SetRadioPower(uint8_t level, bool send);
    // Reads "compassRuntimeInfo" (the newer compass reports version 3 or higher),
    // "Info" and "compassCalInfo", up to three attempts each.
    void QueryCompassInfo();

    // Makes the port driver when there is none yet.
    ComPortDriver& EnsurePort();
    ComPortDriver* Port() { return port_.get(); }
    Socket& BtSocket() { return socket_; }
    BtModem& Modem() { return modem_; }
    ZcpClient& Client() { return client_; }
    SystemConnection& Connection() { return connection_; }
    ZcpSystemInfo& SystemInfo() { return info_; }
    ZfsClient& FileSystem() { return fileSystem_; }
    SamplingClient& Sampling() { return sampling_; }
    IStatusHandler* Status() { return status_; }

    bool NewerCompass() const { return newerCompass_; }
    // The variables read at each connection: "Info" and "compassCalInfo".
    ZtsNamedRecord& InfoVariable() { return infoVariable_; }
    ZtsNamedRecord& CalibrationVariable() { return calInfo_; }
    bool RadioPowerAvailable() const { return radioPowerAvailable_; }
    void SetRadioPowerAvailable(bool available) { radioPowerAvailable_ = available; }
    uint8_t RadioPower() const { return power_; }
    bool OverSocket() const { return overSocket_; }
    void SetOverSocket(bool on) { overSocket_ = on; }

private:
    bool ReadVariable(ZtsNamedRecord& variable);

    IStatusHandler* status_;
    ZcpReader reader_;
    ZcpWriter writer_;
    ZcpClient client_;
    ZfsClient fileSystem_;
    SamplingClient sampling_;
    ZcpSystemInfo info_;
    SystemConnection connection_;
    std::unique_ptr<ComPortDriver> port_;
    Socket socket_;
    BtModem modem_;
    ZtsNamedRecord infoVariable_{"Info"};
    ZtsNamedRecord runtimeInfo_{"compassRuntimeInfo"};
    ZtsNamedRecord calInfo_{"compassCalInfo"};
    bool newerCompass_ = false;
    bool radioPowerAvailable_ = false;
    bool overSocket_ = false;
    uint8_t power_ = kPowerLow;
};

}  // namespace tessaro
