#include "motiondata/motion_file_format.h"

#include <algorithm>
#include <limits>

#include "math/packing.h"
#include "motiondata/record_codec.h"
#include "motiondata/scrambler.h"

namespace KSVodoRoviv {

namespace {

using namespace motion_file;

void AppendWord(std::vector<std::uint8_t>& out, std::size_t value) {
  std::uint8_t word[kWordBytes];
  PackScaledInteger(static_cast<double>(value), kWordBytes, false, word);
  out.insert(out.end(), word, word + kWordBytes);
}

std::size_t ReadWord(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::size_t>(UnpackScaledInteger(bytes.data() + offset, kWordBytes, false));
}

void AppendHeaderRecord(std::vector<std::uint8_t>& out, const MotionDataState& state,
                        const MotionData& md) {
  std::uint8_t record[kLongestRecordBytes];
  const auto length = static_cast<std::size_t>(EncodeRecord(md, state.writeVersion, record));
  ScrambleBytes(record, record, length);
  AppendWord(out, length);
  out.insert(out.end(), record, record + length);
}

void AppendOpening(std::vector<std::uint8_t>& out, const MotionDataState& state,
                   const PartFlags& flags) {
  out.insert(out.end(), state.signature.begin(), state.signature.end());
  AppendWord(out, static_cast<std::size_t>(state.writeVersion));
  for (const std::uint8_t flag : flags) out.push_back(flag != 0 ? 1 : 0);
}

void AppendRecordSizes(std::vector<std::uint8_t>& out, int version) {
  const RecordSizes sizes = WrittenRecordSizes(version);
  AppendWord(out, sizes.body);
  AppendWord(out, sizes.hand);
  AppendWord(out, sizes.face);
}

std::string VersionText(int version) { return std::to_string(version); }

// The record sizes at offset, checked for the flagged parts, and the length
// of one frame of one person.
std::string TakeRecordSizes(std::span<const std::uint8_t> bytes, std::size_t offset,
                            FileLayout& layout) {
  layout.sizes = {ReadWord(bytes, offset), ReadWord(bytes, offset + kWordBytes),
                  ReadWord(bytes, offset + 2 * kWordBytes)};
  const RecordSizes needed = WrittenRecordSizes(layout.version);
  const struct {
    bool flagged;
    std::size_t stored;
    std::size_t needed;
    const char* name;
  } parts[] = {
      {layout.flagged[0], layout.sizes.body, needed.body, "body"},
      {layout.flagged[1], layout.sizes.hand, needed.hand, "right-hand"},
      {layout.flagged[2], layout.sizes.hand, needed.hand, "left-hand"},
      {layout.flagged[3], layout.sizes.face, needed.face, "face"},
  };
  layout.frameBytes = 0;
  for (const auto& part : parts) {
    if (!part.flagged) continue;
    if (part.stored < part.needed) {
      return std::string("its ") + part.name + " records are shorter than version " +
             VersionText(layout.version) + " needs";
    }
    layout.frameBytes += part.stored;
  }
  return {};
}

// The check of a file that must hold at least `needed` bytes, with its part
// flags read from flagsOffset when it does.
LayoutCheck StartLayout(std::span<const std::uint8_t> bytes, int version, std::size_t needed,
                        std::size_t flagsOffset, const char* tooShort) {
  LayoutCheck check;
  check.layout.version = version;
  if (bytes.size() < needed) {
    check.error = tooShort;
    return check;
  }
  for (int p = 0; p < kPartCount; ++p) check.layout.flagged[p] = bytes[flagsOffset + p] == 1;
  return check;
}

std::int32_t FramesIn(std::size_t available, std::size_t frameBytes, std::size_t persons) {
  if (frameBytes == 0 || persons == 0) return 0;
  const std::size_t frames = available / frameBytes / persons;
  return static_cast<std::int32_t>(
      std::min<std::size_t>(frames, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::string WithExtension(std::string path, std::string_view extension) {
  if (!EndsWithIgnoreCase(path, extension)) path.append(extension);
  return path;
}

PartFlags PresentParts(const MotionData& md) {
  return {static_cast<std::uint8_t>(md.body != nullptr),
          static_cast<std::uint8_t>(md.rightHand != nullptr),
          static_cast<std::uint8_t>(md.leftHand != nullptr),
          static_cast<std::uint8_t>(md.face != nullptr)};
}

RecordSizes WrittenRecordSizes(int version) {
  return {static_cast<std::size_t>(RecordSize(RecordKind::Body, version)),
          static_cast<std::size_t>(RecordSize(RecordKind::Hand, version)),
          static_cast<std::size_t>(RecordSize(RecordKind::Face, version))};
}

std::vector<std::uint8_t> SerializeFileHeader(const MotionDataState& state, const MotionData& md,
                                              const PartFlags& flags) {
  std::vector<std::uint8_t> out;
  AppendOpening(out, state, flags);
  AppendHeaderRecord(out, state, md);
  AppendRecordSizes(out, state.writeVersion);
  return out;
}

std::vector<std::uint8_t> SerializeFileHeaderMulti(const MotionDataState& state,
                                                   const MotionData* persons, int count,
                                                   const PartFlags& flags) {
  std::vector<std::uint8_t> out;
  AppendOpening(out, state, flags);
  AppendWord(out, static_cast<std::size_t>(std::max(count, 0)));
  for (int p = 0; p < count; ++p) AppendHeaderRecord(out, state, persons[p]);
  AppendRecordSizes(out, state.writeVersion);
  return out;
}

template <typename Frame>
std::size_t EncodeFileRecord(const MotionDataState& state, const Frame& frame, std::uint8_t* out) {
  const auto length = static_cast<std::size_t>(EncodeRecord(frame, state.writeVersion, out));
  ScrambleBytes(out, out, length);
  return length;
}

template std::size_t EncodeFileRecord(const MotionDataState&, const BodyFrame&, std::uint8_t*);
template std::size_t EncodeFileRecord(const MotionDataState&, const HandFrame&, std::uint8_t*);
template std::size_t EncodeFileRecord(const MotionDataState&, const FaceFrame&, std::uint8_t*);

bool HasSignature(std::span<const std::uint8_t> bytes, const MotionDataState& state) {
  return bytes.size() >= kShortestReadable &&
         std::equal(state.signature.begin(), state.signature.end(), bytes.begin());
}

int FileVersion(std::span<const std::uint8_t> bytes) {
  return static_cast<int>(ReadWord(bytes, kVersionOffset));
}

LayoutCheck CheckSinglePersonLayout(std::span<const std::uint8_t> bytes, int version) {
  LayoutCheck check =
      StartLayout(bytes, version, kHeadersOffset, kFlagsOffset, "the file ends inside its header");
  if (!check.ok()) return check;
  FileLayout& layout = check.layout;
  const std::size_t headerLength = ReadWord(bytes, kCountOffset);
  if (headerLength < static_cast<std::size_t>(RecordSize(RecordKind::Header, version))) {
    check.error = "its header record is shorter than version " + VersionText(version) + " needs";
    return check;
  }
  const std::size_t sizesOffset = kHeadersOffset + headerLength;
  if (sizesOffset + kRecordSizesBytes > bytes.size()) {
    check.error = "its header record runs past the end of the file";
    return check;
  }
  layout.headers = {{kHeadersOffset, headerLength}};
  check.error = TakeRecordSizes(bytes, sizesOffset, layout);
  if (!check.ok()) return check;
  layout.framesOffset = sizesOffset + kRecordSizesBytes;
  layout.frameCount = FramesIn(bytes.size() - layout.framesOffset, layout.frameBytes, 1);
  return check;
}

LayoutCheck CheckMultiPersonLayout(std::span<const std::uint8_t> bytes, int version) {
  LayoutCheck check =
      StartLayout(bytes, version, kHeadersOffset, kFlagsOffset, "the file ends inside its header");
  if (!check.ok()) return check;
  FileLayout& layout = check.layout;
  layout.multiPerson = true;
  const std::size_t persons = ReadWord(bytes, kCountOffset);
  const auto shortest = static_cast<std::size_t>(RecordSize(RecordKind::Header, version));
  std::size_t offset = kHeadersOffset;
  // Each person's header takes at least shortest + 3 bytes, so this loop ends
  // within the file whatever count it declares.
  for (std::size_t p = 0; p < persons; ++p) {
    if (offset + kWordBytes > bytes.size()) {
      check.error = "its person count (" + std::to_string(persons) + ") does not fit the file";
      return check;
    }
    const std::size_t length = ReadWord(bytes, offset);
    if (length < shortest) {
      check.error = "the header record of person " + std::to_string(p) +
                    " is shorter than version " + VersionText(version) + " needs";
      return check;
    }
    if (offset + kWordBytes + length > bytes.size()) {
      check.error =
          "the header record of person " + std::to_string(p) + " runs past the end of the file";
      return check;
    }
    layout.headers.push_back({offset + kWordBytes, length});
    offset += kWordBytes + length;
  }
  if (offset + kRecordSizesBytes > bytes.size()) {
    check.error = "its record sizes run past the end of the file";
    return check;
  }
  check.error = TakeRecordSizes(bytes, offset, layout);
  if (!check.ok()) return check;
  layout.framesOffset = offset + kRecordSizesBytes;
  layout.frameCount =
      FramesIn(bytes.size() - layout.framesOffset, layout.frameBytes, layout.headers.size());
  return check;
}

LayoutCheck CheckLegacyLayout(std::span<const std::uint8_t> bytes) {
  LayoutCheck check = StartLayout(bytes, kLegacyVersion, kLegacyFramesOffset, kLegacyFlagsOffset,
                                  "the file is shorter than the header of an unsigned motion file");
  if (!check.ok()) return check;
  FileLayout& layout = check.layout;
  layout.headers = {{0, kLegacyHeaderBytes}};
  layout.sizes = {kLegacyBodyBytes, kLegacyHandBytes, kLegacyFaceBytes};
  layout.frameBytes =
      (layout.flagged[0] ? kLegacyBodyBytes : 0) + (layout.flagged[1] ? kLegacyHandBytes : 0) +
      (layout.flagged[2] ? kLegacyHandBytes : 0) + (layout.flagged[3] ? kLegacyFaceBytes : 0);
  layout.framesOffset = kLegacyFramesOffset;
  layout.frameCount = FramesIn(bytes.size() - kLegacyFramesOffset, layout.frameBytes, 1);
  return check;
}

}  // namespace KSVodoRoviv
