// A host connected to a simulated instrument over a real pseudo-terminal: the serial
// port driver on the terminal, the framing reader and writer, and a ZCP client.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/com_port_driver.h"
#include "platform/kernel/sync.h"
#include "sim/sim_instrument.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

namespace tessaro {

// Records the progress texts a procedure shows; answers abort once told to.
class RecordingStatus final : public IStatusHandler {
public:
    bool IsAborted(uint32_t) override {
        platform::CriticalSectionLock hold(lock);
        return abort;
    }
    void SetStatusText(const char*) override {}
    void SetProgress(uint32_t, uint32_t) override {}
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char* text) override {
        platform::CriticalSectionLock hold(lock);
        details.push_back(text);
    }
    IErrorHandler* GetErrorHandler() override { return nullptr; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*,
                         const char*) override {}

    std::vector<std::string> Details() {
        platform::CriticalSectionLock hold(lock);
        return details;
    }

    bool abort = false;
    platform::CriticalSection lock;
    std::vector<std::string> details;
};

class SimLinkTest : public ::testing::Test {
protected:
    // The host port starts at hostRate; the instrument listens at the script's rate.
    // The services are added to the instrument before it starts.
    void Connect(const std::string& script, uint32_t hostRate = 115200) {
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(script, &reason)) << reason;
        if (beforeStart) beforeStart(config);
        instrument = std::make_unique<sim::SimInstrument>(config);
        for (const auto& service : services) instrument->AddService(service);
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(port.OpenByPath(instrument->DevicePath().c_str()));
        port.SetBaudRate(hostRate);
        ASSERT_EQ(port.GetBaudRate(), hostRate);
        reader.Attach(&port, 16399);
        writer.Attach(&port);
        client.Attach(&reader, &writer);
    }

    void TearDown() override {
        client.Attach(nullptr, nullptr);
        if (instrument) instrument->Stop();
        port.Close();
    }

    sim::SimConfig config;
    // Services the instrument offers beside its script; set before Connect.
    std::vector<std::shared_ptr<sim::SimService>> services;
    // Changes the configuration after the script, before the instrument starts (what a
    // script line cannot say, such as a nested structure).
    std::function<void(sim::SimConfig&)> beforeStart;
    std::unique_ptr<sim::SimInstrument> instrument;
    ComPortDriver port;
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    RecordingStatus status;
};

}  // namespace tessaro
