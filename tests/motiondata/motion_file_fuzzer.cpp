// The three motion-file readers over arbitrary bytes: whatever a file holds,
// they must neither crash nor read outside it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "motiondata/motion_data_state.h"
#include "motiondata/motion_file_reader.h"
#include "motiondata/records.h"

namespace {

// One file name for the process; the readers append ".md" or ".mdm".
std::string FuzzFileStem() {
  static const std::string stem =
      (std::filesystem::temp_directory_path() /
       ("kv_motion_fuzz_" + std::to_string(reinterpret_cast<std::uintptr_t>(&stem) & 0xFFFFFF)))
          .string();
  return stem;
}

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace KSVodoRoviv;
  const std::string stem = FuzzFileStem();
  WriteBytes(stem + ".md", data, size);
  WriteBytes(stem + ".mdm", data, size);
  static MotionDataState state;
  std::uint32_t count = 0;
  ReadPersonCount(state, stem, &count, "GetLoadMDCount");
  std::vector<MotionData> persons(count > 0 ? count : 1);
  LoadMotionFileMulti(state, stem, persons.data(), "LoadMDMult");
  MotionData single{};
  LoadMotionFile(state, stem, &single, "LoadMD");
  FreeMotionData(&single);
  for (MotionData& md : persons) FreeMotionData(&md);
  // Nothing of an input outlives it: no file is left when the run ends.
  std::error_code ignored;
  std::filesystem::remove(stem + ".md", ignored);
  std::filesystem::remove(stem + ".mdm", ignored);
  return 0;
}
