#include "export/csv_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export/bvh_replay.h"
#include "export/full_disk.h"
#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "math/quat.h"
#include "math/skeleton_names.h"

namespace KSVodoRoviv {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WalkOptions;
using testing::WalkTake;

using Parts = std::array<int, kCsvPartCount>;
using Quantities = std::array<int, kCsvQuantityCount>;
// The order is body, right hand, left hand, face. In the quantities the first is the position, the
// second the quaternion and the last the angular velocity.
constexpr Parts kAllParts = {1, 1, 1, 1};
constexpr Quantities kAllQuantities = {1, 1, 1, 1, 1};

// A separator at the end adds no empty piece: "a,b," gives two pieces, while "a,,b" gives three.
// Counting the fields of a line that ends with a comma therefore gives its number of columns.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::string piece;
  std::istringstream in(text);
  while (std::getline(in, piece, by)) out.push_back(piece);
  return out;
}

struct Csv {
  ExportOutcome outcome;
  ExportProgress progress;
  PartFlags flags{};
  std::vector<std::string> lines;
  std::string text;
  // Fields of line l (0 is the header); every line ends with a comma.
  std::vector<std::string> Fields(std::size_t l) const { return Split(lines.at(l), ','); }
  // Throws when the line or field does not exist or is not a number, so a missing file ends the
  // test instead of comparing zeros.
  double Value(std::size_t l, std::size_t field) const { return std::stod(Fields(l).at(field)); }
};

// The path has no extension while the file is looked up as take.csv, so each use also relies on
// the extension being added. Without a file, text and lines stay empty.
Csv Write(const MotionData& take, const Parts& parts, const Quantities& quantities,
          const TempFolder& folder) {
  Csv csv;
  ExportRunState run;
  csv.outcome =
      WriteCsv(folder.File("take"), take, parts.data(), quantities.data(), csv.flags, run);
  csv.progress = run.Peek();
  if (folder.Exists("take.csv")) {
    csv.text = ReadFile(folder.File("take.csv"));
    csv.lines = Split(csv.text, '\n');
  }
  return csv;
}

// Index of the first field whose title is `title` in the header.
std::size_t Column(const Csv& csv, const std::string& title) {
  const auto fields = csv.Fields(0);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] == title) return i;
  }
  ADD_FAILURE() << "no column " << title;
  // The failure is recorded but the test goes on, reading column 0 from here.
  return 0;
}

TEST(CsvWriter, EverythingSelectedGivesOneTimeColumnAndEveryValue) {
  const WalkTake walk;
  const TempFolder folder;
  const Csv csv = Write(walk.md(), kAllParts, kAllQuantities, folder);
  ASSERT_EQ(csv.outcome, ExportOutcome::Finished);
  EXPECT_EQ(csv.progress.stage, 4);
  EXPECT_EQ(csv.progress.fraction, 1.0f);
  EXPECT_EQ(csv.flags, (PartFlags{1, 1, 1, 1}));
  // A body joint has 3 + 4 + 3 + 3 + 3 = 16 values: position, quaternion, velocity, acceleration,
  // angular velocity. A hand joint has 7, having no rates, and only 19 of its 20 joints appear
  // beside the body. With 52 face values: 1 + 368 + 266 + 52 = 687.
  const std::size_t columns = 1 + 23 * 16 + 2 * 19 * 7 + 52;
  ASSERT_EQ(csv.lines.size(), 1u + 48u);
  for (const std::string& line : csv.lines) {
    // Asserted first because back() on an empty string is undefined.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), ',');
    EXPECT_EQ(Split(line, ',').size(), columns);
  }
  EXPECT_EQ(csv.text.find('\r'), std::string::npos);
  EXPECT_EQ(csv.text.back(), '\n');
  EXPECT_EQ(csv.lines[0].rfind("time(ms),Hips position X(m),Hips position Y(m),Hips position Z(m),"
                               "Hips quaternion W,",
                               0),
            0u);
  // The search starts at 1 to pass over the title at the very beginning; with the body selected,
  // the other parts add no time column.
  EXPECT_EQ(csv.text.find("time(ms)", 1), std::string::npos);
  const auto header = csv.Fields(0);
  // The body already has this joint, so the hand does not repeat it.
  EXPECT_EQ(std::count(header.begin(), header.end(), "RightHand position X(m)"), 1);
  EXPECT_EQ(Split(csv.lines[0], ',')[1 + 23 * 16], "RightThumbFinger position X(m)");
  EXPECT_EQ(Split(csv.lines[0], ',').back(), "BlendShapes TongueOut");
  // Values are "%f": six decimals.
  EXPECT_EQ(csv.Fields(1)[0], "1000");
  EXPECT_EQ(csv.Fields(1)[3], "0.970000") << csv.lines[1].substr(0, 60);
}

