#pragma once

#include <cstdint>

#include "math/packing.h"

// Integer fields of the recording file (little-endian) and of the live packets
// (big-endian) that wrap rather than clamp: a value is truncated toward zero
// and only its low bits are kept.
namespace KSVodoRoviv::wire {

inline uint32_t TruncatedLow32(double value) {
  return static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(value)));
}

inline void PutU16LE(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32LE(uint8_t* out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(v >> (8 * k));
}
inline void PutU16BE(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v >> 8);
  out[1] = static_cast<uint8_t>(v);
}

// The low 16 bits of the truncated value, little- or big-endian.
inline void PutTruncated16LE(uint8_t* out, double value) { PutU16LE(out, TruncatedLow32(value)); }
inline void PutTruncated32LE(uint8_t* out, double value) { PutU32LE(out, TruncatedLow32(value)); }
inline void PutTruncated16BE(uint8_t* out, double value) { PutU16BE(out, TruncatedLow32(value)); }

inline uint8_t LowByte(uint32_t v) { return static_cast<uint8_t>(v & 0xFFu); }
inline uint8_t TruncatedLowByte(double value) {
  return static_cast<uint8_t>(TruncatedLow32(value));
}

}  // namespace KSVodoRoviv::wire
