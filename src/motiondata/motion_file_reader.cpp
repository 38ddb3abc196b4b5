#include "motiondata/motion_file_reader.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "math/forward_kinematics.h"
#include "motiondata/motion_file_format.h"
#include "motiondata/record_codec.h"
#include "motiondata/scrambler.h"
#include "motiondata/take_building.h"
#include "motiondata/time_grid.h"
#include "platform/console.h"
#include "platform/paths.h"

namespace KSVodoRoviv {

namespace {

// A whole file in memory. The bytes are not cleared first: the read fills them.
class Bytes {
 public:
  explicit Bytes(std::size_t size) : data_(new std::uint8_t[size]), size_(size) {}
  std::uint8_t* data() { return data_.get(); }
  operator std::span<const std::uint8_t>() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_;
};

std::optional<Bytes> ReadWholeFile(const std::string& localPath) {
  std::ifstream in(localPath, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  Bytes bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

// The file's bytes, or nullopt after an error line for one that cannot be
// opened or is too short to say what it is.
std::optional<Bytes> ReadMotionFile(const std::string& localPath, std::string_view exportName) {
  const std::string refusal = platform::FilePathRefusal(localPath, platform::PathText::Local);
  if (!refusal.empty()) {
    platform::PrintError(exportName, refusal);
    return std::nullopt;
  }
  std::optional<Bytes> bytes = ReadWholeFile(localPath);
  if (!bytes) {
    platform::PrintError(exportName, "the file cannot be opened");
  } else if (bytes->size() < motion_file::kShortestReadable) {
    platform::PrintError(exportName, "the file is too short to be a motion file");
    bytes.reset();
  }
  return bytes;
}

// The version of a signed file (printed and kept as the version read), or the
// legacy version.
int TakeVersion(MotionDataState& state, std::span<const std::uint8_t> bytes) {
  if (!HasSignature(bytes, state)) {
    state.readVersion = kLegacyVersion;
    return kLegacyVersion;
  }
  state.readVersion = FileVersion(bytes);
  platform::PrintLine("Version:" + std::to_string(state.readVersion));
  return state.readVersion;
}

LayoutCheck CheckLayout(std::span<const std::uint8_t> bytes, int version, bool multiPerson) {
  if (version == kLegacyVersion) return CheckLegacyLayout(bytes);
  if (multiPerson) return CheckMultiPersonLayout(bytes, version);
  return CheckSinglePersonLayout(bytes, version);
}

class RecordDecoder {
 public:
  RecordDecoder(std::span<const std::uint8_t> bytes, const FileLayout& layout)
      : bytes_(bytes), version_(layout.version) {
    std::size_t longest = std::max({layout.sizes.body, layout.sizes.hand, layout.sizes.face});
    for (const FileLayout::Span& header : layout.headers)
      longest = std::max(longest, header.length);
    work_.resize(longest);
  }

  // Unscrambles the stored record at offset and decodes it by the version's layout.
  template <typename Record>
  void Decode(std::size_t offset, std::size_t storedLength, Record& record) {
    UnscrambleBytes(bytes_.data() + offset, work_.data(), storedLength);
    DecodeRecord(work_.data(), record, version_);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  int version_;
  std::vector<std::uint8_t> work_;
};

// Decodes the headers and frames of every person of the layout into takes;
// their arrays are made here. Versioned files always get a face array.
void DecodeTakes(std::span<const std::uint8_t> bytes, const FileLayout& layout,
                 std::span<MotionData> takes, ProgressScope& progress) {
  RecordDecoder decoder(bytes, layout);
  const std::int32_t n = layout.frameCount;
  PartSet parts = layout.flagged;
  if (layout.version != kLegacyVersion) parts[3] = true;
  for (std::size_t p = 0; p < takes.size(); ++p) {
    decoder.Decode(layout.headers[p].offset, layout.headers[p].length, takes[p]);
    takes[p].frameCount = n;
    AllocateParts(takes[p], parts, n);
  }
  std::size_t offset = layout.framesOffset;
  for (std::int32_t i = 0; i < n; ++i) {
    progress.Step(i, n);
    for (MotionData& take : takes) {
      const auto decodePart = [&](auto* frames, bool flagged, std::size_t size) {
        if (!flagged) return;
        decoder.Decode(offset, size, frames[i]);
        offset += size;
      };
      decodePart(take.body, layout.flagged[0], layout.sizes.body);
      decodePart(take.rightHand, layout.flagged[1], layout.sizes.hand);
      decodePart(take.leftHand, layout.flagged[2], layout.sizes.hand);
      decodePart(take.face, layout.flagged[3], layout.sizes.face);
    }
  }
}

void RefreshKinematics(MotionData& take) { UpdateKinematics(&take, 0, take.frameCount - 1); }

}  // namespace

void ReadPersonCount(MotionDataState& state, std::string localPath, std::uint32_t* count,
                     std::string_view exportName) {
  ProgressScope progress(state, ProgressSlot::Load);
  *count = 0;
  const std::optional<Bytes> bytes =
      ReadMotionFile(WithExtension(std::move(localPath), ".mdm"), exportName);
  if (!bytes) return;
  // Counting the persons of an unsigned file leaves the version read as it
  // was; only a load takes that file's form.
  const int version = HasSignature(*bytes, state) ? TakeVersion(state, *bytes) : kLegacyVersion;
  const bool multiPerson = version >= motion_file::kFirstMultiPersonVersion;
  const LayoutCheck check = CheckLayout(*bytes, version, multiPerson);
  if (!check.ok()) return platform::PrintError(exportName, check.error);
  *count = multiPerson ? static_cast<std::uint32_t>(check.layout.headers.size()) : 1;
}

void LoadMotionFile(MotionDataState& state, std::string localPath, MotionData* md,
                    std::string_view exportName) {
  ProgressScope progress(state, ProgressSlot::Load);
  std::optional<Bytes> bytes =
      ReadMotionFile(WithExtension(std::move(localPath), ".md"), exportName);
  if (!bytes) return;
  const int version = TakeVersion(state, *bytes);
  const LayoutCheck check = CheckLayout(*bytes, version, /*multiPerson=*/false);
  if (!check.ok()) return platform::PrintError(exportName, check.error);

  WorkingSet work(1);
  DecodeTakes(*bytes, check.layout, work.takes(), progress);
  bytes.reset();  // the file's memory goes before the time grid needs its own
  RefreshKinematics(work[0]);
  if (version >= motion_file::kFirstTimedVersion) ResampleToFrameRate(work[0], exportName);
  InstallTake(*md, work[0]);
}

void LoadMotionFileMulti(MotionDataState& state, std::string localPath, MotionData* persons,
                         std::string_view exportName) {
  ProgressScope progress(state, ProgressSlot::Load);
  std::optional<Bytes> bytes =
      ReadMotionFile(WithExtension(std::move(localPath), ".mdm"), exportName);
  if (!bytes) return;
  const int version = TakeVersion(state, *bytes);
  const bool multiPerson = version >= motion_file::kFirstMultiPersonVersion;
  if (multiPerson) platform::PrintLine("使用新方法读取");
  const LayoutCheck check = CheckLayout(*bytes, version, multiPerson);
  if (!check.ok()) return platform::PrintError(exportName, check.error);
  const FileLayout& layout = check.layout;

  WorkingSet work(layout.headers.size());
  if (multiPerson && layout.frameBytes != 0) {
    for (std::size_t p = 0; p < work.size(); ++p) {
      platform::PrintLine("md.size" + std::to_string(layout.frameCount));
    }
  }
  DecodeTakes(*bytes, layout, work.takes(), progress);
  bytes.reset();
  for (MotionData& take : work.takes()) RefreshKinematics(take);
  if (multiPerson) {
    ResampleAllToFrameRate(work.takes(), exportName);
  } else if (version >= motion_file::kFirstTimedVersion) {
    ResampleToFrameRate(work[0], exportName);
  }
  for (std::size_t p = 0; p < work.size(); ++p) InstallTake(persons[p], work[p]);
}

}  // namespace KSVodoRoviv
