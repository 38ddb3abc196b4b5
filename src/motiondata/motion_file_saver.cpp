#include "motiondata/motion_file_saver.h"

#include <array>
#include <span>
#include <vector>

#include "motiondata/file_writer.h"
#include "motiondata/motion_file_format.h"
#include "motiondata/record_codec.h"
#include "motiondata/records.h"
#include "platform/console.h"
#include "platform/paths.h"

namespace KSVodoRoviv {

namespace {

constexpr std::string_view kPartNames[kPartCount] = {"body", "right-hand", "left-hand", "face"};
// The file being written sits beside the target under this suffix.
constexpr std::string_view kUnfinishedSuffix = ".saving";

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A file written under a temporary name and renamed over the target when
// committed; dropped unless committed.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target)
      : target_(std::move(target)), unfinished_(target_ + std::string(kUnfinishedSuffix)) {
    opened_ = file_.Open(unfinished_);
  }
  ~ReplacingFile() {
    if (!committed_ && opened_) {
      file_.Close();
      platform::DeleteLocalFile(unfinished_);
    }
  }
  bool opened() const { return opened_; }
  // Bytes are gathered into large writes: a take has many small records.
  void Write(std::span<const std::uint8_t> bytes) {
    if (pending_.size() + bytes.size() > kChunkBytes) Drain();
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  }

  // Returns the reason when the file could not be completed.
  std::string Commit() {
    Drain();
    if (!file_.Close() || failed_) return "writing the file failed";
    if (!platform::ReplaceLocalFile(unfinished_, target_)) {
      platform::DeleteLocalFile(unfinished_);
      committed_ = true;
      return "the written file cannot take the place of the target";
    }
    committed_ = true;
    return {};
  }

 private:
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

  void Drain() {
    if (!pending_.empty() && !file_.Write(AsText(pending_))) failed_ = true;
    pending_.clear();
  }

  std::string target_;
  std::string unfinished_;
  FileWriter file_;
  std::vector<std::uint8_t> pending_;
  bool opened_ = false;
  bool committed_ = false;
  bool failed_ = false;
};

// Appends frame i of each part in flags to the file.
void WriteFrame(const MotionDataState& state, const MotionData& md, std::ptrdiff_t i,
                const PartFlags& flags, ReplacingFile& file) {
  std::array<std::uint8_t, kLongestRecordBytes> record{};
  const auto write = [&](const auto* frames, std::uint8_t flag) {
    if (flag == 0) return;
    const std::size_t length = EncodeFileRecord(state, frames[i], record.data());
    file.Write(std::span(record.data(), length));
  };
  write(md.body, flags[0]);
  write(md.rightHand, flags[1]);
  write(md.leftHand, flags[2]);
  write(md.face, flags[3]);
}

// Why person p cannot be written with person 0's parts and frames, if it cannot.
std::string MissingFromPerson(const MotionData* persons, int p) {
  const PartFlags wanted = PresentParts(persons[0]);
  const PartFlags has = PresentParts(persons[p]);
  for (int part = 0; part < kPartCount; ++part) {
    if (wanted[part] != 0 && has[part] == 0) {
      return "person " + std::to_string(p) + " has no " + std::string(kPartNames[part]) +
             " part, which person 0 has";
    }
  }
  if (FrameCount(persons[p]) < FrameCount(persons[0])) {
    return "person " + std::to_string(p) + " has fewer frames than person 0";
  }
  return {};
}

void Finish(ReplacingFile& file, std::string_view exportName) {
  const std::string failure = file.Commit();
  if (!failure.empty()) platform::PrintError(exportName, failure);
}

}  // namespace

void SaveMotionFile(MotionDataState& state, const MotionData& md, std::string localPath,
                    std::string_view exportName) {
  ProgressScope progress(state, ProgressSlot::Save);
  ReplacingFile file(WithExtension(std::move(localPath), ".md"));
  if (!file.opened()) return platform::PrintError(exportName, "the file cannot be created");
  state.partFlags = PresentParts(md);
  file.Write(SerializeFileHeader(state, md, state.partFlags));
  const std::ptrdiff_t n = FrameCount(md);
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    progress.Step(i, n);
    WriteFrame(state, md, i, state.partFlags, file);
  }
  Finish(file, exportName);
}

void SaveMotionFileMulti(MotionDataState& state, const MotionData* persons, int count,
                         std::string localPath, std::string_view exportName) {
  ProgressScope progress(state, ProgressSlot::Save);
  if (count < 1) return platform::PrintError(exportName, "there is no person to save");
  for (int p = 1; p < count; ++p) {
    const std::string missing = MissingFromPerson(persons, p);
    if (!missing.empty()) return platform::PrintError(exportName, missing);
  }
  ReplacingFile file(WithExtension(std::move(localPath), ".mdm"));
  if (!file.opened()) return platform::PrintError(exportName, "the file cannot be created");
  state.partFlags = PresentParts(persons[0]);
  file.Write(SerializeFileHeaderMulti(state, persons, count, state.partFlags));
  const std::ptrdiff_t n = FrameCount(persons[0]);
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    progress.Step(i, n);
    for (int p = 0; p < count; ++p) WriteFrame(state, persons[p], i, state.partFlags, file);
  }
  Finish(file, exportName);
}

}  // namespace KSVodoRoviv
