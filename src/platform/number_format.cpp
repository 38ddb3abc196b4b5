#include "platform/number_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace KSVodoRoviv::platform {

namespace {

constexpr int kFastMaxDecimals = 9;
constexpr std::uint64_t kPowersOfTen[kFastMaxDecimals + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
// Magnitudes whose value in units of the last decimal stays below 2^63.
constexpr double kFastBelow[kFastMaxDecimals + 1] = {9e18, 9e17, 9e16, 9e15, 9e14,
                                                     9e13, 9e12, 9e11, 9e10, 9e9};
constexpr int kMantissaBits = 52;
constexpr int kExponentBias = 1075;  // magnitude = mantissa * 2^(biased exponent - 1075)
constexpr int kWideBits = 128;
// A sign, the 20 digits of a 64-bit count, a point and the decimals fit.
constexpr int kFastTextBytes = 48;
// The largest double has 309 digits before the point. Asked for more decimals
// than kMostDecimals, the general conversion writes that many.
constexpr int kLongestWholePart = 320;
constexpr int kMostDecimals = 64;

// The exports write millions of numbers; this path is exact like printf (the
// binary value rounded half to even in units of the last decimal) and several
// times faster than the general conversion. Returns false for what it leaves
// to that one.
bool AppendFixedFast(std::string& out, double value, int decimals) {
  const double magnitude = std::fabs(value);
  if (decimals < 0 || decimals > kFastMaxDecimals || !(magnitude < kFastBelow[decimals])) {
    return false;
  }
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> kMantissaBits);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << kMantissaBits) - 1);
  const std::uint64_t mantissa =
      biased == 0 ? fraction : fraction | (std::uint64_t{1} << kMantissaBits);
  const int shift = kExponentBias - (biased == 0 ? 1 : biased);
  __extension__ using Wide = unsigned __int128;
  const Wide scaled = static_cast<Wide>(mantissa) * kPowersOfTen[decimals];
  std::uint64_t units = 0;
  if (shift <= 0) {
    units = static_cast<std::uint64_t>(scaled << -shift);
  } else if (shift < kWideBits - 1) {
    units = static_cast<std::uint64_t>(scaled >> shift);
    const Wide rest = scaled & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
  }
  // Digits from the last one back: the decimals, the point, the whole part.
  char buffer[kFastTextBytes];
  char* const end = buffer + sizeof buffer;
  char* p = end;
  for (int k = 0; k < decimals; ++k) {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (std::signbit(value)) *--p = '-';
  out.append(p, end);
  return true;
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) value = 0.0;
  if (AppendFixedFast(out, value, decimals)) return;
  char buffer[kLongestWholePart + kMostDecimals];
  decimals = std::clamp(decimals, 0, kMostDecimals);
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  out.append(buffer, result.ptr);
}

std::string FormatFixed(double value, int decimals) {
  std::string out;
  AppendFixed(out, value, decimals);
  return out;
}

}  // namespace KSVodoRoviv::platform
