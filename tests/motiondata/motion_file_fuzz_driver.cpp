// Without libFuzzer: valid files of each form, mutated at random, through the
// fuzz target. The sanitizer builds run this too.

#include <gtest/gtest.h>

#include <random>

#include "motion_file_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace KSVodoRoviv {
namespace {

TEST(MotionFileFuzz, MutatedFilesNeitherCrashNorReadOutside) {
  using file_bytes::FileSpec;
  // Six seeds, so the 600 rounds mutate each one 100 times: versions 0, 2, 3 and 4 with one
  // person, a file of three persons, and an unsigned legacy file.
  std::vector<file_bytes::Bytes> seeds;
  for (int version : {0, 2, 3, 4}) {
    FileSpec layout;
    layout.version = version;
    layout.flags = {1, 1, 0, 1};
    seeds.push_back(file_bytes::VersionedFile(layout));
  }
  FileSpec multi;
  multi.multiPerson = true;
  multi.persons = 3;
  seeds.push_back(file_bytes::VersionedFile(multi));
  seeds.push_back(file_bytes::LegacyFile({1, 0, 1, 1}, 3));

  // The fixed seed yields the same numbers on each run, so a failing round can be repeated.
  std::mt19937 random(12345);
  ::testing::internal::CaptureStdout();
  for (int round = 0; round < 600; ++round) {
    file_bytes::Bytes bytes = seeds[round % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0:
          bytes[at] = static_cast<std::uint8_t>(random());
          break;
        case 1:  // the container's own words: versions, lengths, counts, sizes
          // The index lies in 16 to 27; the clamp keeps it inside the buffer when an earlier edit
          // of the round has cut the file shorter.
          bytes[std::min<std::size_t>(16 + random() % 12, bytes.size() - 1)] ^= 0xFF;
          break;
        case 2:
          // Keeping at + 1 bytes leaves at least one, since the next edit takes a modulo by
          // bytes.size(), which must not be zero.
          bytes.resize(at + 1);
          break;
        default:
          bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), random() % 64, 0xFF);
      }
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  ::testing::internal::GetCapturedStdout();
  SUCCEED();
}

}  // namespace
}  // namespace KSVodoRoviv
