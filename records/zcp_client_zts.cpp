/*
 * Moves values and structure definitions between an instrument and the ZTS types through a ZCP
 * client. A value read takes one of two ways, chosen by the kind in the answer: custom data is
 * copied as raw bytes, while other kinds are parsed and converted to the record's type.
 */
#include "records/zcp_client_zts.h"

#include <cstring>

#include "base/text.h"
#include "records/zts_binary.h"
#include "records/zts_record.h"
#include "records/zts_types.h"

namespace tessaro {

namespace {

// Stores one value into a record of a primitive definition, converted to its type.
bool StoreValue(ZtsRecord& record, const ZtsValue& value) {
    const ZtsTypeDef* def = record.GetDefinition();
    // Composite and custom-data records have no single primitive type to convert to. The refusal
    // reaches the caller of ZcpGetValue as ZcpValueParseFailed.
    if (!def || def->IsComposite() || def->Kind() == kZtsCustomData || !record.GetData()) return false;
    return WriteZtsValue(record.GetData(), record.GetSize(), def->Kind(), def->size, value);
}

}  // namespace

bool ZcpGetValue(ZcpClient& client, const char* name, ZtsRecord& record, uint32_t milliseconds,
                         IAbortHandler* abort, ErrorEntry* error) {
    ByteArray bytes;
    uint8_t kind = 0;
    if (!client.GetValueBytes(name, bytes, &kind, milliseconds, abort, error)) return false;
    const ZtsTypeDef* def = record.GetDefinition();
    if (kind == kZtsCustomData) {
        // Raw bytes must match the definition's size exactly: 12 bytes for a 16-byte structure are
        // refused rather than filling part of it.
        if (!def || uint32_t(bytes.GetCount()) != def->size ||
            !record.CopyData(bytes.GetData(), uint32_t(bytes.GetCount()))) {
            SetError(error, ErrorId::ZcpInvalidDataFormat);
            return false;
        }
        return true;
    }
    ZtsValue value;
    const uint32_t n = uint32_t(bytes.GetCount());
    // The value is read by the kind the instrument answered and written by the record's own kind;
    // the two may differ.
    if (!ReadZtsValue(bytes.GetData(), n, kind, uint16_t(n), value) || !StoreValue(record, value)) {
        SetError(error, ErrorId::ZcpValueParseFailed);
        return false;
    }
    return true;
}

bool ZcpSetValue(ZcpClient& client, const char* name, const ZtsRecord& record, uint32_t milliseconds,
                         IAbortHandler* abort, ErrorEntry* error) {
    return client.SetValueBytes(name, record.GetData(), record.GetSize(), milliseconds, abort, error);
}

std::unique_ptr<ZtsStructureDef> ZcpGetTypeInfo(ZcpClient& client, const char* name, uint32_t milliseconds,
                                                        IAbortHandler* abort, ErrorEntry* error) {
    if (!client.SendGetVarInfo(name)) {
        SetError(error, ErrorId::ZcpGetInfoSendFailed);
        return nullptr;
    }
    ZcpPacket* packet = client.WaitForResult(kZtsInfo, milliseconds, abort, error);
    if (!packet) return nullptr;
    const char* answered = packet->ReadStringInPlace();
    // The answer must repeat the requested name, ignoring case. The kind byte is only looked at,
    // not consumed, because ReadZtsStructureItem is given the item from that byte on; Remaining is
    // tested before the byte is touched.
    if (!answered || TextDiffersNoCase(answered, name) || packet->Remaining() < 1 ||
        packet->Cursor()[0] != kZtsStructure) {
        SetError(error, ErrorId::ZcpInvalidGetInfoResponse);
        return nullptr;
    }
    std::unique_ptr<ZtsStructureDef> def = ReadZtsStructureItem(packet->Cursor(), packet->Remaining());
    if (!def) {
        SetError(error, ErrorId::ZcpInvalidZtsGetInfoResponse);
        return nullptr;
    }
    return def;
}

}  // namespace tessaro
