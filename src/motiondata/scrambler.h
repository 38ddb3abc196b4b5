#pragma once

#include <cstddef>
#include <cstdint>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv {

class MotionDataState;

// The keyless scrambler of motion-data records. Bytes are rearranged within
// blocks of eight and their bits rearranged; the tail of a record that does
// not fill a block keeps its place. The permutations are part of the file
// format. in and out may be the same buffer; length is not limited.
void ScrambleBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t length);
void UnscrambleBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t length);

// Each record of the take (fixed part, then every frame) is encoded as for a
// file, scrambled or unscrambled, and decoded back, so the record holds the
// numeric reading of the scrambled bytes. The bytes pass through the record
// without loss: unscrambling a scrambled take gives back the quantised take.
void ScrambleMotionData(const MotionDataState& state, MotionData* md);
void UnscrambleMotionData(const MotionDataState& state, MotionData* md);

}  // namespace KSVodoRoviv
