/*
 * Checks the conversion of numbers to big-endian bytes and back, both through MatFunc, where each
 * byte is one element, and through the kernels PackScaledInteger and UnpackScaledInteger. A value
 * is cut towards zero and held within the range of its byte count before it is split. The signed
 * range is shifted by one from two's complement: n bytes reach from -(2^(8n-1) - 1) up to
 * 2^(8n-1), so a lone top bit reads as a positive number.
 */
#include "math/packing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "math/console_capture.h"
#include "math/mat_func.h"

namespace KSVodoRoviv {
namespace {

using testing::CapturedLines;
using testing::Gbk;

// One value with the bytes it packs to and the number those bytes give back, which differs from
// value wherever cutting or a bound applies.
struct PackCase {
  double value;
  int bytes;
  bool isSigned;
  std::vector<double> packed;
  double readBack;
};

TEST(Packing, BytesAndReadBack) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // With two signed bytes, 32768.9 is cut to 32768 and fits as 80 00, while -32768 is held at
  // -32767, stored as 65536 - 32767 = 32769, or 80 01. NaN takes the lowest bound: -32767 signed,
  // 0 unsigned.
  const PackCase cases[] = {
      {32768.9, 2, true, {0x80, 0x00}, 32768},
      {-32768, 2, true, {0x80, 0x01}, -32767},
      {-1.7, 2, true, {0xFF, 0xFF}, -1},
      {40000, 2, true, {0x80, 0x00}, 32768},
      {9999.99, 2, true, {0x27, 0x0F}, 9999},
      {16777216, 3, false, {0xFF, 0xFF, 0xFF}, 16777215},
      {-5, 3, false, {0, 0, 0}, 0},
      {nan, 2, true, {0x80, 0x01}, -32767},
      {nan, 2, false, {0, 0}, 0},
      {128, 1, true, {0x80}, 128},
      {-127, 1, true, {0x81}, -127},
      {2147483648.0, 4, true, {0x80, 0, 0, 0}, 2147483648.0},
      {-2147483647.0, 4, true, {0x80, 0, 0, 1}, -2147483647.0},
      {4294967295.0, 4, false, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
      // Beyond 64 bits a value takes the nearest bound, as a merely large one does.
      {1e300, 4, true, {0x80, 0, 0, 0}, 2147483648.0},
      {1e19, 2, true, {0x80, 0x00}, 32768},
      {inf, 3, true, {0x80, 0x00, 0x00}, 8388608},
      {inf, 3, false, {0xFF, 0xFF, 0xFF}, 16777215},
      {9223372036854775808.0, 4, false, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
      {-1e19, 2, true, {0x80, 0x01}, -32767},
      {-inf, 2, false, {0, 0}, 0},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.value);
    const MatFunc packed = MatFunc(std::vector<double>{c.value}, 1, 1).getBuff(c.bytes, c.isSigned);
    EXPECT_EQ(packed.data, c.packed);
    EXPECT_EQ(packed.getBuffBack(c.bytes, c.isSigned).data, std::vector<double>{c.readBack});
    // The byte kernels agree with the matrix face.
    uint8_t raw[4] = {};
    PackScaledInteger(c.value, c.bytes, c.isSigned, raw);
    for (int j = 0; j < c.bytes; ++j) EXPECT_EQ(raw[j], c.packed[static_cast<size_t>(j)]);
    // The cast to double is exact, as no value here needs more than 32 bits.
    EXPECT_EQ(static_cast<double>(UnpackScaledInteger(raw, c.bytes, c.isSigned)), c.readBack);
  }
}

TEST(Packing, OneByteSignedReadings) {
  // 0x80 is the one byte with its top bit set that reads as positive. 0x81 is 129 - 256 = -127.
  EXPECT_EQ(MatFunc(std::vector<double>{0x80, 0x81, 0xFF, 0x7F}, 1, 4).getBuffBack(1, true).data,
            (std::vector<double>{128, -127, -1, 127}));
}

TEST(Packing, EveryWholeNumberInRangeRoundTrips) {
  for (int n = 1; n <= 3; ++n) {
    const PackRange range = PackedRange(n, true);
    // Three bytes would mean 16.7 million values; steps of 257 leave about 65,000 and still move
    // the low and the middle byte each time.
    for (int64_t v = range.lowest; v <= range.highest; v += (n == 3 ? 257 : 1)) {
      uint8_t raw[4];
      PackScaledInteger(static_cast<double>(v), n, true, raw);
      ASSERT_EQ(UnpackScaledInteger(raw, n, true), v) << n;
    }
  }
}

TEST(Packing, RowMajorOrderAndLeftoverElements) {
  const MatFunc m(std::vector<double>{1, 2, 3, 256, 257, -1}, 2, 3);
  const MatFunc packed = m.getBuff(2, true);
  EXPECT_EQ(packed.rows, 1);
  EXPECT_EQ(packed.cols, 12);
  // Each element becomes two neighbouring bytes, high byte first: 256 gives 1, 0 and -1 gives 255,
  // 255.
  EXPECT_EQ(packed.data, (std::vector<double>{0, 1, 0, 2, 0, 3, 1, 0, 1, 1, 0xFF, 0xFF}));
  // Two bytes make one number, 1 * 256 + 2 = 258 and 3 * 256 + 4 = 772; the fifth element has no
  // partner and is dropped.
  const MatFunc five(std::vector<double>{1, 2, 3, 4, 99}, 1, 5);
  EXPECT_EQ(five.getBuffBack(2, false).data, (std::vector<double>{258, 772}));
}

TEST(Packing, ByteCountsBelowOne) {
  const MatFunc m(1.0, 1, 3);
  const char* shape = "Error(MatFunc()): 矩阵行列输入异常";
  MatFunc r;
  EXPECT_EQ(CapturedLines([&] { r = m.getBuff(0, true); }),
            Gbk({shape, "Error(MatFunc getBuff): 输入字节数<=0"}));
  EXPECT_TRUE(r.empty);
  EXPECT_EQ(CapturedLines([&] { r = m.getBuff(-2, true); }),
            Gbk({shape, "Error(MatFunc getBuff): 输入字节数<=0"}));
  EXPECT_EQ(CapturedLines([&] { r = m.getBuffBack(-1, true); }),
            Gbk({shape, "Error(MatFunc getBuffBack): 输入字节数<=0"}));
  // Zero bytes print one line here, whereas a negative count prints the shape line as well;
  // getBuff prints both for either.
  EXPECT_EQ(CapturedLines([&] { r = m.getBuffBack(0, true); }),
            Gbk({"Error(MatFunc getBuffBack): 输入字节数<=0"}));
  EXPECT_TRUE(r.empty);
  // The byte count is valid, so an empty source gives the shape line alone.
  EXPECT_EQ(CapturedLines([&] { r = MatFunc().getBuff(2, true); }), Gbk({shape}));
  EXPECT_TRUE(r.empty);
}

}  // namespace
}  // namespace KSVodoRoviv
