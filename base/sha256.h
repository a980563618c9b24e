// SHA-256 (FIPS 180-4) and PBKDF2 with HMAC-SHA-256 (RFC 8018): the digests the
// programs keep of texts that must not be stored in the clear (access codes). Pure
// functions, any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(const void* data, size_t size);
Sha256Digest Sha256(std::string_view text);
Sha256Digest HmacSha256(std::string_view key, const void* data, size_t size);
// The derived key of the given length; empty for zero iterations.
std::vector<uint8_t> Pbkdf2Sha256(std::string_view password, const std::vector<uint8_t>& salt,
                                  uint32_t iterations, size_t length);

// Lower-case hexadecimal text of bytes, and back (false for an odd length or a
// character that is no hexadecimal digit).
std::string ToHex(const uint8_t* data, size_t size);
bool FromHex(std::string_view text, std::vector<uint8_t>& out);

}  // namespace tessaro
