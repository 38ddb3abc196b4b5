#include "motiondata/scrambler.h"

#include <array>
#include <cstring>

#include "motiondata/motion_data_state.h"
#include "motiondata/record_codec.h"
#include "motiondata/records.h"

namespace KSVodoRoviv {

namespace {

// A block has eight bytes and a byte eight bits: one permutation type serves both.
constexpr int kPlaces = 8;
constexpr int kByteValues = 256;
using Permutation = std::array<std::uint8_t, kPlaces>;

// Block pass: output byte j is input byte p[j] of the same block.
// Bit pass: output bit j is input bit p[j], bit 0 the least significant.
constexpr Permutation kBlockPermutation1 = {3, 6, 0, 5, 7, 1, 4, 2};
constexpr Permutation kBitPermutation1 = {5, 2, 7, 0, 6, 3, 1, 4};
constexpr Permutation kBlockPermutation2 = {6, 4, 7, 1, 0, 2, 5, 3};
constexpr Permutation kBitPermutation2 = {2, 7, 4, 6, 1, 0, 3, 5};

constexpr std::uint8_t PermuteBits(const Permutation& p, std::uint8_t byte) {
  std::uint8_t out = 0;
  for (int j = 0; j < kPlaces; ++j) {
    if ((byte >> p[j]) & 1u) out = static_cast<std::uint8_t>(out | (1u << j));
  }
  return out;
}

constexpr Permutation Inverse(const Permutation& p) {
  Permutation inverse{};
  for (std::uint8_t j = 0; j < kPlaces; ++j) inverse[p[j]] = j;
  return inverse;
}

// Applying p first and then q: output j of the pair is input p[q[j]].
constexpr Permutation Then(const Permutation& p, const Permutation& q) {
  Permutation both{};
  for (int j = 0; j < kPlaces; ++j) both[j] = p[q[j]];
  return both;
}

using ByteTable = std::array<std::uint8_t, kByteValues>;

// Bit passes and block passes commute, so the four passes fold into one block
// permutation and one byte table in each direction.
constexpr ByteTable BitTable(const Permutation& first, const Permutation& second) {
  ByteTable table{};
  for (int b = 0; b < kByteValues; ++b) {
    table[b] = PermuteBits(second, PermuteBits(first, static_cast<std::uint8_t>(b)));
  }
  return table;
}

constexpr Permutation kScrambleBlock = Then(kBlockPermutation1, kBlockPermutation2);
constexpr Permutation kUnscrambleBlock = Inverse(kScrambleBlock);
constexpr ByteTable kScrambleBits = BitTable(kBitPermutation1, kBitPermutation2);
constexpr ByteTable kUnscrambleBits =
    BitTable(Inverse(kBitPermutation2), Inverse(kBitPermutation1));

void Rearrange(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
               const Permutation& block, const ByteTable& bits) {
  std::size_t k = 0;
  for (; k + kPlaces <= length; k += kPlaces) {
    std::uint8_t source[kPlaces];
    std::memcpy(source, in + k, kPlaces);
    for (int j = 0; j < kPlaces; ++j) out[k + j] = bits[source[block[j]]];
  }
  for (; k < length; ++k) out[k] = bits[in[k]];
}

// One record through encode, (un)scramble and decode, in place.
template <typename Record>
void PassRecord(Record& record, int version, bool scramble) {
  std::array<std::uint8_t, kLongestRecordBytes> bytes{};
  const auto size =
      static_cast<std::size_t>(EncodeRecord(record, version, bytes.data(), CodecMode::Exact));
  if (scramble) {
    ScrambleBytes(bytes.data(), bytes.data(), size);
  } else {
    UnscrambleBytes(bytes.data(), bytes.data(), size);
  }
  DecodeRecord(bytes.data(), record, version, CodecMode::Exact);
}

template <typename Frame>
void PassFrames(Frame* frames, std::ptrdiff_t count, int version, bool scramble) {
  if (frames == nullptr) return;
  for (std::ptrdiff_t i = 0; i < count; ++i) PassRecord(frames[i], version, scramble);
}

void PassTake(const MotionDataState& state, MotionData* md, bool scramble) {
  if (md == nullptr) return;
  const int version = state.writeVersion;
  // The header record holds the reference positions and the frequency only.
  PassRecord(*md, version, scramble);
  const std::ptrdiff_t count = FrameCount(*md);
  PassFrames(md->body, count, version, scramble);
  PassFrames(md->face, count, version, scramble);
  PassFrames(md->rightHand, count, version, scramble);
  PassFrames(md->leftHand, count, version, scramble);
}

}  // namespace

void ScrambleBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
  Rearrange(in, out, length, kScrambleBlock, kScrambleBits);
}

void UnscrambleBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
  Rearrange(in, out, length, kUnscrambleBlock, kUnscrambleBits);
}

void ScrambleMotionData(const MotionDataState& state, MotionData* md) {
  PassTake(state, md, /*scramble=*/true);
}

void UnscrambleMotionData(const MotionDataState& state, MotionData* md) {
  PassTake(state, md, /*scramble=*/false);
}

}  // namespace KSVodoRoviv
