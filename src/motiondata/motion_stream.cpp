/*
 * Writes a motion file piece by piece while frames arrive. A header call opens the one stream file
 * held in the state and records which parts and how many persons it carries; the append calls
 * check themselves against that record, encode each frame and flush it; closing clears the record.
 * Skeletons are copied and repaired before they go into the header, so the caller's data stays
 * unchanged. Write failures are not returned to the caller but printed, once per opened stream.
 */
#include "motiondata/motion_stream.h"

#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "math/vec3.h"
#include "motiondata/record_codec.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/paths.h"

namespace KSVodoRoviv {

namespace {

// A joint this close to the origin is moved off it, next to its parent.
constexpr double kOriginTolerance = 1e-5;
// Added on all three axes, this gives a length of about 1.73e-5, so a joint whose parent is
// exactly at the origin ends up beyond the tolerance of 1e-5.
constexpr double kOriginNudge = 1e-5;

// Frame stamps count from the library's load, like a process clock.
const double kClockOrigin = platform::ElapsedMilliseconds();

// Whole milliseconds, rounded down: 1234.9 gives 1234. The step through 64 bits makes the count
// wrap after 2^32 ms, about 49.7 days, where a direct conversion of so large a double would be
// undefined.
std::uint32_t StreamClock() {
  const double elapsed = platform::ElapsedMilliseconds() - kClockOrigin;
  return elapsed > 0.0 ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(elapsed)) : 0;
}

// Prints the first failure of a stream and swallows the rest, so a full disk does not print a line
// for each record. OpenStream arms it again.
void ReportFailure(MotionDataState& state, std::string_view exportName, std::string_view reason) {
  if (state.streamFailureReported) return;
  state.streamFailureReported = true;
  platform::PrintError(exportName, reason);
}

// A view of the same bytes, not a copy. The length travels with it, so zero bytes inside a record
// do not cut it short.
std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void WriteToStream(MotionDataState& state, std::span<const std::uint8_t> bytes,
                   std::string_view exportName) {
  if (!state.streamFile.WriteAndFlush(AsText(bytes))) {
    ReportFailure(state, exportName, "writing the stream file failed");
  }
}

// No joint of a written skeleton sits at the origin: such a joint takes its
// parent's position nudged on every axis. Parents come before children, so a
// moved parent carries its children along. Roots and wrists stay.
template <std::size_t N>
void MoveJointsOffOrigin(double (&joints)[N][3], const std::array<std::int32_t, N>& parents) {
  for (std::size_t j = 1; j < N; ++j) {
    if (Length(LoadVec3(joints[j])) >= kOriginTolerance) continue;
    const Vec3 parent = LoadVec3(joints[parents[j]]);
    StoreVec3(parent + Vec3{kOriginNudge, kOriginNudge, kOriginNudge}, joints[j]);
  }
}

// Both hands use the one parent table, so their joints must be in the same order.
void RepairSkeleton(const MotionDataState& state, MotionData& md) {
  MoveJointsOffOrigin(md.bodyRefPos, state.bodyParents);
  MoveJointsOffOrigin(md.rightHandRefPos, state.handParents);
  MoveJointsOffOrigin(md.leftHandRefPos, state.handParents);
}

bool OpenStream(MotionDataState& state, std::string localPath, std::string_view extension,
                const PartFlags& flags, int persons, std::string_view exportName) {
  // Reset first, so that a refusal of this very open can still be printed.
  state.streamFailureReported = false;
  state.partFlags = flags;
  // The stream keeps its own copy of the flags because a save made while it is open overwrites
  // state.partFlags. Appends must follow what the header announced, so they read streamParts.
  for (int p = 0; p < kPartCount; ++p) state.streamParts[p] = flags[p] != 0 ? 1 : 0;
  state.streamPersons = persons;
  const std::string path = WithExtension(std::move(localPath), extension);
  const std::string refusal = platform::FilePathRefusal(path, platform::PathText::Local);
  if (!refusal.empty()) {
    // Without this, an earlier stream would stay open under the new parts and person count, and
    // later appends would go into the old file.
    state.streamFile.Close();  // as when the new file cannot be opened
    ReportFailure(state, exportName, refusal);
    return false;
  }
  if (!state.streamFile.Open(path)) {
    ReportFailure(state, exportName, "the stream file cannot be created");
    return false;
  }
  return true;
}

// Works on a copy, so the stamp it fills in does not reach the caller's frame. A timestamp other
// than 0 is kept as it is.
template <typename Frame>
void AppendRecord(MotionDataState& state, const Frame& frame, std::uint32_t now,
                  std::string_view exportName) {
  Frame stamped = frame;
  if (stamped.timestamp == 0) stamped.timestamp = now;
  std::array<std::uint8_t, kLongestRecordBytes> record{};
  const std::size_t length = EncodeFileRecord(state, stamped, record.data());
  WriteToStream(state, std::span(record.data(), length), exportName);
}

// The order body, right hand, left hand, face is the one the file saver uses too. All parts get
// the same now, so unstamped records of one frame carry equal stamps.
void AppendFrame(MotionDataState& state, const BodyFrame& body, const HandFrame& rightHand,
                 const HandFrame& leftHand, const FaceFrame& face, std::uint32_t now,
                 std::string_view exportName) {
  if (state.streamParts[0] != 0) AppendRecord(state, body, now, exportName);
  if (state.streamParts[1] != 0) AppendRecord(state, rightHand, now, exportName);
  if (state.streamParts[2] != 0) AppendRecord(state, leftHand, now, exportName);
  if (state.streamParts[3] != 0) AppendRecord(state, face, now, exportName);
}

// The header record of one streamed person: its skeleton, repaired, and the
// stream's frequency; no frames.
MotionData StreamHeader(const MotionDataState& state, const double* body, const double* rightHand,
                        const double* leftHand, double frequency) {
  MotionData skeleton{};
  // The pointers are not checked and full arrays are copied: 69 doubles for the body and 60 for
  // each hand must be readable.
  std::memcpy(skeleton.bodyRefPos, body, sizeof skeleton.bodyRefPos);
  std::memcpy(skeleton.rightHandRefPos, rightHand, sizeof skeleton.rightHandRefPos);
  std::memcpy(skeleton.leftHandRefPos, leftHand, sizeof skeleton.leftHandRefPos);
  skeleton.frequency = frequency;
  RepairSkeleton(state, skeleton);
  return skeleton;
}

// Returns a reference to one of its arguments, so zero must be a named object that outlives the
// use; a temporary would dangle.
template <typename Frame>
const Frame& FirstOr(const Frame* frames, std::int32_t count, const Frame& zero) {
  return frames != nullptr && count > 0 ? frames[0] : zero;
}

}  // namespace

