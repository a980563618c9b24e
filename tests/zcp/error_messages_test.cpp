// The codes that the ZCP services name themselves are those of the error table's messages.
#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "zcp/fls_client.h"
#include "zcp/zcp_file_transfer.h"

namespace tessaro {

namespace {

// Looks up from message to code, because the reverse is not unique: `kTransferErrFileRead` appears
// in three rows, each with a different message. A new message that shares a code needs its own row
// here.
TEST(ZcpErrorMessages, ServiceCodesHaveTheirMessagesInTheTable) {
    struct Case {
        uint32_t code;
        ErrorId message;  // one of the code's messages
    } cases[] = {
        {kFlsErrTargetNotFound, ErrorId::FlsTargetNotFound},
        {kTransferErrWriteData, ErrorId::TransferWriteData},
        {kTransferErrInvalidOffset, ErrorId::TransferInvalidOffset},
        {kTransferErrFileRead, ErrorId::TransferFileRead},
        {kTransferErrFileRead, ErrorId::TransferVerifyRead},
        {kTransferErrFileRead, ErrorId::TransferServiceRead},
        {kTransferErrAbortFailed, ErrorId::TransferAbortFailed},
        {kTransferErrCloseFailed, ErrorId::TransferCloseFailed},
        {kTransferErrFileWrite, ErrorId::TransferFileWrite},
        {kTransferErrInconsistency, ErrorId::TransferInconsistency},
        {kTransferErrTimeout, ErrorId::TransferTimeout},
        {kZcpErrTimeout, ErrorId::TransferResponseTimeout},
    };
    // Prints the message name on failure, since the code alone could not tell the three file-read
    // rows apart.
    for (const Case& c : cases) EXPECT_EQ(ErrorCode(c.message), c.code) << ErrorInfo(c.message).name;
    // Compares the characters; `EXPECT_EQ` on C strings would compare addresses.
    EXPECT_STREQ(kTransferTextTimeout, "Communication timeout.");
}

}  // namespace

}  // namespace tessaro
