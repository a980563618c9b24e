// The fixed per-kind rules by which the shell turns typed values into plain numbers
// of a given width (set-up parameters read as 8- and 16-bit integers, doubles).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "records/zts_types.h"

namespace tessaro {
namespace {

ZtsValue Make(const std::function<void(ZtsValue&)>& set) {
    ZtsValue v;
    set(v);
    return v;
}

TEST(ZtsValueConversions, NarrowIntegersFollowTheTable) {
    struct Case {
        const char* legend;
        ZtsValue value;
        int8_t int8;
        int16_t int16;
    } cases[] = {
        {"double 127.5 rounds to 128, which wraps to -128", ZtsValue(127.5), -128, 128},
        {"double -0.5 rounds away from zero", ZtsValue(-0.5), -1, -1},
        {"double 0.49 rounds to 0", ZtsValue(0.49), 0, 0},
        {"float 2.5 rounds to 3", ZtsValue(2.5f), 3, 3},
        {"int8 -1 is sign-extended to 16 bits", Make([](ZtsValue& v) { v.SetChar(-1); }), -1, -1},
        {"uint8 255 is zero-extended to 16 bits", Make([](ZtsValue& v) { v.SetByte(255); }), -1,
         255},
        {"int32 keeps its low bits", ZtsValue(int32_t(0x12345678)), 0x78, 0x5678},
        {"text by the decimal reading", ZtsValue(" -300abc"), int8_t(-300 & 0xFF), -300},
        {"text without digits reads 0", ZtsValue("abc"), 0, 0},
        {"Time64 gives 0", Make([](ZtsValue& v) { v.SetTime64(123456789); }), 0, 0},
        {"no data gives 0", ZtsValue(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.ToInt8(), c.int8) << c.legend;
        EXPECT_EQ(c.value.ToInt16(), c.int16) << c.legend;
    }
}

TEST(ZtsValueConversions, Int64SignExtendsSignedKinds) {
    // The signed 32-bit kind is sign-extended (-1 stays -1, not 4294967295); the
    // unsigned one is zero-extended; Int64 gives its 64 bits. A Time64 is read as a
    // time: ToInt64 answers 0 for it and ToTime64 its microseconds.
    EXPECT_EQ(ZtsValue(int32_t(-1)).ToInt64(), -1);
    EXPECT_EQ(ZtsValue(uint32_t(0xFFFFFFFFu)).ToInt64(), 4294967295LL);
    const ZtsValue time = Make([](ZtsValue& v) { v.SetTime64(-7); });
    EXPECT_EQ(time.ToInt64(), 0);
    EXPECT_EQ(time.ToTime64(), -7);
    EXPECT_EQ(Make([](ZtsValue& v) { v.SetInt64(int64_t(1) << 40); }).ToInt64(), int64_t(1) << 40);
}

TEST(ZtsValueConversions, FloatAndDoubleFollowTheTable) {
    EXPECT_EQ(ZtsValue(uint32_t(0xFFFFFFFFu)).ToDouble(), 4294967295.0);
    EXPECT_EQ(Make([](ZtsValue& v) { v.SetTime64(86400000000LL); }).ToDouble(), 86400000000.0);
    EXPECT_EQ(Make([](ZtsValue& v) { v.SetQword(~0ull); }).ToDouble(), 18446744073709551615.0);
    EXPECT_EQ(ZtsValue("2.5e1").ToFloat(), 25.0f);
    EXPECT_EQ(ZtsValue(0.1).ToFloat(), float(0.1));
    // No data is the default quiet NaN: negative sign bit.
    const double none = ZtsValue().ToDouble();
    EXPECT_TRUE(std::isnan(none));
    EXPECT_TRUE(std::signbit(none));
    EXPECT_TRUE(std::isnan(ZtsValue().ToFloat()));
    EXPECT_TRUE(std::signbit(ZtsValue().ToFloat()));
}

}  // namespace
}  // namespace tessaro