TEST(CsvWriter, RatesFromFrameToFrame) {
  WalkOptions options;
  options.frames = 3;
  options.frequency = 100.0;
  WalkTake walk(options);
  MotionData& md = walk.md();
  md.body[1].timestamp = md.body[0].timestamp;  // no time step: 1 / frequency
  const TempFolder folder;
  const Csv csv = Write(md, {1, 0, 0, 0}, {1, 1, 1, 1, 1}, folder);
  const std::size_t vx = Column(csv, "Spine velocity X(m/s)");
  const std::size_t ax = Column(csv, "Spine acceleration X(m/s^2)");
  const std::size_t wx = Column(csv, "Spine angular velocity X(rad/s)");
  // The nine rate columns stand side by side, velocity, acceleration, angular velocity, and are
  // zero in the first row, which has no frame before it.
  for (std::size_t f = vx; f < vx + 9; ++f) EXPECT_EQ(csv.Fields(1)[f], "0.000000");
  const int spine = Index(Joint::Spine);
  const double dt = 0.01;
  for (int a = 0; a < 3; ++a) {
    const double v = (md.body[1].jointPos[spine][a] - md.body[0].jointPos[spine][a]) / dt;
    EXPECT_NEAR(csv.Value(2, vx + a), v, 1e-5);
    // The velocity before counts as zero, so the acceleration is v / dt, 100 times v here; hence
    // the wider tolerance.
    EXPECT_NEAR(csv.Value(2, ax + a), v / dt, 1e-3);  // the first frame has no velocity
  }
  // Small turns: the rate is about the turn's angle over the time step.
  const double dtNext = (md.body[2].timestamp - md.body[1].timestamp) / 1000.0;
  const Quat q0 = LoadQuat(md.body[1].segmentQuat[spine]);
  const Quat q1 = LoadQuat(md.body[2].segmentQuat[spine]);
  const Quat r = Multiply(Conjugate(q0), q1);
  // The rate is 2 * tan(angle / 2) / dt, not the angle itself: a turn of 9 degrees counts as
  // 0.15740 rad instead of 0.15708. Dividing by w also makes q and -q give the same rate.
  EXPECT_NEAR(csv.Value(3, wx + 2), 2.0 * r.z / (dtNext * r.w), 1e-5);
}

// A joint that holds still turns by a rounding residue, and the residue's sign
// shows in its zero rates: the turn is the row of the new orientation times the
// left-product matrix of the old one, summed in that order.
TEST(CsvWriter, StillJointWritesTheSignOfItsResidue) {
  struct Case {
    std::array<double, 4> q;
    std::string rates;  // angular velocity X, Y, Z
  };
  // The digits matter: on paper the products cancel to zero, and what is left depends on how these
  // very numbers round.
  const Case cases[] = {
      {{-0.7065, -0.5278, -0.8153, -0.2068}, "0.000000,-0.000000,0.000000,"},
      {{-0.1616, -0.3734, 0.3704, 0.0491}, "0.000000,0.000000,0.000000,"},
  };
  for (const Case& c : cases) {
    WalkOptions options;
    options.frames = 2;
    WalkTake walk(options);
    const int spine = Index(Joint::Spine);
    for (int f = 0; f < 2; ++f) {
      for (int a = 0; a < 4; ++a) walk.md().body[f].segmentQuat[spine][a] = c.q[a];
    }
    const TempFolder folder;
    const Csv csv = Write(walk.md(), {1, 0, 0, 0}, {0, 0, 0, 0, 1}, folder);
    const std::size_t wx = Column(csv, "Spine angular velocity X(rad/s)");
    const auto fields = csv.Fields(2);
    // Compared as text, because parsed as numbers -0.000000 and 0.000000 would be equal.
    EXPECT_EQ(fields.at(wx) + "," + fields.at(wx + 1) + "," + fields.at(wx + 2) + ",", c.rates)
        << c.q[0] << " " << c.q[1] << " " << c.q[2] << " " << c.q[3];
  }
}

TEST(CsvWriter, RatesWithoutAFiniteValueAreZero) {
  WalkOptions options;
  options.frames = 4;
  WalkTake walk(options);
  MotionData& md = walk.md();
  // A zero frequency is no error here, while the BVH export refuses it as a bad argument.
  md.frequency = 0.0;
  md.body[1].timestamp = md.body[0].timestamp;        // dt = 1 / 0
  for (auto& v : md.body[2].segmentQuat[3]) v = 0.0;  // a zero quaternion
  const double half[4] = {0.0, 0.0, 0.0, 1.0};        // a half turn from identity
  for (int a = 0; a < 4; ++a) md.body[2].segmentQuat[4][a] = a == 0 ? 1.0 : 0.0;
  // The turn is about Z with w = 0, so the rate formula gives 2 / 0 for Z and 0 / 0 for X. The
  // searches for "inf" and "nan" cover both, and X is read directly at the end.
  for (int a = 0; a < 4; ++a) md.body[3].segmentQuat[4][a] = half[a];
  const TempFolder folder;
  const Csv csv = Write(md, kAllParts, kAllQuantities, folder);
  EXPECT_EQ(csv.outcome, ExportOutcome::Finished);
  EXPECT_EQ(csv.text.find("nan"), std::string::npos);
  EXPECT_EQ(csv.text.find("inf"), std::string::npos);
  const std::size_t w = Column(csv, "RightToe angular velocity X(rad/s)");
  EXPECT_EQ(csv.Fields(4)[w], "0.000000");
}

