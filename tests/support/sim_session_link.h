// A live session over a serial device (the simulated instrument's pseudo-terminal): the
// session owns the port at 115200 baud, and its system connection and measurement
// command object are made over its client, as the session window wires them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/com_port_driver.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"

namespace tessaro {

// Fills the three objects; DisconnectSession (or a SessionLink holding them) takes them
// down again.
inline ::testing::AssertionResult ConnectSessionToDevice(
    const std::string& devicePath, std::unique_ptr<Session>& session,
    std::unique_ptr<SystemConnection>& connection, std::unique_ptr<RiverDataCollector>& collector) {
    session = std::make_unique<Session>(u"sim Rio-0042", u"sim Rio-0042", nullptr, nullptr);
    auto port = std::make_unique<ComPortDriver>();
    if (!port->OpenByPath(devicePath.c_str()))
        return ::testing::AssertionFailure() << "cannot open " << devicePath;
    port->SetBaudRate(115200);
    ComPortDriver* stream = port.get();
    session->SetSerialPort(std::move(port));
    if (!session->AttachStream(stream, false))
        return ::testing::AssertionFailure() << "the session's router did not start";
    connection = std::make_unique<SystemConnection>(session->Client(), session->SystemInfo());
    if (!connection->Connect(stream, nullptr))
        return ::testing::AssertionFailure() << connection->LastError().text;
    collector = std::make_unique<RiverDataCollector>(*connection);
    session->SetConnection(connection.get());
    session->SetCommandObject(collector.get());
    return ::testing::AssertionSuccess();
}

// Takes down what ConnectSessionToDevice made, in the order the session window does: the
// link and the command object off the session, then the command object, then the
// connection's gate and channels (they live on the session's client), the session and
// last the connection.
inline void DisconnectSession(std::unique_ptr<Session>& session,
                              std::unique_ptr<SystemConnection>& connection,
                              std::unique_ptr<RiverDataCollector>& collector) {
    if (session) {
        session->AttachStream(nullptr, false);
        session->SetCommandObject(nullptr);
    }
    collector.reset();
    if (connection) connection->Release();
    session.reset();
    connection.reset();
}

// The three objects of a live session, taken down together when it goes.
struct SessionLink {
    SessionLink() = default;
    SessionLink(const SessionLink&) = delete;
    SessionLink& operator=(const SessionLink&) = delete;
    ~SessionLink() { DisconnectSession(session, connection, collector); }

    std::unique_ptr<Session> session;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
};

}  // namespace tessaro
