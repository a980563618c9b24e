/*
 * Scans the table from the top, so 514 yields ZcpInvalidResponseFormat.
 */
#include "base/error_codes.h"

namespace tessaro {

const ErrorMessage* FindErrorMessage(uint32_t code) {
    for (const ErrorMessage& m : kErrorMessages) {
        if (m.code == code) return &m;
    }
    return nullptr;
}

}  // namespace tessaro
