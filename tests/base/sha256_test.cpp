// SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256 against the published test vectors
// (FIPS 180-4 examples, RFC 4231-style HMAC, RFC 7914 section 11), and the hex texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/sha256.h"

namespace tessaro {
namespace {

std::string Hex(const Sha256Digest& d) { return ToHex(d.data(), d.size()); }

TEST(Sha256, DigestsOfTheStandardMessages) {
    EXPECT_EQ(Hex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex(Sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks: the padding spills into a second one.
    EXPECT_EQ(Hex(Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    const std::string million(1000000, 'a');
    EXPECT_EQ(Hex(Sha256(million)),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Hex(HmacSha256("key", fox.data(), fox.size())),
              "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
}

TEST(Sha256, Pbkdf2OfTheRfcVectors) {
    const std::vector<uint8_t> one = Pbkdf2Sha256("passwd", {'s', 'a', 'l', 't'}, 1, 64);
    EXPECT_EQ(ToHex(one.data(), one.size()),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    // Many iterations chained: the published 4096-iteration vector (the RFC's 80000-iteration
    // one proves nothing more and costs seconds under the sanitizers).
    const std::vector<uint8_t> many = Pbkdf2Sha256("password", {'s', 'a', 'l', 't'}, 4096, 32);
    EXPECT_EQ(ToHex(many.data(), many.size()),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    EXPECT_TRUE(Pbkdf2Sha256("x", {1}, 0, 32).empty());
}

TEST(Sha256, HexTextsBothWays) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(FromHex("00ff7Aa5", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0xFF, 0x7A, 0xA5}));
    EXPECT_EQ(ToHex(bytes.data(), bytes.size()), "00ff7aa5");
    EXPECT_FALSE(FromHex("abc", bytes));
    EXPECT_FALSE(FromHex("zz", bytes));
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace tessaro