TEST(CsvWriter, HandsAloneAndWithTheBody) {
  const WalkTake walk;
  const TempFolder folder;
  {
    const Csv csv = Write(walk.md(), {0, 1, 0, 0}, {1, 1, 1, 1, 1}, folder);
    EXPECT_EQ(csv.lines[0].rfind("time(ms),RightHand position X(m),", 0), 0u);
    EXPECT_EQ(csv.flags, (PartFlags{0, 1, 0, 0}));
    // Without the body a hand writes all 20 joints, the first included, and still has no rates
    // although they are asked for.
    EXPECT_EQ(csv.Fields(1).size(), 1u + 20 * 7);
    EXPECT_EQ(csv.Fields(1)[0], std::to_string(walk.md().rightHand[0].timestamp));
  }
  {
    const Csv csv = Write(walk.md(), {0, 1, 1, 1}, {1, 1, 0, 0, 0}, folder);
    // Without the body each part starts with a time column of its own: 3 + 280 + 52 = 335.
    EXPECT_EQ(Split(csv.lines[0], ',').size(), 3u + 2 * 20 * 7 + 52);
    std::size_t times = 0;
    for (const auto& f : csv.Fields(0)) times += f == "time(ms)";
    EXPECT_EQ(times, 3u);
  }
  {
    // Fingers are laid out from the body's wrist with the hand model.
    const Csv csv = Write(walk.md(), {1, 1, 1, 0}, {1, 0, 0, 0, 0}, folder);
    const auto header = csv.Fields(0);
    EXPECT_EQ(std::count(header.begin(), header.end(), "RightHand position X(m)"), 1);
    EXPECT_EQ(std::count(header.begin(), header.end(), "LeftHand position X(m)"), 1);
    // Positions alone, with one shared time column: 1 + 69 + 114 = 184.
    EXPECT_EQ(Split(csv.lines[0], ',').size(), 1u + 23 * 3 + 2 * 19 * 3);
    for (const HandSide side : {HandSide::Right, HandSide::Left}) {
      const auto names = DefaultHandJointNames(side);
      for (int frame : {0, 17}) {
        const auto expected = walk.HandPositions(static_cast<int>(side), frame);
        // Joint 0 is skipped because its column comes from the body.
        for (int k = 1; k < kHandJointCount; ++k) {
          const std::size_t c = Column(csv, names[k] + " position X(m)");
          for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(csv.Value(frame + 1, c + a), expected[k][a], 1e-6) << names[k];
          }
        }
      }
    }
  }
}

TEST(CsvWriter, NothingSelectedGivesEmptyLines) {
  const WalkTake walk;
  const TempFolder folder;
  const Csv csv = Write(walk.md(), {0, 0, 0, 0}, kAllQuantities, folder);
  // The header and the 48 rows are still written, each as a bare newline.
  EXPECT_EQ(csv.text, std::string(49, '\n'));
  EXPECT_EQ(csv.flags, (PartFlags{0, 0, 0, 0}));
}

TEST(CsvWriter, AbsentPartsAreNotWritten) {
  WalkOptions options;
  options.leftHand = options.face = false;
  const WalkTake walk(options);
  const TempFolder folder;
  const Csv csv = Write(walk.md(), kAllParts, kAllQuantities, folder);
  // The flags tell what was written: asked for and present in the take.
  EXPECT_EQ(csv.flags, (PartFlags{1, 1, 0, 0}));
  // The body has joints named Left of its own, so the first "Left" has to be one of those and not
  // a finger.
  EXPECT_EQ(csv.text.find("Left"), csv.text.find("LeftUpperLeg"));
  EXPECT_EQ(csv.text.find("LeftThumb"), std::string::npos);
  EXPECT_EQ(csv.text.find("BlendShapes"), std::string::npos);
}

