/*
 * Turns each logger operation into a command sent through the attached ZcpClient and reads the
 * answer before returning. Commands with plain text arguments go through Command; those with
 * numbers or step data are packed into a byte block by the Put helpers and go through
 * BinaryCommand. Answers are a single result, a counted stream read by ReadCountedList with a
 * decoder per item type, or, for the schedule names, one result holding them all. A failure ends
 * the operation with its reason in error_, set by Fail or by the client's wait.
 */
#include "zcp/dls_client.h"

#include "zcp/zcp_client.h"
#include "zcp/zcp_packet.h"

namespace tessaro {

namespace {

// Command payloads after the name: type 2, subtype 120 (command with data type 15).
constexpr uint8_t kDlsBlockDataType = 15;
constexpr uint8_t kCountKind = 6;   // uint16
constexpr uint8_t kTextKind = 1;    // strings
constexpr uint8_t kBlockKind = 15;  // custom data

// Low byte first: 0x1234 goes out as 34 12.
void PutU16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// uint16 count (characters + 1), the characters, a zero byte.
void PutString(std::vector<uint8_t>& b, const std::string& s) {
    // Cut at 65534 characters, so that the count with its zero byte, 65535, still fits 16 bits.
    // "abc" becomes 04 00 61 62 63 00.
    const size_t n = s.size() < 0xFFFE ? s.size() : 0xFFFE;
    PutU16(b, uint16_t(n + 1));
    b.insert(b.end(), s.begin(), s.begin() + long(n));
    b.push_back(0);
}

// The block for inserting or modifying a step: index, three values, two texts. With both texts
// empty it has 2 + 12 + 3 + 3 = 20 bytes. step.jobs is not part of it; jobs have to be sent with
// DlsAddStepJob.
std::vector<uint8_t> StepBlock(uint16_t index, const DlsStep& step) {
    std::vector<uint8_t> b;
    PutU16(b, index);
    for (uint32_t v : step.values) PutU32(b, v);
    PutString(b, step.texts[0]);
    PutString(b, step.texts[1]);
    return b;
}

bool ReadText(ZcpPacket& p, std::string* out) {
    const char* t = p.ReadStringInPlace();
    if (!t) return false;
    *out = t;
    return true;
}

}  // namespace

void DlsClient::Attach(ZcpClient* client, IAbortHandler* abort) {
    client_ = client;
    abort_ = abort;
}

// Returns false in each case, so a caller can record the reason and leave in one statement.
bool DlsClient::Fail(uint32_t code, const char* text) {
    error_.Set(code, text);
    return false;
}

bool DlsClient::Sent(bool ok) { return ok ? true : Fail(kZcpErrSendFailed, "Failed to send the command."); }

// Kind 0 asks for no particular kind of result. The content is not read: that a result came is the
// success.
bool DlsClient::WaitForAnyResult() {
    return client_->WaitForResult(0, timeoutMs_, abort_, &error_) != nullptr;
}

// Null, the default, stands for an argument the command does not have. The public methods
// therefore turn a caller's null into an empty string, which keeps the argument in its place.
bool DlsClient::Command(const char* name, const char* a, const char* b, const char* c) {
    if (!client_) return Fail(kZcpErrSendFailed, "No instrument link.");
    return Sent(client_->SendCommand(name, a, b, c));
}

// The schedule name leads the block and after follows it unchanged. Without a client this answers
// false, and the && in the callers then keeps the waits from using the null pointer.
bool DlsClient::BinaryCommand(const char* name, const char* schedule, const std::vector<uint8_t>& after) {
    if (!client_) return Fail(kZcpErrSendFailed, "No instrument link.");
    std::vector<uint8_t> block;
    PutString(block, schedule ? schedule : "");
    block.insert(block.end(), after.begin(), after.end());
    return Sent(client_->SendDataCommand(name, kDlsBlockDataType, block.data(), uint32_t(block.size())));
}

// ---- commands answered by one result --------------------------------------------------

bool DlsClient::DlsInstallSensor(const char* a, const char* b, const char* c) {
    return Command("DlsInstallSensor", a ? a : "", b ? b : "", c ? c : "") && WaitForAnyResult();
}

bool DlsClient::DlsUninstallSensor(const char* name) {
    return Command("DlsUninstallSensor", name ? name : "") && WaitForAnyResult();
}

bool DlsClient::DlsRemoveSchedule(const char* schedule) {
    return Command("DlsRemoveSchedule", schedule ? schedule : "") && WaitForAnyResult();
}

bool DlsClient::DlsAddSchedule(const char* schedule) {
    return Command("DlsAddSchedule", schedule ? schedule : "") && WaitForAnyResult();
}

bool DlsClient::DlsInsertScheduleStep(const char* schedule, uint16_t index, const DlsStep& step) {
    return BinaryCommand("DlsInsertScheduleStep", schedule, StepBlock(index, step)) && WaitForAnyResult();
}

bool DlsClient::DlsModifyScheduleStep(const char* schedule, uint16_t index, const DlsStep& step) {
    return BinaryCommand("DlsModifyScheduleStep", schedule, StepBlock(index, step)) && WaitForAnyResult();
}

bool DlsClient::DlsRemoveScheduleStep(const char* schedule, uint16_t index) {
    std::vector<uint8_t> b;
    PutU16(b, index);
    return BinaryCommand("DlsRemoveScheduleStep", schedule, b) && WaitForAnyResult();
}

bool DlsClient::DlsMoveScheduleStep(const char* schedule, uint16_t from, uint16_t to) {
    std::vector<uint8_t> b;
    PutU16(b, from);
    PutU16(b, to);
    return BinaryCommand("DlsMoveScheduleStep", schedule, b) && WaitForAnyResult();
}

bool DlsClient::DlsAddStepJob(const char* schedule, uint16_t step, const DlsJob& job) {
    std::vector<uint8_t> b;
    PutU16(b, step);
    PutString(b, job.text);
    PutU16(b, job.value);
    return BinaryCommand("DlsAddStepJob", schedule, b) && WaitForAnyResult();
}

// Jobs added before a failure are not taken back. An empty list sends nothing and answers true.
bool DlsClient::DlsAddStepJobs(const char* schedule, uint16_t step, const std::vector<DlsJob>& jobs) {
    for (const DlsJob& job : jobs) {
        if (!DlsAddStepJob(schedule, step, job)) return false;
    }
    return true;
}

bool DlsClient::DlsRemoveStepJobs(const char* schedule, uint16_t step) {
    std::vector<uint8_t> b;
    PutU16(b, step);
    return BinaryCommand("DlsRemoveStepJobs", schedule, b) && WaitForAnyResult();
}

// ---- counted streams ---------------------------------------------------------------------

// After the command went out: the count (a first fragment of kind 6), then one result
// per item until the last fragment. The sensor list (strictCount) waits through the
// client's result wait and accepts the end only after all items.
template <typename Item, typename Decode>
bool DlsClient::ReadCountedList(std::vector<Item>& list, uint8_t itemKind, bool strictCount, Decode decode) {
    // On a failure further down, the list keeps the items decoded so far, so callers must go by
    // the result and not by the list.
    list.clear();
    ZcpPacket* first = client_->WaitForResult(0, timeoutMs_, abort_, &error_);
    if (!first) return false;
    uint16_t count = 0;
    if (!(first->Subtype() & kZcpResult_FirstFragment) ||
        ZcpResultKind(first->Subtype()) != kCountKind || !first->ReadUInt16(&count)) {
        return Fail(kZcpErrInvalidResponse, "Invalid response.");
    }
    list.reserve(count);
    for (;;) {
        ZcpPacket* p = nullptr;
        if (strictCount) {
            // Once the count is reached the closing fragment is due, so the wait no longer insists
            // on the item kind.
            p = client_->WaitForResult(list.size() < count ? itemKind : 0, timeoutMs_, abort_, &error_);
            if (!p) return false;
        } else {
            p = client_->WaitForPacket(kZcp_ResultPacket, timeoutMs_, abort_);
            if (!p) return Fail(kZcpErrTimeout, "Response timeout.");
            const uint8_t subtype = p->Subtype();
            // This path waits for raw result packets, so it has to unpack an error itself. The
            // code, when flagged, comes before the text and must be read first. For an unknown
            // command the fixed code replaces the one carried.
            if (subtype & kZcpResult_Error) {
                uint32_t code = 0;
                if (subtype & kZcpResult_ErrorHasCode) p->ReadUInt32(&code);
                std::string text = (subtype & kZcpResult_ErrorUnknownCommand) ? "Unknown command :" : "";
                if (const char* carried = p->ReadStringInPlace()) text += carried;
                if (subtype & kZcpResult_ErrorUnknownCommand) code = kZcpErrUnknownCommand;
                return Fail(code, text.c_str());
            }
        }
        const uint8_t subtype = p->Subtype();
        // The closing fragment carries no item. If it comes after 3 of 5 announced items, the
        // strict list fails, while the others succeed with 3.
        if (subtype & kZcpResult_LastFragment) {
            if (strictCount && list.size() < count) return Fail(kZcpErrInvalidResponse, "Invalid response.");
            return true;
        }
        // An item beyond the announced count is refused, so the list cannot outgrow what was
        // reserved.
        if (list.size() >= count || ZcpResultKind(subtype) != itemKind) {
            return Fail(kZcpErrInvalidResponse, "Invalid response.");
        }
        // A named result starts with a name; it is read past so that the decoder begins at the
        // item's first field.
        if (subtype & kZcpResult_Named) p->ReadStringInPlace();
        Item item;
        if (!decode(*p, item)) return Fail(kZcpErrInvalidResponse, "Invalid response.");
        list.push_back(std::move(item));
    }
}

namespace {

// An empty name makes the whole list fail; an empty description is accepted.
bool DecodeName(ZcpPacket& p, DlsNameEntry& e) {
    return ReadText(p, &e.name) && !e.name.empty() && ReadText(p, &e.description);
}

// The same field order as StepBlock writes, without the index. jobs stays empty.
bool DecodeStep(ZcpPacket& p, DlsStep& s) {
    return p.ReadUInt32(&s.values[0]) && p.ReadUInt32(&s.values[1]) && p.ReadUInt32(&s.values[2]) &&
           ReadText(p, &s.texts[0]) && ReadText(p, &s.texts[1]);
}

bool DecodeJob(ZcpPacket& p, DlsJob& j) { return ReadText(p, &j.text) && p.ReadUInt16(&j.value); }

}  // namespace

bool DlsClient::DlsGetInputDriverList(std::vector<DlsNameEntry>& list) {
    error_.Clear();
    return Command("DlsGetInputDriverList") && ReadCountedList(list, kTextKind, false, DecodeName);
}

bool DlsClient::DlsGetInputPortList(std::vector<DlsNameEntry>& list) {
    error_.Clear();
    return Command("DlsGetInputPortList") && ReadCountedList(list, kTextKind, false, DecodeName);
}

// The first two texts must not be empty; the third may be.
bool DlsClient::DlsGetSensorList(std::vector<DlsSensorEntry>& list) {
    auto decode = [](ZcpPacket& p, DlsSensorEntry& e) {
        return ReadText(p, &e.texts[0]) && !e.texts[0].empty() && ReadText(p, &e.texts[1]) &&
               !e.texts[1].empty() && ReadText(p, &e.texts[2]);
    };
    return Command("DlsGetSensorList") && ReadCountedList(list, kTextKind, true, decode);
}

// The steps come without their jobs, which DlsGetStepJobs reads one step at a time.
bool DlsClient::DlsGetScheduleSteps(const char* schedule, std::vector<DlsStep>& steps) {
    return Command("DlsGetScheduleSteps", schedule ? schedule : "") &&
           ReadCountedList(steps, kBlockKind, false, DecodeStep);
}

bool DlsClient::DlsGetStepJobs(const char* schedule, uint16_t step, std::vector<DlsJob>& jobs) {
    std::vector<uint8_t> b;
    PutU16(b, step);
    return BinaryCommand("DlsGetStepJobs", schedule, b) && ReadCountedList(jobs, kBlockKind, false, DecodeJob);
}

// The names are read from one result until its payload is used up, and copied out before the first
// request for steps goes over the same client. Ten schedules thus take eleven commands. If a step
// request fails, the list keeps every name, but later schedules have no steps.
bool DlsClient::DlsGetScheduleList(std::vector<DlsSchedule>& list) {
    list.clear();
    if (!Command("DlsGetScheduleList")) return false;
    ZcpPacket* p = client_->WaitForResult(kTextKind, timeoutMs_, abort_, &error_);
    if (!p) return false;
    if (p->Subtype() & kZcpResult_Named) p->ReadStringInPlace();
    while (p->Remaining() > 0) {
        DlsSchedule s;
        const char* name = p->ReadStringInPlace();
        if (name) s.name = name;
        list.push_back(std::move(s));
        if (!name) break;  // a truncated string ends the list as an empty name
    }
    for (DlsSchedule& s : list) {
        if (!DlsGetScheduleSteps(s.name.c_str(), s.steps)) return false;
    }
    return true;
}

}  // namespace tessaro
