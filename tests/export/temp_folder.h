#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/scratch_folder.h"

namespace KSVodoRoviv::testing {

// A folder of its own for each test, removed with everything in it.
class TempFolder : public test_support::ScratchFolder {
 public:
  TempFolder() : ScratchFolder("export_tests_" + Stamp()) {}

  bool Exists(const std::string& name) const { return std::filesystem::exists(path() / name); }

 private:
  static std::string Stamp() {
    static std::atomic<int> counter{0};
    return std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() +
                          counter.fetch_add(1));
  }
};

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace KSVodoRoviv::testing
