/*
 * Writes a take as comma-separated text, one row per frame, or just its column titles, one per
 * line. Both entry points reduce the request to a Selection of parts and quantities, and that
 * Selection drives ColumnTitles for the header and CsvRowWriter for the rows. The two build their
 * columns separately, so a change to the order or the conditions in one has to be made in the
 * other. Rows must be asked for in frame order, because the body's rates are differences from the
 * frame before.
 */
#include "export/csv_writer.h"

#include <cmath>
#include <string_view>

#include "export/export_file.h"
#include "export/hand_model.h"
#include "export/number_text.h"
#include "math/quat.h"
#include "math/skeleton_names.h"
#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv {

namespace {

// The values index the caller's quantity flags and the title table, and their order is the column
// order within a joint. Position and Quaternion have to stay ahead of Velocity, whose value serves
// as the number of quantities a hand has.
enum class Quantity : int { Position, Quaternion, Velocity, Acceleration, AngularVelocity };
// Hands have positions and orientations only.
inline constexpr int kHandQuantityCount = static_cast<int>(Quantity::Velocity);

struct QuantityTitles {
  // Number of titles in use: 4 for the quaternion, 3 for the others, whose last entry stays empty.
  int count = 0;
  std::array<std::string_view, 4> titles;
};

// Rows follow the order of Quantity. Each title brings its own leading space and closing comma, so
// it can be appended straight to a joint name.
inline constexpr std::array<QuantityTitles, kCsvQuantityCount> kQuantityTitles = {{
    {3, {" position X(m),", " position Y(m),", " position Z(m),"}},
    {4, {" quaternion W,", " quaternion X,", " quaternion Y,", " quaternion Z,"}},
    {3, {" velocity X(m/s),", " velocity Y(m/s),", " velocity Z(m/s),"}},
    {3, {" acceleration X(m/s^2),", " acceleration Y(m/s^2),", " acceleration Z(m/s^2),"}},
    {3,
     {" angular velocity X(rad/s),", " angular velocity Y(rad/s),", " angular velocity Z(rad/s),"}},
}};

constexpr std::string_view kTimeTitle = "time(ms),";
constexpr std::string_view kFaceTitlePrefix = "BlendShapes ";
constexpr std::string_view kSeparator = ",";
constexpr std::string_view kExtension = ".csv";
constexpr double kMillisecondsPerSecond = 1000.0;

constexpr int PartIndex(Part part) { return static_cast<int>(part); }

struct HandTrack {
  Part part;
  HandSide side;
  Joint wrist;  // the body joint that is this hand's slot 0
  // Pointers to members let one loop serve both hands: take.*frames is the track, null when the
  // take has none.
  HandFrame* MotionData::*frames;
  double (MotionData::*reference)[kHandJointCount][3];
};

// Right before left here fixes the column order of the hands, in the titles and in the rows alike.
inline constexpr std::array<HandTrack, 2> kHandTracks = {{
    {Part::RightHand, HandSide::Right, Joint::RightHand, &MotionData::rightHand,
     &MotionData::rightHandRefPos},
    {Part::LeftHand, HandSide::Left, Joint::LeftHand, &MotionData::leftHand,
     &MotionData::leftHandRefPos},
}};

// In WriteCsv a part is set only when it was asked for and the take has it, so Has(part) also
// tells the row code that the track pointer is not null.
struct Selection {
  std::array<bool, kCsvPartCount> part{};
  std::array<bool, kCsvQuantityCount> quantity{};

