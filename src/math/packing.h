#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace KSVodoRoviv {

// Scaled integers in n big-endian bytes (n = 1 .. 4 in every file and packet).
// The signed range is shifted by one against two's complement: the lowest
// value written is 1 - 2^(8n-1), and 2^(8n-1) itself is written as 0x80 00 ..
// and read back as positive.

inline constexpr double kTwoTo63 = 9223372036854775808.0;

// Truncation toward zero; NaN and values beyond 64 bits count as the lowest
// 64-bit integer.
inline int64_t TruncateToInt64(double value) {
  if (!(value > -kTwoTo63 && value < kTwoTo63)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// The truncation a packed value starts from: beyond 64 bits it takes the nearest
// bound, so that a huge value clamps to the top of its range as a merely large
// one does; NaN still counts as the lowest.
inline int64_t SaturatingTruncate(double value) {
  if (value >= kTwoTo63) return std::numeric_limits<int64_t>::max();
  return TruncateToInt64(value);
}

struct PackRange {
  int64_t lowest = 0;
  int64_t highest = 0;
};

inline PackRange PackedRange(int bytes, bool isSigned) {
  if (bytes >= 8) {
    return {isSigned ? std::numeric_limits<int64_t>::min() + 1 : 0,
            std::numeric_limits<int64_t>::max()};
  }
  const int64_t span = int64_t{1} << (8 * bytes);
  if (isSigned) return {1 - span / 2, span / 2};
  return {0, span - 1};
}

// The n-byte word of a value: truncated, clamped into range, negative values
// in two's complement. Bytes are taken from its low 32 bits.
inline uint32_t PackedWord(double value, int bytes, bool isSigned) {
  const PackRange range = PackedRange(bytes, isSigned);
  int64_t v = SaturatingTruncate(value);
  if (v > range.highest) v = range.highest;
  if (v < range.lowest) v = range.lowest;
  if (v < 0 && bytes < 8) v += int64_t{1} << (8 * bytes);
  return static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu);
}

// Byte j (0 = most significant) of an n-byte word.
inline uint8_t PackedByte(uint32_t word, int bytes, int j) {
  const int shift = 8 * (bytes - 1 - j);
  return shift >= 32 ? 0 : static_cast<uint8_t>((word >> shift) & 0xFFu);
}

inline void PackScaledInteger(double value, int bytes, bool isSigned, uint8_t* out) {
  const uint32_t word = PackedWord(value, bytes, isSigned);
  for (int j = 0; j < bytes; ++j) out[j] = PackedByte(word, bytes, j);
}

// Adds one byte value at its place; values outside 0 .. 255 are added as they
// are, without masking (the sum wraps rather than overflowing).
inline uint64_t AccumulatePackedByte(uint64_t sum, int64_t byteValue, int bytes, int j) {
  const int shift = 8 * (bytes - 1 - j);
  if (shift >= 64) return sum;
  return sum + (static_cast<uint64_t>(byteValue) << shift);
}

// The signed reading of an n-byte sum: above 2^(8n-1) it is negative.
inline int64_t SignedPackedValue(uint64_t sum, int bytes, bool isSigned) {
  const int64_t u = static_cast<int64_t>(sum);
  if (!isSigned || bytes >= 8) return u;
  const int64_t span = int64_t{1} << (8 * bytes);
  return u > span / 2 ? u - span : u;
}

inline int64_t UnpackScaledInteger(const uint8_t* in, int bytes, bool isSigned) {
  uint64_t sum = 0;
  for (int j = 0; j < bytes; ++j) sum = AccumulatePackedByte(sum, in[j], bytes, j);
  return SignedPackedValue(sum, bytes, isSigned);
}

}  // namespace KSVodoRoviv
