/*
 * Pushes takes through the motion-file savers and byte images through the readers, for one person
 * and for several, and checks the bytes, the decoded fields, the printed messages and the progress
 * value. file_bytes supplies the independent side: VersionedFile and LegacyFile build images from
 * a FileSpec, and ExpectTake compares a loaded take with the same spec. FillFromWords links both
 * sides by making a take whose saved form must equal such an image. Each test works in its own
 * TempFolder with its own MotionDataState, which carries the version last read and the progress
 * from call to call, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "motion_file_bytes.h"
#include "motiondata/motion_data_state.h"
#include "motiondata/motion_file_reader.h"
#include "motiondata/motion_file_saver.h"
#include "take_fixtures.h"
#include "test_files.h"

namespace KSVodoRoviv {
namespace {

using file_bytes::FileSpec;
using test_files::ReadFile;
using test_files::TempFolder;
using test_files::WriteFile;
using testing_takes::Take;

// Start of the first frame in a version 4 file of one person: 415 bytes. The last nine of them
// hold the record sizes.
constexpr std::size_t kHeader = 35 + 380;

// Keeps what the reader printed next to what it decoded, so a test can check both after one load.
struct Loaded {
  Take take;
  std::string output;
};

// Captures standard output around the load. GoogleTest allows one capture at a time, so this must
// not be called while a test has its own capture open.
Loaded Load(MotionDataState& state, const std::string& path) {
  Loaded loaded;
  ::testing::internal::CaptureStdout();
  LoadMotionFile(state, path, &loaded.take.md, "LoadMD");
  loaded.output = ::testing::internal::GetCapturedStdout();
  return loaded;
}

// Sizes are written out as numbers here, not taken from the code under test, so a changed record
// length shows up. Ten frames of body and face give 415 + 10 * 514 = 5555 bytes.
TEST(SaveMotionFile, BodyAndFaceTakeHasTheDocumentedSizeAndLoadsBack) {
  TempFolder dir;
  MotionDataState state;
  Take take(10, {.body = true, .face = true});
  SaveMotionFile(state, take.md, dir / "take", "SaveMD");
  const auto bytes = ReadFile(dir / "take.md");
  ASSERT_EQ(bytes.size(), kHeader + 10 * (346 + 168));
  // Three bytes of version, high byte first, then one flag each for body, right hand, left hand
  // and face.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 16, bytes.begin() + 23),
            (std::vector<std::uint8_t>{0, 0, 4, 1, 0, 0, 1}));
  // Three record sizes of three bytes each, high byte first: 1 * 256 + 90 = 346 for a body, 203
  // for a hand, 168 for a face. The hand size is present although this take has no hands.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 406, bytes.begin() + 415),
            (std::vector<std::uint8_t>{0, 1, 90, 0, 0, 203, 0, 0, 168}));
  EXPECT_EQ(state.PeekProgress(ProgressSlot::Save), 1.0);

  const Loaded loaded = Load(state, dir / "take.md");
  EXPECT_EQ(loaded.output, "Version:4\n");
  ASSERT_EQ(loaded.take.md.frameCount, 10);
  EXPECT_NE(loaded.take.md.body, nullptr);
  EXPECT_NE(loaded.take.md.face, nullptr);
  EXPECT_EQ(loaded.take.md.rightHand, nullptr);
  EXPECT_EQ(loaded.take.md.leftHand, nullptr);
  // Values come back at the step of their coding; the root is stored to 0.01 mm.
  EXPECT_NEAR(loaded.take.md.body[7].jointPos[0][0], 0.07, 1e-5);
  EXPECT_EQ(loaded.take.md.body[7].supportCode, 4u);
  EXPECT_NEAR(loaded.take.md.face[3].weights[10], 0.13, 0.01);
  EXPECT_EQ(state.PeekProgress(ProgressSlot::Load), 1.0);
  // The stamps lie on the take's own time grid, which keeps the ten frames.
  EXPECT_EQ(loaded.take.md.body[9].timestamp, 1000u + 16u * 9u);
}

// The test for an existing extension ignores case, so "a.MD" keeps its name, while ".mdm" does not
// count as ".md" for the one-person saver and gets ".md" added.
TEST(SaveMotionFile, AppendsTheExtensionOnlyWhenMissing) {
  TempFolder dir;
  MotionDataState state;
  Take take(2, {});
  const struct {
    const char* given;
    const char* written;
  } cases[] = {{"a.MD", "a.MD"}, {"b", "b.md"}, {"c.mdm", "c.mdm.md"}};
  for (const auto& c : cases) {
    SaveMotionFile(state, take.md, dir / c.given, "SaveMD");
    EXPECT_TRUE(std::filesystem::exists(dir / c.written)) << c.given;
  }
  // Nothing is left beside the files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

// Values that are exact in binary make the bytes independent of the maths
// library: a take saved on any platform gives these very bytes.
TEST(SaveMotionFile, SavedBytesAreTheSameOnEveryPlatform) {
  TempFolder dir;
  MotionDataState state;
  Take take(3, testing_takes::kAllParts, 50.0);
  // Gives multiples of 1/1024 from -1 up to just below 1, which a double holds exactly. For k = 8:
  // 1048 - 1024 = 24, and 24 / 1024 = 0.0234375.
  const auto dyadic = [](int k) { return ((k * 131) % 2048 - 1024) / 1024.0; };
  for (int f = 0; f < 3; ++f) {
    for (int s = 0; s < 23; ++s) {
      for (int c = 0; c < 4; ++c) take.md.body[f].segmentQuat[s][c] = dyadic(f * 97 + s * 4 + c);
    }
    for (int j = 0; j < 20; ++j) {
      for (int c = 0; c < 4; ++c) {
        take.md.leftHand[f].jointQuat[j][c] = dyadic(f * 89 + j * 4 + c);
        take.md.rightHand[f].jointQuat[j][c] = dyadic(f * 83 + j * 4 + c);
      }
    }
    // Adding 1 moves the weights into 0 up to just below 2, so none is negative, and the sum is
    // still exact.
    for (int w = 0; w < 52; ++w) take.md.face[f].weights[w] = dyadic(f * 53 + w) + 1.0;
    take.md.body[f].jointPos[0][1] = dyadic(f);
  }
  SaveMotionFile(state, take.md, dir / "same", "SaveMD");
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const std::uint8_t b : ReadFile(dir / "same.md")) hash = (hash ^ b) * 1099511628211ull;
  // The hash covers the whole file, header included. A deliberate change to the format or to the
  // fixture's values needs a new number here.
  EXPECT_EQ(hash, 6508472405587950978ull);
}

// A take whose values truncate to the stored words of a file laid out by
// file_bytes, person p holding the words of that file's person p.
void FillFromWords(MotionData& md, int person, int frequencyTenths) {
  using namespace file_bytes;
  // Just off the word, towards the next one out: truncation gives the word.
  const auto at = [](std::int64_t word, double scale) {
    // Word 5 at scale 1000 becomes 0.00525, which scales back to 5.25 and truncates to 5; word -5
    // becomes -5.25 and truncates to -5. Without the quarter, rounding in the division could land
    // just under 5 and store 4.
    return (static_cast<double>(word) + (word < 0 ? -0.25 : 0.25)) / scale;
  };
  for (int k = 0; k < 189; ++k) {
    // One running index covers 23 body joints, then 20 joints of the right hand and 20 of the
    // left, three coordinates each: 69 + 60 + 60 = 189. As 69 and 129 are multiples of 3, k % 3 is
    // the coordinate in all three ranges; k = 70 is joint 0, coordinate 1 of the right hand.
    double& value = k < 69    ? md.bodyRefPos[k / 3][k % 3]
                    : k < 129 ? md.rightHandRefPos[(k - 69) / 3][k % 3]
                              : md.leftHandRefPos[(k - 129) / 3][k % 3];
    value = at(SmallWord(person * 7 + 1, k), 1000);
  }
  md.frequency = at(frequencyTenths, 10);
  for (int i = 0; i < md.frameCount; ++i) {
    // The third argument tells the parts of a frame apart: 0 for the body, 1 and 2 for the right
    // and left hand, 3 for the face. The seeds and word offsets must match those file_bytes uses,
    // or the comparison of bytes fails.
    const int seed = Seed(person, i, 0);
    BodyFrame& b = md.body[i];
    for (int k = 0; k < 92; ++k) b.segmentQuat[k / 4][k % 4] = at(QuatWord(seed, k), 10000);
    for (int k = 0; k < 3; ++k) b.jointPos[0][k] = at(WideWord(seed, k), 100000);
    for (int k = 0; k < 21; ++k) {
      b.storedBlockA[k / 3][k % 3] = at(SmallWord(seed, k), 300);
      b.storedBlockB[k / 3][k % 3] = at(SmallWord(seed, k + 21), 300);
    }
    b.rightFootContact = seed % 2;
    b.leftFootContact = 1 - seed % 2;
    for (int k = 0; k < 3; ++k) b.rootVelocity[k] = at(SmallWord(seed, k + 50), 1000);
    b.supportCode = 3 + seed % 7;
    b.supportSubCode = 2;
    // Flags here are 5, 7 or 9 instead of 1, so the byte comparison also covers how the saver
    // stores a set flag with another value.
    b.airborne = seed % 2 ? 5 : 0;
    b.extraFlags[0] = seed % 2 ? 7 : 0;
    b.extraFlags[1] = 1;
    for (int k = 0; k < 9; ++k) b.extraVectors[k / 3][k % 3] = at(WideWord(seed, k + 20), 100000);
    for (int k = 0; k < 12; ++k) b.extraQuats[k / 4][k % 4] = at(QuatWord(seed, k + 100), 10000);
    b.timestamp = Stamp(seed);
    for (int side = 1; side <= 2; ++side) {
      const int handSeed = Seed(person, i, side);
      HandFrame& h = side == 1 ? md.rightHand[i] : md.leftHand[i];
      for (int k = 0; k < 80; ++k) h.jointQuat[k / 4][k % 4] = at(QuatWord(handSeed, k), 10000);
      for (int k = 0; k < 3; ++k) {
        h.wristPos[k] = at(WideWord(handSeed, k), 50000);
        h.storedVectorA[k] = at(SmallWord(handSeed, k), 300);
        h.storedVectorB[k] = at(SmallWord(handSeed, k + 3), 300);
        h.extraVector[k] = at(WideWord(handSeed, k + 5), 100000);
      }
      h.handFlag = handSeed % 2 ? 9 : 0;
      for (int k = 0; k < 4; ++k) h.extraQuat[k] = at(QuatWord(handSeed, k + 90), 10000);
      h.timestamp = Stamp(handSeed);
    }
    const int faceSeed = Seed(person, i, 3);
    FaceFrame& f = md.face[i];
    for (int k = 0; k < 52; ++k) f.weights[k] = at(SmallWord(faceSeed, k), 100);
    for (int k = 0; k < 4; ++k) f.extraQuat[k] = at(QuatWord(faceSeed, k + 52), 10000);
    for (int k = 0; k < 26; ++k) f.extraValues[k] = at(SmallWord(faceSeed, k + 60), 100);
    f.timestamp = Stamp(faceSeed);
  }
}

// Saves a take made by FillFromWords and compares it with the image file_bytes builds from the
// same layout, which checks the saver without relying on the reader.
TEST(SaveMotionFile, WritesTheBytesOfTheFormat) {
  TempFolder dir;
  for (const bool multi : {false, true}) {
    SCOPED_TRACE(multi ? "several persons" : "one person");
    MotionDataState state;
    FileSpec layout;
    layout.flags = {1, 1, 1, 1};
    layout.multiPerson = multi;
    layout.persons = multi ? 2 : 1;
    // Declared outside the inner loop so that the takes are still alive when group, filled from
    // them, goes to the saver.
    Take persons[2];
    MotionData group[2];
    for (int p = 0; p < layout.persons; ++p) {
      persons[p].Make(layout.frames, testing_takes::kAllParts, testing_takes::kFrequency);
      FillFromWords(persons[p].md, p, layout.frequencyTenths);
      group[p] = persons[p].md;
    }
    if (multi) {
      SaveMotionFileMulti(state, group, layout.persons, dir / "take", "SaveMDMult");
    } else {
      SaveMotionFile(state, group[0], dir / "take", "SaveMD");
    }
    const file_bytes::Bytes written = ReadFile(dir / (multi ? "take.mdm" : "take.md"));
    const file_bytes::Bytes expected = file_bytes::VersionedFile(layout);
    // Must stop the test on a mismatch, because the loop below indexes expected by the size of
    // written. The loop then stops at the first differing byte and prints its offset.
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < written.size(); ++i) ASSERT_EQ(written[i], expected[i]) << i;
  }
}

// The parameter is the version number put into the file, from 0 to 4.
class ReadEveryVersion : public ::testing::TestWithParam<int> {};

TEST_P(ReadEveryVersion, DecodesEachFieldByTheVersionsLayout) {
  TempFolder dir;
  MotionDataState state;
  FileSpec layout;
  layout.version = GetParam();
  layout.flags = {1, 1, 1, 1};
  layout.frames = 4;
  WriteFile(dir / "take.md", file_bytes::VersionedFile(layout));
  const Loaded loaded = Load(state, dir / "take.md");
  EXPECT_EQ(loaded.output, "Version:" + std::to_string(layout.version) + "\n");
  file_bytes::ExpectTake(loaded.take.md, layout, 0);
  EXPECT_EQ(state.readVersion, layout.version);
}

INSTANTIATE_TEST_SUITE_P(Versions, ReadEveryVersion, ::testing::Values(0, 1, 2, 3, 4));

TEST(ReadMotionFile, LegacyFileHasNoSignatureAndFixedRecordSizes) {
  TempFolder dir;
  MotionDataState state;
  // Starts from a different version, so the last check proves that the load itself sets the legacy
  // value.
  state.readVersion = 4;
  FileSpec layout;
  // An unsigned file has no version field; -1 only tells ExpectTake which layout to compare with.
  layout.version = -1;
  layout.flags = {1, 0, 1, 1};
  layout.frames = 3;
  auto bytes = file_bytes::LegacyFile(layout.flags, layout.frames);
  bytes.resize(bytes.size() + 100);  // an incomplete frame at the end is ignored
  WriteFile(dir / "old.md", bytes);
  const Loaded loaded = Load(state, dir / "old.md");
  EXPECT_EQ(loaded.output, "");
  file_bytes::ExpectTake(loaded.take.md, layout, 0);
  EXPECT_EQ(state.readVersion, kLegacyVersion);
}

// An absent face differs from an absent hand, which leaves a null pointer: callers get a face
// array even when its flag is 0.
TEST(ReadMotionFile, FaceFlagZeroStillGivesAZeroFaceArray) {
  TempFolder dir;
  MotionDataState state;
  FileSpec layout;
  layout.flags = {1, 0, 0, 0};
  WriteFile(dir / "take.md", file_bytes::VersionedFile(layout));
  const Loaded loaded = Load(state, dir / "take.md");
  ASSERT_NE(loaded.take.md.face, nullptr);
  file_bytes::ExpectTake(loaded.take.md, layout, 0);
}

TEST(ReadMotionFile, MultiPersonFileFillsEveryPerson) {
  TempFolder dir;
  MotionDataState state;
  FileSpec layout;
  layout.multiPerson = true;
  layout.persons = 3;
  layout.frames = 5;
  WriteFile(dir / "group.mdm", file_bytes::VersionedFile(layout));

  // A start value that is not the answer shows that the reader really writes the count. The path
  // has no extension, so this also covers the adding of ".mdm".
  std::uint32_t count = 99;
  ReadPersonCount(state, dir / "group", &count, "GetLoadMDCount");
  ASSERT_EQ(count, 3u);

  MotionData persons[3] = {};
  ::testing::internal::CaptureStdout();
  LoadMotionFileMulti(state, dir / "group", persons, "LoadMDMult");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Version:4\n\xCA\xB9\xD3\xC3\xD0\xC2\xB7\xBD\xB7\xA8\xB6\xC1\xC8\xA1\nmd.size5\nmd."
            "size5\nmd.size5\n");
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE("person " + std::to_string(p));
    file_bytes::ExpectTake(persons[p], layout, p);
    FreeMotionData(&persons[p]);
  }
}

TEST(ReadMotionFile, OlderFormsCountAsOnePersonAndLoadIntoTheFirstRecord) {
  TempFolder dir;
  MotionDataState state;
  FileSpec layout;
  layout.version = 2;
  WriteFile(dir / "single.mdm", file_bytes::VersionedFile(layout));
  WriteFile(dir / "legacy.mdm", file_bytes::LegacyFile({1, 0, 0, 0}, 2));
  // The order matters: the signed file comes first and sets readVersion to 2, and the unsigned one
  // after it must leave that 2 in place for the check below.
  for (const char* name : {"single.mdm", "legacy.mdm"}) {
    std::uint32_t count = 0;
    ReadPersonCount(state, dir / name, &count, "GetLoadMDCount");
    EXPECT_EQ(count, 1u) << name;
  }
  // Counting an unsigned file's persons keeps the version the last signed file gave.
  EXPECT_EQ(state.readVersion, 2);
  MotionData persons[2] = {};
  LoadMotionFileMulti(state, dir / "single.mdm", persons, "LoadMDMult");
  file_bytes::ExpectTake(persons[0], layout, 0);
  // A file of one person fills the first record only; the second stays as it was initialised.
  EXPECT_EQ(persons[1].body, nullptr);
  FreeMotionData(&persons[0]);
}

// Files whose declared lengths do not fit: refused, records untouched.
TEST(ReadMotionFile, RefusesFilesThatDoNotFitTheirDeclaredLengths) {
  TempFolder dir;
  // Builds an image from a default layout after one change, so each case below differs from a
  // valid file in just the stated way.
  const auto damaged = [](auto change) {
    FileSpec layout;
    change(layout);
    return file_bytes::VersionedFile(layout);
  };
  auto truncatedHeader = damaged([](FileSpec&) {});
  // 200 bytes end inside the 415-byte header, after the point where the header's length has been
  // declared.
  truncatedHeader.resize(200);
  auto bigCount = damaged([](FileSpec& s) {
    s.multiPerson = true;
    s.persons = 2;
    // The file declares 40 persons but holds two, so persons 0 and 1 have valid headers and the
    // reader fails at person 2, reading bytes that are no header.
    s.personCount = 40;
  });
  const struct {
    const char* name;
    file_bytes::Bytes bytes;
    bool multiReader;
    const char* reason;
  } cases[] = {
      {"short header length", damaged([](FileSpec& s) { s.headerLength = 100; }), false,
       "its header record is shorter than version 4 needs"},
      {"header past the end", truncatedHeader, false,
       "its header record runs past the end of the file"},
      {"short body records", damaged([](FileSpec& s) { s.bodySize = 300; }), false,
       "its body records are shorter than version 4 needs"},
      {"old body records", damaged([](FileSpec& s) {
         s.version = 4;
         s.bodySize = 288;
       }),
       false, "its body records are shorter than version 4 needs"},
      {"person count too big", bigCount, true,
       "the header record of person 2 is shorter than version 4 needs"},
      {"single-person file to the multi reader", damaged([](FileSpec&) {}), true,
       "the header record of person 0 runs past the end of the file"},
      {"multi-person file to the single reader", damaged([](FileSpec& s) {
         s.multiPerson = true;
         s.persons = 2;
       }),
       false, "its header record is shorter than version 4 needs"},
      {"too short for anything", file_bytes::Bytes(12, 0x55), false,
       "the file is too short to be a motion file"},
      {"unsigned but shorter than a legacy header", file_bytes::Bytes(300, 0x55), false,
       "the file is shorter than the header of an unsigned motion file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MotionDataState state;
    // The same bytes go under both names, because the two readers add different extensions to
    // "bad".
    WriteFile(dir / "bad.mdm", c.bytes);
    WriteFile(dir / "bad.md", c.bytes);
    Take take(3, {.body = true, .face = true});
    // Reference for an untouched record: a copy of one frame, the address of the body array and
    // the frame count. The address would reveal a refused load that had already replaced the
    // array.
    const BodyFrame before = take.md.body[2];
    BodyFrame* const array = take.md.body;
    ::testing::internal::CaptureStdout();
    // Not 0 at the start, so the check for 0 after a refusal proves that the reader wrote it.
    std::uint32_t count = 7;
    if (c.multiReader) {
      ReadPersonCount(state, dir / "bad", &count, "GetLoadMDCount");
      LoadMotionFileMulti(state, dir / "bad", &take.md, "LoadMDMult");
    } else {
      LoadMotionFile(state, dir / "bad", &take.md, "LoadMD");
    }
    const std::string output = ::testing::internal::GetCapturedStdout();
    // Searches for the message instead of comparing the whole output, since a signed file can
    // print its version line before the refusal.
    EXPECT_NE(output.find(std::string(c.multiReader ? "Error(LoadMDMult): " : "Error(LoadMD): ") +
                          c.reason + "\n"),
              std::string::npos)
        << output;
    if (c.multiReader) {
      EXPECT_EQ(count, 0u);
    }
    EXPECT_EQ(take.md.body, array);
    EXPECT_EQ(take.md.frameCount, 3);
    EXPECT_EQ(std::memcmp(&take.md.body[2], &before, sizeof before), 0);
    // Progress reaches 1.0 on a refusal too, so code that waits for the load to end is not left
    // hanging.
    EXPECT_EQ(state.PeekProgress(ProgressSlot::Load), 1.0);
  }
}

TEST(ReadMotionFile, FailedLoadAfterATimedFileChangesNothing) {
  TempFolder dir;
  MotionDataState state;
  Take saved(6, {});
  SaveMotionFile(state, saved.md, dir / "good", "SaveMD");
  // This good load leaves readVersion at 4 and a take with frames in it. The failed load then
  // starts from exactly that state, where retiming the old frames by mistake would be possible.
  Loaded first = Load(state, dir / "good.md");
  ASSERT_EQ(state.readVersion, 4);
  // Uneven stamps that a grid would rework.
  first.take.md.body[3].timestamp += 7;
  const BodyFrame before = first.take.md.body[3];
  ::testing::internal::CaptureStdout();
  LoadMotionFile(state, dir / "missing", &first.take.md, "LoadMD");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error(LoadMD): the file cannot be opened\n");
  EXPECT_EQ(first.take.md.frameCount, 6);
  EXPECT_EQ(std::memcmp(&first.take.md.body[3], &before, sizeof before), 0);
}

TEST(ReadMotionFile, WildTimestampsKeepTheTakeAsStored) {
  TempFolder dir;
  MotionDataState state;
  // At 1000 Hz the grid step is 1 ms, so a last stamp of 0x7FFFFFF0 ms asks for about 2.1 billion
  // frames for three stored ones.
  Take take(3, {}, 1000.0);
  take.md.body[0].timestamp = 1;
  take.md.body[1].timestamp = 2;
  take.md.body[2].timestamp = 0x7FFFFFF0u;  // would be two billion grid frames
  SaveMotionFile(state, take.md, dir / "wild", "SaveMD");
  const Loaded loaded = Load(state, dir / "wild.md");
  // Unlike the refusals above, this error does not discard the load: the three frames arrive with
  // their stored stamps, and only the spreading over the grid is skipped.
  EXPECT_NE(loaded.output.find("Error(LoadMD): its timestamps would spread 3 frames over "),
            std::string::npos)
      << loaded.output;
  EXPECT_EQ(loaded.take.md.frameCount, 3);
  EXPECT_EQ(loaded.take.md.body[2].timestamp, 0x7FFFFFF0u);
}

TEST(SaveMotionFile, AFailedSaveKeepsTheOldFile) {
  TempFolder dir;
  MotionDataState state;
  Take take(4, {});
  // A folder stands where the file should go: it is refused before anything is written.
  std::filesystem::create_directory(dir / "folder.md");
  ::testing::internal::CaptureStdout();
  SaveMotionFile(state, take.md, dir / "folder.md", "SaveMD");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error(SaveMD): \"" + (dir / "folder.md") + "\" is a folder, not a file\n");
  // The folder must survive, and no ".saving" file may remain beside it.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.md"));
  EXPECT_FALSE(std::filesystem::exists(dir / "folder.md.saving"));
  EXPECT_EQ(state.PeekProgress(ProgressSlot::Save), 1.0);

  ::testing::internal::CaptureStdout();
  SaveMotionFile(state, take.md, dir / "no such folder/take.md", "SaveMD");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error(SaveMD): the file cannot be created\n");
}

TEST(SaveMotionFileMulti, WritesPersonZerosPartsAndRefusesPersonsThatLackThem) {
  TempFolder dir;
  MotionDataState state;
  Take first(5, {.body = true, .face = true});
  // Person 1 may have more than person 0: its hands and its last two frames are left out, as
  // person 0 sets the parts and the frame count for the whole file.
  Take richer(7, testing_takes::kAllParts);
  Take poorer(5, {.body = true});
  MotionData group[2] = {first.md, richer.md};
  SaveMotionFileMulti(state, group, 2, dir / "pair", "SaveMDMult");
  const auto written = ReadFile(dir / "pair.mdm");
  // 26 leading bytes, 383 for each person, nine for the record sizes, then five frames of two
  // persons with 514 bytes each: 5941 in total.
  EXPECT_EQ(written.size(), 26 + 2 * 383 + 9 + 5 * 2 * (346 + 168));

  MotionData loaded[2] = {};
  LoadMotionFileMulti(state, dir / "pair", loaded, "LoadMDMult");
  EXPECT_EQ(loaded[1].frameCount, 5);
  EXPECT_EQ(loaded[1].rightHand, nullptr);
  EXPECT_EQ(loaded[1].body[4].supportCode, richer.md.body[4].supportCode);
  FreeMotionData(&loaded[0]);
  FreeMotionData(&loaded[1]);

  group[1] = poorer.md;
  ::testing::internal::CaptureStdout();
  SaveMotionFileMulti(state, group, 2, dir / "pair", "SaveMDMult");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error(SaveMDMult): person 1 has no face part, which person 0 has\n");
  // A refused save leaves the earlier file as it was, byte for byte.
  EXPECT_EQ(ReadFile(dir / "pair.mdm"), written);

  // Now the face is there and only the frame count is short, 3 against 5, so the other refusal is
  // reached. group[1] has to be assigned again to describe the remade take.
  poorer.Make(3, {.body = true, .face = true}, testing_takes::kFrequency);
  group[1] = poorer.md;
  ::testing::internal::CaptureStdout();
  SaveMotionFileMulti(state, group, 2, dir / "pair", "SaveMDMult");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error(SaveMDMult): person 1 has fewer frames than person 0\n");
  EXPECT_EQ(ReadFile(dir / "pair.mdm"), written);
}

}  // namespace
}  // namespace KSVodoRoviv
