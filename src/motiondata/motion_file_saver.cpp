/*
 * Writes whole takes to disk, for one person or several, as a header followed by frame records.
 * Both savers take the same path: open the replacing file, fix the part flags in the state,
 * serialize the header with them, write the records frame by frame, then commit. The flags come
 * from the only or first person and steer header and frames alike, so the two agree on which
 * records follow.
 */
#include "motiondata/motion_file_saver.h"

#include <array>
#include <span>

#include "motiondata/motion_file_format.h"
#include "motiondata/record_codec.h"
#include "motiondata/records.h"
#include "motiondata/replacing_file.h"
#include "platform/console.h"

namespace KSVodoRoviv {

namespace {

constexpr std::string_view kPartNames[kPartCount] = {"body", "right-hand", "left-hand", "face"};
// Appends frame i of each part in flags to the file.
void WriteFrame(const MotionDataState& state, const MotionData& md, std::ptrdiff_t i,
                const PartFlags& flags, ReplacingFile& file) {
  std::array<std::uint8_t, kLongestRecordBytes> record{};
  const auto write = [&](const auto* frames, std::uint8_t flag) {
    // Tested before frames is indexed, so the array of a part that is left out is never touched.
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
    // The test runs one way: a part that only person p has is no error and is simply not written.
    if (wanted[part] != 0 && has[part] == 0) {
      return "person " + std::to_string(p) + " has no " + std::string(kPartNames[part]) +
             " part, which person 0 has";
    }
  }
  // The save indexes each person up to person 0's count, so a shorter one would be read past its
  // end. With 100 frames in person 0, a person with 120 is cut to 100 and one with 90 is refused.
  if (FrameCount(persons[p]) < FrameCount(persons[0])) {
    return "person " + std::to_string(p) + " has fewer frames than person 0";
  }
  return {};
}

// False after an error line when the file cannot be started.
bool Started(const ReplacingFile& file, std::string_view exportName) {
  if (file.opened()) return true;
  const std::string& refusal = file.refusal();
  platform::PrintError(exportName, refusal.empty() ? "the file cannot be created" : refusal);
  return false;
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
  if (!Started(file, exportName)) return;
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
  // This runs before the file is opened, so a refused save starts no file.
  for (int p = 1; p < count; ++p) {
    const std::string missing = MissingFromPerson(persons, p);
    if (!missing.empty()) return platform::PrintError(exportName, missing);
  }
  ReplacingFile file(WithExtension(std::move(localPath), ".mdm"));
  if (!Started(file, exportName)) return;
  state.partFlags = PresentParts(persons[0]);
  file.Write(SerializeFileHeaderMulti(state, persons, count, state.partFlags));
  const std::ptrdiff_t n = FrameCount(persons[0]);
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    progress.Step(i, n);
    // Persons are interleaved within a frame: with two persons the order is frame 0 of person 0,
    // frame 0 of person 1, then frame 1 of person 0.
    for (int p = 0; p < count; ++p) WriteFrame(state, persons[p], i, state.partFlags, file);
  }
  Finish(file, exportName);
}

}  // namespace KSVodoRoviv