  bool Has(Part p) const { return part[PartIndex(p)]; }
  bool Has(Quantity q) const { return quantity[static_cast<int>(q)]; }
};

bool Present(const MotionData& take, Part part) {
  switch (part) {
    case Part::Body:
      return take.body != nullptr;
    case Part::RightHand:
      return take.rightHand != nullptr;
    case Part::LeftHand:
      return take.leftHand != nullptr;
    case Part::Face:
      return take.face != nullptr;
  }
  return false;
}

// Tells the caller which parts got columns. Both writers call it only once the file is open, so a
// refused path leaves the flags as they were.
void StorePartFlags(const Selection& selection, PartFlags& flags) {
  for (int p = 0; p < kCsvPartCount; ++p) flags[p] = selection.part[p] ? 1 : 0;
}

struct ColumnNames {
  BodyNameTable body = DefaultBodyJointNames();
  // Indexed by the HandSide value, so the right hand's table has to sit where HandSide::Right
  // points.
  std::array<HandNameTable, 2> hands = {DefaultHandJointNames(HandSide::Right),
                                        DefaultHandJointNames(HandSide::Left)};
  FaceNameTable face = DefaultFaceChannelNames();
};

// The wrist is written with the body when the body is written.
int FirstHandSlot(const Selection& selection) { return selection.Has(Part::Body) ? 1 : 0; }

void AppendJointTitles(std::string& out, const std::string& joint, const Selection& selection,
                       int quantityCount, std::string_view end) {
  // quantityCount cuts the list short for hands, which thus get no rate titles even when rates are
  // selected. Position and quaternion together give 7 titles per joint.
  for (int q = 0; q < quantityCount; ++q) {
    if (!selection.quantity[q]) continue;
    for (int t = 0; t < kQuantityTitles[q].count; ++t) {
      out += joint;
      out += kQuantityTitles[q].titles[t];
      out += end;
    }
  }
}

// Titles of the selected columns, each followed by end; with time columns,
// every part that is not laid out after the body starts with its own.
std::string ColumnTitles(const Selection& selection, bool timeColumns, std::string_view end) {
  const ColumnNames names;
  std::string out;
  const bool body = selection.Has(Part::Body);
  if (body) {
    if (timeColumns) out += kTimeTitle;
    for (const std::string& joint : names.body) {
      AppendJointTitles(out, joint, selection, kCsvQuantityCount, end);
    }
  }
  for (const HandTrack& hand : kHandTracks) {
    if (!selection.Has(hand.part)) continue;
    // A hand has its own time column only when there is no body. Right and left hand without a
    // body give two time columns, one ahead of each hand.
    if (timeColumns && !body) out += kTimeTitle;
    const HandNameTable& table = names.hands[static_cast<int>(hand.side)];
    // Starts at slot 1 when the body is written, because slot 0 would repeat the body's wrist;
    // AppendHand skips the same slot.
    for (int k = FirstHandSlot(selection); k < kHandJointCount; ++k) {
      AppendJointTitles(out, table[k], selection, kHandQuantityCount, end);
    }
  }
  if (selection.Has(Part::Face)) {
    if (timeColumns && !body) out += kTimeTitle;
    for (const std::string& channel : names.face) {
      out += kFaceTitlePrefix;
      out += channel;
      out += kSeparator;
      out += end;
    }
  }
  return out;
}

void AppendExtension(std::string& path) {
  if (!EndsWithIgnoreCase(path, kExtension)) path += kExtension;
}

double FiniteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// conj(previous) (x) current, formed as the row `current` times the left-product
// matrix of `previous`, rows (w, -x, -y, -z), (x, w, -z, y), (y, z, w, -x),
// (z, -y, x, w): each element is summed down the matrix from 0.0. A joint that
// holds still leaves a rounding residue in x, y and z whose sign, and so the
// sign of its written zero rate, depends on that order.
Quat TurnBetween(const double previous[4], const double current[4]) {
  const double w = previous[0], x = previous[1], y = previous[2], z = previous[3];
  const double matrix[4][4] = {{w, -x, -y, -z}, {x, w, -z, y}, {y, z, w, -x}, {z, -y, x, w}};
  double r[4];
  for (int c = 0; c < 4; ++c) {
    double sum = 0.0;
    // Column 0 of the matrix is (w, x, y, z), so r[0] is the dot product of the two quaternions:
    // for unit quaternions 1 when the joint holds still and 0 after a half turn.
    for (int k = 0; k < 4; ++k) sum = sum + current[k] * matrix[k][c];
    r[c] = sum;
  }
  return LoadQuat(r);
}

// Velocities, accelerations and angular velocities of the body joints from one
// frame to the next. A rate that has no finite value (no time step, a zero or
// half-turn quaternion) is 0.
class BodyRates {
 public:
  // To be called once per frame, in order. The first call only records the frame and leaves all
  // rates at 0; the second takes its acceleration from a velocity of 0.
  void Update(const BodyFrame& frame, double frequency) {
    if (!havePrevious_) {
      ClearRates();
    } else {
      // The difference is taken modulo 2^32, so a stamp that wraps still gives the right step:
      // from 4294967290 to 4 is 10 ms.
      const std::int32_t stepMs = static_cast<std::int32_t>(frame.timestamp - previousTimestamp_);
      double dt = stepMs / kMillisecondsPerSecond;
      // Two equal stamps fall back to the nominal frame time, 0.01 s at 100 Hz. A frequency of 0
      // makes dt infinite, and the rates then come out as 0.
      if (dt == 0.0) dt = 1.0 / frequency;
      for (int j = 0; j < kBodyJointCount; ++j) {
        for (int a = 0; a < 3; ++a) {
          const double v = FiniteOrZero((frame.jointPos[j][a] - previousPosition_[j][a]) / dt);
          // Uses the velocity of the frame before, so it has to run ahead of the next assignment.
          // A move of 0.02 m in 0.01 s is 2 m/s; after 1 m/s that is 100 m/s^2.
          acceleration_[j][a] = FiniteOrZero((v - velocity_[j][a]) / dt);
          velocity_[j][a] = v;
        }
        // Turn from the previous orientation to this one, in the previous one's axes.
        const Quat r = TurnBetween(previousQuat_[j], frame.segmentQuat[j]);
        // 2 * x / w is twice the tangent of half the angle, close to the angle itself for small
        // turns: 0.1 rad in 0.01 s gives about 10.008 rad/s. Dividing by w also cancels the sign,
        // so q and -q give the same rate.
        const double scale = dt * r.w;
        angularVelocity_[j][0] = FiniteOrZero(2.0 * r.x / scale);
        angularVelocity_[j][1] = FiniteOrZero(2.0 * r.y / scale);
        angularVelocity_[j][2] = FiniteOrZero(2.0 * r.z / scale);
      }
    }
    // Recorded after the rates are computed, and on the first frame too, so that the next call has
    // something to compare with.
    for (int j = 0; j < kBodyJointCount; ++j) {
      for (int a = 0; a < 3; ++a) previousPosition_[j][a] = frame.jointPos[j][a];
      for (int a = 0; a < 4; ++a) previousQuat_[j][a] = frame.segmentQuat[j][a];
    }
    previousTimestamp_ = frame.timestamp;
    havePrevious_ = true;
  }