TEST(CsvWriter, FailuresEndAtStageThree) {
  const WalkTake walk;
  const TempFolder folder;
  ExportRunState run;
  PartFlags flags{};
  MotionData empty = walk.md();
  empty.frameCount = 0;
  EXPECT_EQ(
      WriteCsv(folder.File("none"), empty, kAllParts.data(), kAllQuantities.data(), flags, run),
      ExportOutcome::NoFrames);
  EXPECT_FALSE(folder.Exists("none.csv"));
  EXPECT_EQ(run.Peek().stage, 3);
  EXPECT_EQ(run.Peek().fraction, 1.0f);
  EXPECT_EQ(WriteCsv(folder.File("no/such/folder/x"), walk.md(), kAllParts.data(),
                     kAllQuantities.data(), flags, run),
            ExportOutcome::OpenFailed);
  EXPECT_EQ(run.Peek().stage, 3);
  EXPECT_EQ(WriteCsvTitles(folder.File("no/such/folder/x"), walk.md(), flags, run),
            ExportOutcome::OpenFailed);
  EXPECT_EQ(run.Peek().stage, 3);
#ifndef _WIN32
  for (int titles = 0; titles < 2; ++titles) {
    // Moves the stage away from the 3 left by the failures above, so the 3 checked below comes
    // from this call.
    run.Publish(ExportStage::Started, 0.0f);
    const testing::FullDisk full(1024);
    const ExportOutcome outcome =
        titles ? WriteCsvTitles(folder.File("full.csv"), walk.md(), flags, run)
               : WriteCsv(folder.File("full.csv"), walk.md(), kAllParts.data(),
                          kAllQuantities.data(), flags, run);
    EXPECT_EQ(outcome, ExportOutcome::WriteFailed);
    EXPECT_EQ(run.Peek().stage, 3);
    EXPECT_EQ(run.Peek().fraction, 1.0f);
  }
#endif
}

TEST(CsvWriter, ExtensionIsAddedOnlyWhenMissing) {
  WalkOptions options;
  options.frames = 1;
  const WalkTake walk(options);
  const TempFolder folder;
  ExportRunState run;
  PartFlags flags{};
  EXPECT_EQ(WriteCsv(folder.File("upper.CSV"), walk.md(), kAllParts.data(), kAllQuantities.data(),
                     flags, run),
            ExportOutcome::Finished);
  EXPECT_TRUE(folder.Exists("upper.CSV"));
  EXPECT_FALSE(folder.Exists("upper.CSV.csv"));
}

TEST(CsvWriter, TitlesFileListsEveryValueColumn) {
  WalkOptions options;
  options.leftHand = false;
  const WalkTake walk(options);
  const TempFolder folder;
  ExportRunState run;
  PartFlags flags{};
  ASSERT_EQ(WriteCsvTitles(folder.File("titles"), walk.md(), flags, run), ExportOutcome::Finished);
  EXPECT_EQ(run.Peek().stage, 4);
  EXPECT_EQ(flags, (PartFlags{1, 1, 0, 1}));
  const auto lines = Split(ReadFile(folder.File("titles.csv")), '\n');
  // Without a time column: 368 + 133 + 52 = 553. The first finger is therefore at index 368 here,
  // one lower than in the CSV header.
  ASSERT_EQ(lines.size(), 23u * 16 + 19 * 7 + 52);
  EXPECT_EQ(lines[0], "Hips position X(m),");
  EXPECT_EQ(lines[15], "Hips angular velocity Z(rad/s),");
  EXPECT_EQ(lines[23 * 16], "RightThumbFinger position X(m),");
  EXPECT_EQ(lines.back(), "BlendShapes TongueOut,");
}

TEST(CsvWriter, CancelKeepsTheRowsWrittenAndFinishes) {
  WalkOptions options;
  options.frames = 6000;
  const WalkTake walk(options);
  const TempFolder folder;
  ExportRunState run;
  run.Cancel();  // a cancel before the header is lost
  PartFlags flags{};
  std::atomic<bool> done{false};
  std::thread poller([&] {
    while (!done.load()) {
      // The fraction of a fresh state is 0, so the cancel cannot fall before the first progress of
      // this export.
      if (run.Peek().fraction > 0.0f) {
        run.Cancel();
        break;
      }
    }
  });
  const ExportOutcome outcome =
      WriteCsv(folder.File("take"), walk.md(), kAllParts.data(), kAllQuantities.data(), flags, run);
  done = true;
  poller.join();
  EXPECT_EQ(outcome, ExportOutcome::Cancelled);
  EXPECT_EQ(run.Peek().stage, 4);
  EXPECT_EQ(run.Peek().fraction, 1.0f);
  const auto lines = Split(ReadFile(folder.File("take.csv")), '\n');
  EXPECT_GE(lines.size(), 2u);
  EXPECT_LT(lines.size(), 6001u);
  // The last row is as wide as the header: a cancel takes effect between rows, not within one.
  EXPECT_EQ(Split(lines.back(), ',').size(), Split(lines.front(), ',').size());
}

}  // namespace
}  // namespace KSVodoRoviv
