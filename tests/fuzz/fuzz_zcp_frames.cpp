// Feeds arbitrary bytes to the frame reader, in reads of varying size, and checks
// that every packet it hands out lies inside its receive buffer and is well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zcp/zcp_framing.h"
#include "zcp/zcp_router.h"
#include "tests/support/zcp_test_streams.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t step = data[0];
    const uint32_t bufferSize = 16u + (data[1] % 4) * 200u;  // small buffers reach the overflow paths
    RecordingStream stream;
    stream.input.assign(data + 2, data + size);
    stream.announceStep = step ? step : 1;
    ZcpReader reader;
    reader.Attach(&stream, bufferSize);
    ZcpPacketQueue queue(300);
    for (int polls = 0; polls < 100000; ++polls) {
        const bool ready = reader.Poll();
        if (!ready && stream.Done()) break;
        if (!ready) continue;
        ZcpPacket* p = reader.GetPacket();
        if (!p) abort();
        if (p->Type() == kZcp_AsciiPacket) {
            // A text line: the collected bytes and the zero that replaced the CR.
            if (p->Length() == 0 || p->Length() > bufferSize + 1u || p->Data()[p->Length() - 1] != 0) abort();
        } else if (p->Length() + 6u > bufferSize) {
            abort();  // a frame's header, payload and checksum fit the buffer
        }
        // Read the payload the way services do.
        while (p->ReadStringInPlace()) {
        }
        uint32_t v;
        p->ReadUInt32(&v);
        queue.Push(p->ReceiveTime(), p->Type(), p->Subtype(), p->Data(), p->Length());
    }
    ZcpPacket out;
    while (queue.Pop(out)) {
        char text[16];
        out.ReadStringInto(text, sizeof text);
    }
    return 0;
}