  const double* Velocity(int joint) const { return velocity_[joint]; }
  const double* Acceleration(int joint) const { return acceleration_[joint]; }
  const double* AngularVelocity(int joint) const { return angularVelocity_[joint]; }

 private:
  void ClearRates() {
    for (int j = 0; j < kBodyJointCount; ++j) {
      for (int a = 0; a < 3; ++a) {
        velocity_[j][a] = 0.0;
        acceleration_[j][a] = 0.0;
        angularVelocity_[j][a] = 0.0;
      }
    }
  }

  bool havePrevious_ = false;
  std::uint32_t previousTimestamp_ = 0;
  double previousPosition_[kBodyJointCount][3] = {};
  double previousQuat_[kBodyJointCount][4] = {};
  double velocity_[kBodyJointCount][3] = {};
  double acceleration_[kBodyJointCount][3] = {};
  double angularVelocity_[kBodyJointCount][3] = {};
};

// A stamp of 4294967295 is therefore written as -1.
void AppendTime(std::string& line, std::uint32_t timestamp) {
  // Millisecond stamps are written as signed 32-bit numbers.
  FormatIntWithSeparator(line, static_cast<std::int32_t>(timestamp), kSeparator);
}

// Builds the text of one frame at a time.
class CsvRowWriter {
 public:
  // Keeps references to the take and the selection, so both must outlive the writer.
  CsvRowWriter(const MotionData& take, const Selection& selection)
      : take_(take), selection_(selection) {
    for (const HandTrack& hand : kHandTracks) {
      models_[static_cast<int>(hand.side)].SetReference(take.*hand.reference);
    }
  }

  // The returned text lives in line_ and is overwritten by the next call. Call it for frames 0, 1,
  // 2 and so on, since the body's rates carry over.
  const std::string& Row(std::ptrdiff_t i) {
    line_.clear();
    const bool body = selection_.Has(Part::Body);
    if (body) AppendBody(take_.body[i]);
    for (const HandTrack& hand : kHandTracks) {
      if (!selection_.Has(hand.part)) continue;
      const HandFrame& frame = (take_.*hand.frames)[i];
      if (!body) AppendTime(line_, frame.timestamp);
      // With the body written, the hand hangs from the body's wrist of the same frame, so its
      // joints join up with the arm; alone it uses the wrist position of its own track.
      AppendHand(hand, frame, body ? take_.body[i].jointPos[Index(hand.wrist)] : frame.wristPos);
    }
    if (selection_.Has(Part::Face)) {
      const FaceFrame& frame = take_.face[i];
      if (!body) AppendTime(line_, frame.timestamp);
      JoinDoubles(line_, frame.weights, kFaceChannelCount, kSeparator);
    }
    line_ += '\n';
    return line_;
  }

