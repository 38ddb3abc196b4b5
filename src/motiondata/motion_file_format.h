#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kinovar/kinovar.h"
#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv {

// Container of the motion-data files. Versioned files open with the signature,
// a 3-byte version and the four part flags; a single-person file (".md") then
// has its header record and the three record sizes, a multi-person file
// (".mdm", version 4 on) a person count and one header record per person.
// Legacy files have no signature: a 380-byte header record, the flags, frames
// of fixed sizes. Every container integer is 3 bytes, unsigned, big-endian.
namespace motion_file {

inline constexpr std::size_t kVersionOffset = 16;
inline constexpr std::size_t kFlagsOffset = 19;
inline constexpr std::size_t kCountOffset = 23;  // header length, or person count
inline constexpr std::size_t kHeadersOffset = 26;
inline constexpr std::size_t kWordBytes = 3;
inline constexpr std::size_t kRecordSizesBytes = 3 * kWordBytes;
// Shorter contents are not looked at: not even the signature is compared.
inline constexpr std::size_t kShortestReadable = 20;
inline constexpr int kFirstMultiPersonVersion = 4;
inline constexpr int kFirstTimedVersion = 3;

inline constexpr std::size_t kLegacyHeaderBytes = 380;
inline constexpr std::size_t kLegacyFlagsOffset = 380;
inline constexpr std::size_t kLegacyFramesOffset = 384;
inline constexpr std::size_t kLegacyBodyBytes = 288;
inline constexpr std::size_t kLegacyHandBytes = 181;
inline constexpr std::size_t kLegacyFaceBytes = 112;

}  // namespace motion_file

// The path with the extension appended unless it already ends with it, letters
// compared without regard to case.
std::string WithExtension(std::string path, std::string_view extension);

using PartFlags = std::array<std::uint8_t, kPartCount>;

// The parts of a record that are present, as flags 0 or 1.
PartFlags PresentParts(const MotionData& md);

// Sizes of one record of each part, in the order body, hand, face.
struct RecordSizes {
  std::size_t body = 0;
  std::size_t hand = 0;
  std::size_t face = 0;
};

RecordSizes WrittenRecordSizes(int version);

// The file header of a single-person and of a multi-person file written at
// the state's write version; flags are written as 0 or 1.
std::vector<std::uint8_t> SerializeFileHeader(const MotionDataState& state, const MotionData& md,
                                              const PartFlags& flags);
std::vector<std::uint8_t> SerializeFileHeaderMulti(const MotionDataState& state,
                                                   const MotionData* persons, int count,
                                                   const PartFlags& flags);

// Encodes and scrambles one frame record at the write version into out
// (at least kLongestRecordBytes long); returns its length.
template <typename Frame>
std::size_t EncodeFileRecord(const MotionDataState& state, const Frame& frame, std::uint8_t* out);

// Where everything sits in a file that has been checked against its length.
struct FileLayout {
  int version = kLegacyVersion;
  // Flag byte exactly 1: only then is a part present.
  std::array<bool, kPartCount> flagged{};
  struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
  };
  std::vector<Span> headers;  // one per person
  RecordSizes sizes;
  std::size_t framesOffset = 0;
  std::size_t frameBytes = 0;   // one frame of one person
  std::int32_t frameCount = 0;  // per person
  bool multiPerson = false;
};

struct LayoutCheck {
  FileLayout layout;
  std::string error;  // empty when the file fits its declared lengths
  bool ok() const { return error.empty(); }
};

bool HasSignature(std::span<const std::uint8_t> bytes, const MotionDataState& state);
int FileVersion(std::span<const std::uint8_t> bytes);

LayoutCheck CheckSinglePersonLayout(std::span<const std::uint8_t> bytes, int version);
LayoutCheck CheckMultiPersonLayout(std::span<const std::uint8_t> bytes, int version);
LayoutCheck CheckLegacyLayout(std::span<const std::uint8_t> bytes);

}  // namespace KSVodoRoviv
