#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

namespace KSVodoRoviv::test_support {

// A folder of its own under the temporary folder, made empty, and removed with
// everything in it when it goes. Its name is one path component: a "/", as in
// the names of parameterised tests, would nest folders of which only the
// innermost went.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  // A path inside the folder, as the narrow string the library takes.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace KSVodoRoviv::test_support
