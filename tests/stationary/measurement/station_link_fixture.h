// A stationary session on the simulated stationary instrument over a real
// pseudo-terminal: the measurement commands and their variables, a live sample stream
// the test fills sample by sample, the link, the command object and the session. The
// ZCP client's waits and the command object's time stamps run on a stepping clock, so
// the 20-second waits of an instrument that stays silent end after a few milliseconds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/time_base.h"
#include "measurement/system_connection.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_river.h"
#include "sim/sim_stationary.h"
#include "stationary/measurement/station_data_collector.h"
#include "stationary/measurement/station_session.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/stepping_wait_clock.h"

namespace tessaro {

// Every status event and what reaches the error handler.
class StationEvents final : public IStatusHandler, public IErrorHandler {
public:
    bool IsAborted(uint32_t) override { return false; }
    void SetStatusText(const char*) override {}
    void SetProgress(uint32_t value, uint32_t) override { progress.push_back(value); }
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    IErrorHandler* GetErrorHandler() override { return this; }
    void ShowMessageById(uint32_t id, const char*, const char*, const char*, const char*,
                         const char*) override {
        events.push_back(id);
    }
    void ReportError(uint32_t code, const char* text) override {
        errors.push_back({code, text ? text : ""});
    }
    struct Error {
        uint32_t code;
        std::string text;
        bool operator==(const Error&) const = default;
    };
    std::vector<uint32_t> events;
    std::vector<Error> errors;
    std::vector<uint32_t> progress;
};

inline std::string Hex64(int64_t v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 8; ++i) {
        const uint8_t b = uint8_t(uint64_t(v) >> (8 * i));
        s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The stepping clock's usual step, and its step once a command silenced on purpose has
// been sent: each 20 s wait for it then ends after 500 passes (each about a
// millisecond of the reader's wait) instead of 4000.
inline constexpr uint64_t kStationClockStepMs = 5;
inline constexpr uint64_t kSilencedCommandStepMs = 40;

inline const int64_t kStationInstrumentTime = CalendarToTime(2026, 3, 7, 14, 5, 9);

class StationLinkTest : public SimLinkTest {
protected:
    void Start(const std::string& extra = {}) {
        river = std::make_shared<sim::SimRiverService>();
        live = std::make_shared<sim::SimLiveSamples>();
        services = {river, live};
        services.insert(services.end(), extraServices.begin(), extraServices.end());
        ASSERT_NO_FATAL_FAILURE(Connect(std::string(sim::SimRiverService::kInstrumentScript) +
                                        sim::kStationaryScript + "text 2 Rio-0042\nversion 151\n" +
                                        "var Time 13" + Hex64(kStationInstrumentTime) + "\n" +
                                        extra));
        client.SetClock(&clock);
        connection = std::make_unique<SystemConnection>(client, info);
        collector = std::make_unique<StationDataCollector>(*connection, clock);
        ASSERT_TRUE(collector->EnableDataQueue(true));
        session = std::make_unique<StationSession>();
        session->SetLink(connection.get(), collector.get());
    }
    void TearDown() override {
        if (session) session->SetLink(nullptr, nullptr);
        session.reset();
        collector.reset();
        connection.reset();
        SimLinkTest::TearDown();
    }
    // Sample n of step 2 (a station being measured) into the stream. Its time is a second
    // after the one sent before, as an instrument's clock goes on whatever the numbers.
    void Send(uint32_t n, uint32_t step = 2) {
        live->Queue(sim::MeasurementFrames(sim::MakeSimStationSample(n, 2, step, ++sent_)));
    }
    // Calls step until it answers true, for at most ten seconds.
    static bool Within(const std::function<bool()>& step) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (step()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Waits until the stream has sent everything queued and the queue reached the host.
    void Drain() {
        ASSERT_TRUE(Within([&] { return live->Idle(); })) << "the sample stream did not drain";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<uint8_t> Payload(const std::string& name, size_t n = 0) {
        for (const auto& r : river->Log())
            if (r.name == name && n-- == 0) return r.payload;
        return {};
    }
    // The clock takes the larger step once the instrument has received `silenced` more
    // often than it had so far (it answers nothing to it).
    void FastOnceSent(const std::string& silenced) {
        const size_t sent = CountOf(silenced);
        clock.SetFastStep(kSilencedCommandStepMs,
                          [this, silenced, sent] { return CountOf(silenced) > sent; });
    }
    size_t CountOf(const std::string& name) {
        size_t n = 0;
        for (const auto& r : river->Names()) n += r == name;
        return n;
    }

    // Fine steps: a 2000 ms wait for an answer that comes still polls often enough on
    // a loaded machine.
    SteppingWaitClock clock{kStationClockStepMs};
    // Services the instrument offers besides the measurement commands and the samples.
    std::vector<std::shared_ptr<sim::SimService>> extraServices;
    ZcpSystemInfo info;
    std::shared_ptr<sim::SimRiverService> river;
    std::shared_ptr<sim::SimLiveSamples> live;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<StationDataCollector> collector;
    std::unique_ptr<StationSession> session;
    StationEvents events;
    uint32_t sent_ = 0;  // samples Send gave the stream
};

}  // namespace tessaro
