// Drives the ZCP client's reply decoding with scripted instrument replies: short and
// full system information, one-packet and fragmented values, values into records,
// 'getInfo' structures, status packets. The client reads a framing reader over an
// in-memory stream; its requests go to a second stream and are not looked at.
//
// Input: one byte n, then n operation bytes (which calls to make, in order), then the
// replies, each as type, subtype, uint16 length (little-endian, cut to what is left) and
// payload; every reply is framed and checksummed by ZcpWriter so the decoders, not the
// framing, see the fuzzed bytes. A wait ends as soon as the script is used up.
//
// What a call hands out must be sound: texts end inside their fields, a full system
// information writes and reads back the same, an assembled value has the announced size
// with zeros past the used part, a value stored into a record fits it, a structure
// definition writes out and reads back, status blocks are read only in full.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/byte_io.h"
#include "records/zcp_client_zts.h"
#include "records/zts_binary.h"
#include "records/zts_record.h"
#include "tests/support/zcp_test_streams.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"
#include "zcp/zcp_status.h"

using namespace tessaro;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A reader that says when the script is used up: the last poll found nothing and the
// stream holds no more bytes.
class ScriptReader final : public IZcpReader {
public:
    ScriptReader(ZcpReader& inner, RecordingStream& stream) : inner_(inner), stream_(stream) {}
    bool WaitForPacket(uint16_t) override { return Note(inner_.WaitForPacket(0)); }
    bool Poll() override { return Note(inner_.Poll()); }
    ZcpPacket* GetPacket() override { return inner_.GetPacket(); }
    void Flush() override {}  // the script's replies stay for the next call
    bool Exhausted() const { return exhausted_; }

private:
    bool Note(bool ready) {
        exhausted_ = !ready && stream_.Done();
        return ready;
    }
    ZcpReader& inner_;
    RecordingStream& stream_;
    bool exhausted_ = false;
};

// Ends every wait once the script is used up, so no call sleeps out its time-out.
class ScriptAbort final : public IAbortHandler {
public:
    explicit ScriptAbort(const ScriptReader& reader) : reader_(reader) {}
    bool IsAborted(uint32_t) override { return reader_.Exhausted(); }

private:
    const ScriptReader& reader_;
};

// A text of a fixed field ends inside it.
void CheckField(const char* field, size_t size) { Check(std::memchr(field, 0, size) != nullptr); }

void CheckShortInfo(const ZcpShortSystemInfo& s) {
    CheckField(s.systemName, sizeof s.systemName);
    CheckField(s.secondText, sizeof s.secondText);
}

void CheckSystemInfo(const ZcpSystemInfo& info) {
    std::vector<uint8_t> block(65535);
    ByteWriter writer(block.data(), block.size());
    if (!info.Write(writer)) return;  // texts of a full-size packet may not fit one block
    ByteReader reader(block.data(), writer.Offset());
    ZcpSystemInfo back;
    Check(back.Read(reader) && reader.Remaining() == 0);
    for (int i = 0; i < 5; ++i) Check(info.texts[i] == back.texts[i]);
    Check(back.definitionVersion == info.definitionVersion);
    Check(back.serviceList.GetCount() == info.serviceList.GetCount());
    Check(info.serviceList.GetCount() == 0 ||
          std::memcmp(back.serviceList.GetData(), info.serviceList.GetData(), size_t(info.serviceList.GetCount())) == 0);
    Check(back.informationTime == info.informationTime && back.clockOffset == info.clockOffset);
}

// True when the writer has an encoding for the definition and everything in it: the
// reader also accepts members of kinds it cannot write (no data, info, custom data).
bool Encodable(const ZtsTypeDef& def) {
    if (IsZtsScalarKind(def.Kind()) || def.code == kZtsString || def.code == kZtsFixedString) return true;
    if (const auto* a = dynamic_cast<const ZtsArrayDef*>(&def)) return a->element && Encodable(*a->element);
    if (const auto* s = dynamic_cast<const ZtsStructureDef*>(&def)) {
        for (const ZtsMember& m : s->members)
            if (!m.def || !Encodable(*m.def)) return false;
        return true;
    }
    return false;
}