 private:
  void AppendBody(const BodyFrame& frame) {
    // Runs even when no rate column is selected, and before the values are read below.
    rates_.Update(frame, take_.frequency);
    AppendTime(line_, frame.timestamp);
    for (int j = 0; j < kBodyJointCount; ++j) {
      // These checks follow the order of Quantity, as the titles do; otherwise values would land
      // under the wrong headings.
      if (selection_.Has(Quantity::Position)) JoinDoubles(line_, frame.jointPos[j], 3, kSeparator);
      if (selection_.Has(Quantity::Quaternion)) {
        JoinDoubles(line_, frame.segmentQuat[j], 4, kSeparator);
      }
      if (selection_.Has(Quantity::Velocity)) JoinDoubles(line_, rates_.Velocity(j), 3, kSeparator);
      if (selection_.Has(Quantity::Acceleration)) {
        JoinDoubles(line_, rates_.Acceleration(j), 3, kSeparator);
      }
      if (selection_.Has(Quantity::AngularVelocity)) {
        JoinDoubles(line_, rates_.AngularVelocity(j), 3, kSeparator);
      }
    }
  }

  void AppendHand(const HandTrack& hand, const HandFrame& frame, const double wrist[3]) {
    // Fills the positions of the whole hand from the wrist and the joint orientations, before any
    // of them is written.
    models_[static_cast<int>(hand.side)].ForwardKinematics(wrist, frame.jointQuat, positions_);
    for (int k = FirstHandSlot(selection_); k < kHandJointCount; ++k) {
      if (selection_.Has(Quantity::Position)) JoinDoubles(line_, positions_[k], 3, kSeparator);
      if (selection_.Has(Quantity::Quaternion)) {
        JoinDoubles(line_, frame.jointQuat[k], 4, kSeparator);
      }
    }
  }

  const MotionData& take_;
  const Selection& selection_;
  std::array<HandModel, 2> models_;
  BodyRates rates_;
  double positions_[kHandJointCount][3] = {};
  std::string line_;
};

}  // namespace

ExportOutcome WriteCsv(std::string path, const MotionData& take, const int parts[kCsvPartCount],
                       const int quantities[kCsvQuantityCount], PartFlags& partFlags,
                       ExportRunState& run, std::string* reason) {
  const std::ptrdiff_t frameCount = take.frameCount;
  if (frameCount <= 0) {
    PublishOutcome(run, ExportOutcome::NoFrames);
    return ExportOutcome::NoFrames;
  }
  run.Publish(ExportStage::Preparing, 0.0f);
  Selection selection;
  for (int p = 0; p < kCsvPartCount; ++p) {
    // A part that was asked for but is absent from the take is dropped without an error.
    selection.part[p] = parts[p] != 0 && Present(take, static_cast<Part>(p));
  }
  for (int q = 0; q < kCsvQuantityCount; ++q) selection.quantity[q] = quantities[q] != 0;
  CsvRowWriter rows(take, selection);
  AppendExtension(path);

  run.Publish(ExportStage::Working, 0.0f);
  ReplacingFile file(path);
  if (!file.opened()) return EndUnstarted(file, run, reason);
  StorePartFlags(selection, partFlags);
  // Time columns on and an empty end put all titles on a single line.
  std::string header = ColumnTitles(selection, true, "");
  header += '\n';
  file.Write(header);
  // Has to come before the loop, which takes a run that is not running as cancelled.
  run.SetRunning();

  ExportOutcome outcome = ExportOutcome::Finished;
  for (std::ptrdiff_t i = 0; file.Healthy() && i < frameCount; ++i) {
    if (!run.Running()) {
      outcome = ExportOutcome::Cancelled;
      break;
    }
    // Published before the row is written: 4 frames show 0, 0.25, 0.5 and 0.75, and the loop
    // itself never reaches 1.
    run.PublishFraction(
        static_cast<float>(static_cast<double>(i) / static_cast<double>(frameCount)));
    file.Write(rows.Row(i));
  }
  // A cancelled export keeps the rows written so far, put in place like a whole one.
  return EndWithFile(file, outcome, run);
}

ExportOutcome WriteCsvTitles(std::string path, const MotionData& take, PartFlags& partFlags,
                             ExportRunState& run, std::string* reason) {
  Selection selection;
  // Lists whatever the take has, with every quantity. The frame count is not looked at, so a take
  // with no frames still gets its titles.
  for (int p = 0; p < kCsvPartCount; ++p) selection.part[p] = Present(take, static_cast<Part>(p));
  selection.quantity.fill(true);
  AppendExtension(path);
  ReplacingFile file(path);
  run.Publish(ExportStage::Working, 0.0f);
  if (!file.opened()) return EndUnstarted(file, run, reason);
  StorePartFlags(selection, partFlags);
  // Each title goes on its own line and keeps its closing comma; time columns are left out.
  file.Write(ColumnTitles(selection, false, "\n"));
  return EndWithFile(file, ExportOutcome::Finished, run);
}

}  // namespace KSVodoRoviv
