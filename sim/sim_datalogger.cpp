/*
 * Answers the instrument commands whose names begin with "Dls" from lists of drivers, ports,
 * sensors and schedules held in memory. HandleCommand reads the arguments from the packet in
 * order, looks up or changes the lists, and replies through the instrument's sender with an empty
 * result, a list or an error. A schedule owns its steps and a step its jobs, so removing one drops
 * what it holds. One lock covers the command handling and the accessors, which return copies.
 */
#include "sim/sim_datalogger.h"

#include <algorithm>
#include <cstdint>

namespace tessaro::sim {

namespace {


void PutU16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// The length is 16 bits, low byte first, and counts the closing zero: "COM1" becomes 05 00 43 4F
// 4D 31 00, and an empty string 01 00 00.
void PutString(std::vector<uint8_t>& b, const std::string& s) {
    PutU16(b, uint16_t(s.size() + 1));
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// Turns a null result into an empty string, so callers need no check; to them a string that could
// not be read looks like an empty one.
std::string Text(ZcpPacket& p) {
    const char* t = p.ReadStringInPlace();
    return t ? std::string(t) : std::string();
}

}  // namespace

SimDataLogger::SimDataLogger() {
    drivers_ = {{"NMEA", "NMEA 0183 sentences"}, {"SDI12", "SDI-12 sensor bus"}};
    ports_ = {{"COM1", "First serial port"}, {"COM2", "Second serial port"}};
    sensors_ = {{{"Level", "SDI12", "addr=0"}}};
    DlsSchedule hourly;
    hourly.name = "Hourly";
    DlsStep step;
    step.values[0] = 3600;
    step.texts[0] = "Level";
    step.texts[1] = "measure";
    step.jobs = {{"read", 1}, {"store", 2}};
    hourly.steps.push_back(step);
    schedules_.push_back(hourly);
}

std::vector<DlsSchedule> SimDataLogger::Schedules() {
    platform::CriticalSectionLock hold(lock_);
    return schedules_;
}

std::vector<DlsSensorEntry> SimDataLogger::Sensors() {
    platform::CriticalSectionLock hold(lock_);
    return sensors_;
}

void SimDataLogger::SetShortLists(bool on) {
    platform::CriticalSectionLock hold(lock_);
    // Holds for one list only: SendList clears it again, even when the list was empty.
    shortLists_ = on;
}

// Takes no lock, so the caller must hold it. The pointer goes into schedules_ and is good only
// until a schedule is added or removed.
DlsSchedule* SimDataLogger::Find(const std::string& schedule) {
    for (DlsSchedule& s : schedules_) {
        if (s.name == schedule) return &s;
    }
    return nullptr;
}

void SimDataLogger::SendOk(SimInstrument& sim) { sim.Sender().SendResult(nullptr, 0, nullptr, 0, kZcpResult_OnePacket); }

void SimDataLogger::SendNotFound(SimInstrument& sim, const char* what) { sim.Sender().SendError(kSimDlsNotFound, what); }

// The count, one result per item, the closing last fragment.
template <typename Item, typename Encode>
void SimDataLogger::SendList(SimInstrument& sim, const std::vector<Item>& items, uint8_t kind, Encode encode) {
    // A short list announces the full count but leaves out its last item: with two drivers the
    // host is told 2 and gets one. The check for an empty list keeps size() - 1 from wrapping
    // around.
    const size_t sent = shortLists_ && !items.empty() ? items.size() - 1 : items.size();
    shortLists_ = false;
    const uint16_t count = uint16_t(items.size());
    const uint8_t countBytes[2] = {uint8_t(count), uint8_t(count >> 8)};
    sim.Sender().SendResult(nullptr, 6, countBytes, 2, kZcpResult_FirstFragment);
    for (size_t i = 0; i < sent; ++i) {
        std::vector<uint8_t> b;
        encode(b, items[i]);
        sim.Sender().SendResult(nullptr, kind, b.data(), uint32_t(b.size()), 0);
    }
    sim.Sender().SendResult(nullptr, 0, nullptr, 0, kZcpResult_LastFragment);
}

bool SimDataLogger::HandleCommand(const std::string& name, ZcpPacket& p, SimInstrument& sim) {
    if (name.compare(0, 3, "Dls") != 0) return false;
    // Held until the reply has been handed to the sender, because the branches work with pointers
    // and references into the lists.
    platform::CriticalSectionLock hold(lock_);
    auto encodeName = [](std::vector<uint8_t>& b, const DlsNameEntry& e) {
        PutString(b, e.name);
        PutString(b, e.description);
    };
    // Carries the values, low byte first (3600 goes out as 10 0E 00 00), and the two texts. Jobs
    // are not included; DlsGetStepJobs fetches them.
    auto encodeStep = [](std::vector<uint8_t>& b, const DlsStep& s) {
        for (uint32_t v : s.values)
            for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        PutString(b, s.texts[0]);
        PutString(b, s.texts[1]);
    };
    if (name == "DlsGetInputDriverList") {
        SendList(sim, drivers_, 1, encodeName);
    } else if (name == "DlsGetInputPortList") {
        SendList(sim, ports_, 1, encodeName);
    } else if (name == "DlsGetSensorList") {
        SendList(sim, sensors_, 1, [](std::vector<uint8_t>& b, const DlsSensorEntry& e) {
            for (const std::string& t : e.texts) PutString(b, t);
        });
    } else if (name == "DlsGetScheduleList") {
        std::vector<uint8_t> b;
        // The names go back to back in a single result without a count; each one's length prefix
        // shows where the next begins. This reply does not pass through SendList, so a pending
        // short list stays pending.
        for (const DlsSchedule& s : schedules_) PutString(b, s.name);
        sim.Sender().SendResult(nullptr, 1, b.data(), uint32_t(b.size()), kZcpResult_OnePacket);
    } else if (name == "DlsInstallSensor") {
        DlsSensorEntry e;
        for (std::string& t : e.texts) t = Text(p);
        sensors_.push_back(e);
        SendOk(sim);
    } else if (name == "DlsUninstallSensor") {
        const std::string sensor = Text(p);
        // Matches the first text exactly, case included. If a sensor was installed twice, only the
        // earlier entry goes.
        auto it = std::find_if(sensors_.begin(), sensors_.end(), [&](const DlsSensorEntry& e) { return e.texts[0] == sensor; });
        if (it == sensors_.end()) {
            SendNotFound(sim, "Sensor not installed.");
            return true;
        }
        sensors_.erase(it);
        SendOk(sim);
    } else if (name == "DlsAddSchedule") {
        const std::string schedule = Text(p);
        // Adding a name that exists is answered as a success and keeps that schedule's steps.
        if (!Find(schedule)) schedules_.push_back({schedule, {}});
        SendOk(sim);
    } else if (name == "DlsRemoveSchedule") {
        const std::string schedule = Text(p);
        auto it = std::find_if(schedules_.begin(), schedules_.end(), [&](const DlsSchedule& s) { return s.name == schedule; });
        if (it == schedules_.end()) {
            SendNotFound(sim, "No such schedule.");
            return true;
        }
        schedules_.erase(it);
        SendOk(sim);
    } else if (name == "DlsGetScheduleSteps") {
        DlsSchedule* s = Find(Text(p));
        if (!s) {
            SendNotFound(sim, "No such schedule.");
            return true;
        }
        SendList(sim, s->steps, 15, encodeStep);
    } else {
        // The commands with a binary block: the schedule name, then the step index.
        DlsSchedule* s = Find(Text(p));
        uint16_t index = 0;
        if (!s || !p.ReadUInt16(&index)) {
            SendNotFound(sim, "No such schedule.");
            return true;
        }
        std::vector<DlsStep>& steps = s->steps;
        // Handled before the general index check below, because an insert may name a position at
        // or past the end.
        if (name == "DlsInsertScheduleStep" || name == "DlsModifyScheduleStep") {
            DlsStep step;
            for (uint32_t& v : step.values) p.ReadUInt32(&v);
            step.texts[0] = Text(p);
            step.texts[1] = Text(p);
            if (name == "DlsInsertScheduleStep") {
                // A position past the end is clamped, so with two steps index 9 appends the new
                // one as the third.
                steps.insert(steps.begin() + std::min<size_t>(index, steps.size()), step);
            } else if (index < steps.size()) {
                // The packet brings only values and texts, so the jobs are carried over from the
                // step being replaced.
                step.jobs = steps[index].jobs;
                steps[index] = step;
            } else {
                {
            SendNotFound(sim, "No such step.");
            return true;
        }
            }
            SendOk(sim);
        } else if (index >= steps.size()) {
            // Every branch after this one relies on the index being within the list.
            SendNotFound(sim, "No such step.");
        } else if (name == "DlsRemoveScheduleStep") {
            steps.erase(steps.begin() + index);
            SendOk(sim);
        } else if (name == "DlsMoveScheduleStep") {
            uint16_t to = 0;
            p.ReadUInt16(&to);
            // Copied before the erase destroys it. The target counts positions in the list without
            // the moved step: with A, B, C, moving 0 to 1 gives B, A, C, and moving 0 to 2 or
            // beyond gives B, C, A.
            DlsStep moved = steps[index];
            steps.erase(steps.begin() + index);
            steps.insert(steps.begin() + std::min<size_t>(to, steps.size()), moved);
            SendOk(sim);
        } else if (name == "DlsAddStepJob") {
            DlsJob job;
            job.text = Text(p);
            p.ReadUInt16(&job.value);
            steps[index].jobs.push_back(job);
            SendOk(sim);
        } else if (name == "DlsRemoveStepJobs") {
            steps[index].jobs.clear();
            SendOk(sim);
        } else if (name == "DlsGetStepJobs") {
            // Each job is its text followed by its 16-bit value: "read" with 1 becomes 05 00 72 65
            // 61 64 00 01 00.
            SendList(sim, steps[index].jobs, 15, [](std::vector<uint8_t>& b, const DlsJob& j) {
                PutString(b, j.text);
                PutU16(b, j.value);
            });
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace tessaro::sim