// A structure the client hands out encodes again, and reads back with its members.
void CheckStructure(const ZtsStructureDef& def) {
    uint32_t definitionBytes = 0, textBytes = 0;
    ZtsDefBuffer item;
    if (!Encodable(def) || !MeasureZtsStructure(def, definitionBytes, textBytes)) return;
    Check(item.InitItem(definitionBytes, textBytes) && def.Write(item));
    std::unique_ptr<ZtsStructureDef> back = ReadZtsStructureItem(item.Data(), item.Capacity());
    Check(back != nullptr && back->members.size() == def.members.size() && back->size == def.size);
    for (size_t i = 0; i < def.members.size(); ++i) Check(back->members[i].name == def.members[i].name);
}

// The script's replies, framed as an instrument sends them.
std::vector<uint8_t> FrameReplies(const uint8_t* data, size_t size) {
    RecordingStream sink;
    ZcpWriter writer;
    writer.Attach(&sink);
    while (size >= 4) {
        const uint8_t type = data[0], subtype = data[1];
        size_t length = size_t(data[2] | data[3] << 8);
        data += 4;
        size -= 4;
        if (length > size) length = size;
        writer.Send(type, subtype, data, uint16_t(length));
        data += length;
        size -= length;
    }
    return sink.All();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t opCount = std::min<size_t>(data[0] % 9, size - 1);
    const uint8_t* ops = data + 1;
    RecordingStream in;
    in.input = FrameReplies(data + 1 + opCount, size - 1 - opCount);
    RecordingStream out;
    ZcpReader framing;
    framing.Attach(&in, 65535 + 6);  // room for the largest fragment
    ZcpWriter requests;
    requests.Attach(&out);
    ScriptReader reader(framing, in);
    ScriptAbort abort(reader);
    ZcpClient client;
    client.Attach(&reader, &requests);
    ZcpStatusChannel status;  // fed by hand: no router, no pump thread

    constexpr uint32_t kWaitMs = 50;
    for (size_t i = 0; i < opCount; ++i) {
        ErrorEntry error;
        switch (ops[i] % 8) {
        case 0: {
            ZcpShortSystemInfo s{};
            if (client.GetShortSystemInfo(&s, kWaitMs, &abort, 0)) CheckShortInfo(s);
            break;
        }
        case 1: {
            ZcpSystemInfo info;
            if (client.GetSystemInfo(info, kWaitMs, &abort, &error, 0)) CheckSystemInfo(info);
            CheckShortInfo(client.ShortInfo());
            break;
        }
        case 2: {
            ByteArray value;
            uint8_t kind = 0;
            if (client.GetValueBytes("v", value, &kind, kWaitMs, &abort, &error)) Check(kind <= 15);
            break;
        }
        case 3: {
            // Custom data of a fixed size, and a scalar into a primitive record.
            ZtsTypeDef blob(kZtsCustomData, 4100);
            ZtsRecord record(&blob);
            if (ZcpGetValue(client, "v", record, kWaitMs, &abort, &error))
                Check(record.GetSize() == 4100 && record.GetData() != nullptr);
            // A scalar of any kind into a double and into a time, shown as text.
            for (uint8_t kind : {kZtsDouble, kZtsTime64}) {
                ZtsTypeDef def(kind, 8);
                uint8_t storage[8] = {};
                ZtsRecord scalar(&def, storage, 8);
                ZtsValue v;
                char text[ZtsValue::kZtsTextBufferSize];
                if (ZcpGetValue(client, "v", scalar, kWaitMs, &abort, &error) && scalar.GetValue(v))
                    Check(std::strlen(v.ToText(text)) < sizeof text);
            }
            break;
        }
        case 4: {
            std::unique_ptr<ZtsStructureDef> def = ZcpGetTypeInfo(client, "v", kWaitMs, &abort, &error);
            if (def) CheckStructure(*def);
            break;
        }
        case 5: {
            // A large set goes out in chunks, each answered by a result.
            std::vector<uint8_t> bytes(5000, 0x5A);
            client.SetValueBytes("v", bytes.data(), uint32_t(bytes.size()), kWaitMs, &abort, &error);
            break;
        }
        case 6: {
            // Status packets as the channel's pump would hand them over.
            ZcpPacket* packet = client.WaitForPacket(kZcp_StatusPacket, kWaitMs, &abort);
            if (packet) status.OnPacket(*packet);
            uint8_t state[kZcpStatusStateSize], record[kZcpStatusRecordSize], report[kZcpStatusReportSize];
            status.GetState(state);
            status.GetStatusRecord(record);
            status.GetReport(report);
            Check(status.LastErrorText().size() < 65535);
            break;
        }
        default: {
            // Any result: an error reply's code and text, or the value's packet.
            client.WaitForResult(0, kWaitMs, &abort, &error);
            break;
        }
        }
    }
    return 0;
}
