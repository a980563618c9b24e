// Block coding of file transfers: LZO1X compression of the blocks an instrument sends,
// its safe decoder, and the Adler-32 sums of block checks.
//
// Every function here may be called from any thread; the work memory of the compressor
// belongs to its caller. Nothing allocates but LzoWorkMemory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaro {

// The most bytes LZO1X can make of n input bytes (its documented worst case).
inline constexpr size_t LzoCompressBound(size_t n) { return n + n / 16 + 64 + 3; }

// Work memory for LzoCompress; empty when it could not be had.
std::vector<uint8_t> LzoWorkMemory();

// Compresses n bytes with LZO1X-1 into out (room bytes, at least LzoCompressBound(n)).
// False when the library cannot start, the room is short or compression fails; the
// count of compressed bytes goes to outLength.
bool LzoCompress(const uint8_t* in, size_t n, uint8_t* out, size_t room, std::vector<uint8_t>& work,
                 size_t* outLength);

// Decodes LZO1X data into out, which must become exactly expected bytes. The decoder
// checks every read and write against the given lengths, so damaged input fails and
// never writes beyond out + expected.
bool LzoDecompress(const uint8_t* in, size_t n, uint8_t* out, size_t expected);

// The Adler-32 sum (RFC 1950) of the bytes.
uint32_t Adler32(const uint8_t* data, size_t n);

}  // namespace tessaro