void WriteFileHeader(MotionDataState& state, std::string localPath, const double* body,
                     const double* rightHand, const double* leftHand, double frequency,
                     const PartFlags& flags, std::string_view exportName) {
  if (!OpenStream(state, std::move(localPath), ".md", flags, 1, exportName)) return;
  const MotionData skeleton = StreamHeader(state, body, rightHand, leftHand, frequency);
  WriteToStream(state, SerializeFileHeader(state, skeleton, flags), exportName);
}

void WriteFileHeaderMulti(MotionDataState& state, std::string localPath, const MotionData* persons,
                          int count, double frequency, const PartFlags& flags,
                          std::string_view exportName) {
  if (!OpenStream(state, std::move(localPath), ".mdm", flags, count, exportName)) return;
  std::vector<MotionData> skeletons(static_cast<std::size_t>(count));
  for (int p = 0; p < count; ++p) {
    const MotionData& person = persons[p];
    skeletons[p] = StreamHeader(state, &person.bodyRefPos[0][0], &person.rightHandRefPos[0][0],
                                &person.leftHandRefPos[0][0], frequency);
  }
  WriteToStream(state, SerializeFileHeaderMulti(state, skeletons.data(), count, flags), exportName);
}

void AppendFrameRecords(MotionDataState& state, const BodyFrame& body, const HandFrame& rightHand,
                        const HandFrame& leftHand, const FaceFrame& face,
                        std::string_view exportName) {
  if (!state.streamFile.IsOpen()) return;
  // Printed directly and not through ReportFailure: a wrong call is reported each time and does
  // not use up the stream's one failure line.
  if (state.streamPersons != 1) {
    return platform::PrintError(
        exportName,
        "the open stream holds " + std::to_string(state.streamPersons) + " persons, not one");
  }
  AppendFrame(state, body, rightHand, leftHand, face, StreamClock(), exportName);
}

void AppendFirstFrames(MotionDataState& state, const MotionData* persons, int count,
                       std::string_view exportName) {
  if (!state.streamFile.IsOpen() || count < 1) return;
  if (count != state.streamPersons) {
    return platform::PrintError(exportName, "the open stream holds " +
                                                std::to_string(state.streamPersons) +
                                                " persons, not " + std::to_string(count));
  }
  // Read once, so unstamped frames of all persons share one time. The zero frames below have
  // timestamp 0 and are stamped with it as well.
  const std::uint32_t now = StreamClock();
  const BodyFrame zeroBody{};
  const HandFrame zeroHand{};
  const FaceFrame zeroFace{};
  for (int p = 0; p < count; ++p) {
    const MotionData& md = persons[p];
    AppendFrame(state, FirstOr(md.body, md.frameCount, zeroBody),
                FirstOr(md.rightHand, md.frameCount, zeroHand),
                FirstOr(md.leftHand, md.frameCount, zeroHand),
                FirstOr(md.face, md.frameCount, zeroFace), now, exportName);
  }
}

void CloseStream(MotionDataState& state, std::string_view exportName) {
  if (!state.streamFile.IsOpen()) return;
  // If a write of this stream has already failed, a failing close adds no second line. The parts
  // and persons are cleared either way.
  if (!state.streamFile.Close()) ReportFailure(state, exportName, "writing the stream file failed");
  state.streamParts = {};
  state.streamPersons = 0;
}

}  // namespace KSVodoRoviv
