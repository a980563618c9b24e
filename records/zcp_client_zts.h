// ZCP client operations that speak in ZTS records and definitions. They take the client
// and live beside the ZTS code, so the protocol library builds and links without it.
// Failures come back as false/null with the reason in error, as for the client itself.
#pragma once

#include <cstdint>
#include <memory>

#include "records/zts_record.h"
#include "records/zts_types.h"
#include "zcp/zcp_client.h"

namespace tessaro {

// The named variable into a record (its definition decides how the value is stored).
bool ZcpGetValue(ZcpClient& client, const char* name, ZtsRecord& record, uint32_t milliseconds,
                 IAbortHandler* abort, ErrorEntry* error);
// The record's bytes as the named variable's custom data.
bool ZcpSetValue(ZcpClient& client, const char* name, const ZtsRecord& record,
                 uint32_t milliseconds, IAbortHandler* abort, ErrorEntry* error);
// The structure definition the instrument gives for a name ('getInfo'), owned by the
// caller, or null.
std::unique_ptr<ZtsStructureDef> ZcpGetTypeInfo(ZcpClient& client, const char* name,
                                                uint32_t milliseconds, IAbortHandler* abort,
                                                ErrorEntry* error);

}  // namespace tessaro
