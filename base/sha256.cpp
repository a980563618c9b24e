/*
 * Computes SHA-256 digests, builds HMAC and PBKDF2 on top of them, and converts bytes to and from
 * hexadecimal text. Sha256State gathers input in a 64-byte block and runs Compress each time it
 * fills; Finish then pads and reads out the digest. HmacKeys prepares the padded keys once, and
 * its Mac hashes twice with a fresh Sha256State each time, so Pbkdf2Sha256 can reuse one HmacKeys
 * for all its iterations.
 */
#include "base/sha256.h"

#include <algorithm>
#include <cstring>

namespace tessaro {

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must stay within 1 to 31: with 0 the left shift would be by 32 bits, which is undefined for a
// 32-bit value.
constexpr uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Between calls used_ stays below 64, since a full block is compressed at once. Finish pads
// through the same buffer and changes h_, so each object serves a single message.
class Sha256State {
public:
    // Splitting the input over several calls gives the same digest as one call. A size of 0 skips
    // the loop, so data is not read.
    void Add(const uint8_t* data, size_t size) {
        length_ += uint64_t(size);
        while (size > 0) {
            const size_t take = std::min(size, sizeof block_ - used_);
            std::memcpy(block_ + used_, data, take);
            used_ += take;
            data += take;
            size -= take;
            if (used_ == sizeof block_) {
                Compress();
                used_ = 0;
            }
        }
    }
    Sha256Digest Finish() {
        // Taken before padding, because Add also counts the padding bytes in length_.
        const uint64_t bits = length_ * 8;
        const uint8_t one = 0x80;
        Add(&one, 1);
        // Zeros run up to byte 56 of a block, leaving 8 for the bit length. A 3-byte message needs
        // 52 zeros after the 0x80; a 60-byte one fills its block with 3, then puts 56 in another.
        const uint8_t zero = 0;
        while (used_ != 56) Add(&zero, 1);
        uint8_t tail[8];
        for (int i = 0; i < 8; ++i) tail[i] = uint8_t(bits >> (56 - 8 * i));
        Add(tail, 8);
        Sha256Digest out{};
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j) out[size_t(4 * i + j)] = uint8_t(h_[i] >> (24 - 8 * j));
        return out;
    }

private:
    void Compress() {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(block_[4 * i]) << 24 | uint32_t(block_[4 * i + 1]) << 16 |
                   uint32_t(block_[4 * i + 2]) << 8 | uint32_t(block_[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6],
                 h = h_[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) +
                                ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            const uint32_t t2 =
                (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the old state, rather than replacing it, chains this block to the ones before.
        h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e, h_[5] += f, h_[6] += g,
            h_[7] += h;
    }

    uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint8_t block_[64] = {};
    size_t used_ = 0;
    uint64_t length_ = 0;
};

}  // namespace

Sha256Digest Sha256(const void* data, size_t size) {
    Sha256State s;
    s.Add(static_cast<const uint8_t*>(data), size);
    return s.Finish();
}

Sha256Digest Sha256(std::string_view text) { return Sha256(text.data(), text.size()); }

namespace {

// The two padded keys of HMAC (RFC 2104): the key, hashed first when longer than a block.
struct HmacKeys {
    uint8_t inner[64];
    uint8_t outer[64];
    explicit HmacKeys(std::string_view key) {
        // The zero fill pads a short key to 64 bytes; a key of exactly 64 is used as is, and one
        // of 65 becomes its 32-byte digest plus 32 zeros.
        uint8_t k[64] = {};
        if (key.size() > sizeof k) {
            const Sha256Digest d = Sha256(key);
            std::memcpy(k, d.data(), d.size());
        } else {
            std::memcpy(k, key.data(), key.size());
        }
        for (size_t i = 0; i < sizeof k; ++i) {
            inner[i] = uint8_t(k[i] ^ 0x36);
            outer[i] = uint8_t(k[i] ^ 0x5c);
        }
    }
    // Hashes the inner key and the message, then the outer key and that digest. The optional
    // second piece follows data directly, which spares the caller a joined buffer.
    Sha256Digest Mac(const uint8_t* data, size_t size, const uint8_t* more = nullptr,
                     size_t moreSize = 0) const {
        Sha256State in;
        in.Add(inner, sizeof inner);
        in.Add(data, size);
        if (more) in.Add(more, moreSize);
        const Sha256Digest first = in.Finish();
        Sha256State out;
        out.Add(outer, sizeof outer);
        out.Add(first.data(), first.size());
        return out.Finish();
    }
};

}  // namespace

Sha256Digest HmacSha256(std::string_view key, const void* data, size_t size) {
    return HmacKeys(key).Mac(static_cast<const uint8_t*>(data), size);
}

std::vector<uint8_t> Pbkdf2Sha256(std::string_view password, const std::vector<uint8_t>& salt,
                                  uint32_t iterations, size_t length) {
    std::vector<uint8_t> out;
    if (iterations == 0) return out;
    const HmacKeys keys(password);
    for (uint32_t block = 1; out.size() < length; ++block) {
        // The block number, counted from 1, is hashed after the salt as four big-endian bytes, so
        // each block starts from its own input.
        const uint8_t index[4] = {uint8_t(block >> 24), uint8_t(block >> 16), uint8_t(block >> 8),
                                  uint8_t(block)};
        Sha256Digest u = keys.Mac(salt.data(), salt.size(), index, sizeof index);
        Sha256Digest t = u;
        // The Mac above already counts as one iteration, so with iterations at 1 this loop is
        // skipped.
        for (uint32_t i = 1; i < iterations; ++i) {
            u = keys.Mac(u.data(), u.size());
            for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
        }
        // The last block may be cut: a length of 40 takes 32 bytes, then 8.
        const size_t take = std::min(t.size(), length - out.size());
        out.insert(out.end(), t.begin(), t.begin() + long(take));
    }
    return out;
}

std::string ToHex(const uint8_t* data, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        s.push_back(kDigits[data[i] >> 4]);
        s.push_back(kDigits[data[i] & 15]);
    }
    return s;
}

bool FromHex(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    if (text.size() % 2 != 0) return false;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) {
            // Drops the bytes decoded so far, so a failure leaves no partial output.
            out.clear();
            return false;
        }
        out.push_back(uint8_t(hi << 4 | lo));
    }
    return true;
}

}  // namespace tessaro
