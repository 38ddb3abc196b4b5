#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace KSVodoRoviv::fbx::testing {

// FBX files saved by animation tools, with the world matrices an independent
// reader computed for them. CI sets KINOSDK_FBX_SAMPLES; without it the cases
// that need them are skipped and say so.
inline std::string SampleFolder() {
  const char* folder = std::getenv("KINOSDK_FBX_SAMPLES");
  return folder != nullptr ? std::string(folder) : std::string();
}

// More files of the same kind whose animation exercises derived tangents,
// extrapolation, layers, ASCII key attributes and the rarer binary forms.
// CI sets KINOSDK_FBX_ANIMATION_SAMPLES.
inline std::string AnimationSampleFolder() {
  const char* folder = std::getenv("KINOSDK_FBX_ANIMATION_SAMPLES");
  return folder != nullptr ? std::string(folder) : std::string();
}

// Debian's assimp-testmodels.
inline std::string AssimpModelFolder() {
  const std::string folder = "/usr/share/assimp/models/FBX";
  return std::filesystem::is_directory(folder) ? folder : std::string();
}

// The .fbx files of a folder (not recursive), sorted.
inline std::vector<std::string> FbxFilesIn(const std::string& folder) {
  std::vector<std::string> files;
  if (folder.empty() || !std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (entry.is_regular_file() && ext == ".fbx") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The files of both sample folders, each with its world matrices beside it.
inline std::vector<std::string> EvaluatedSampleFiles() {
  std::vector<std::string> files = FbxFilesIn(SampleFolder());
  const std::vector<std::string> more = FbxFilesIn(AnimationSampleFolder());
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

// The cells of each line of a CSV file beside a sample, after its header line.
inline std::vector<std::vector<std::string>> CsvRows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);  // header
  while (std::getline(file, line)) {
    std::stringstream s(line);
    std::vector<std::string>& cells = rows.emplace_back();
    for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
  }
  return rows;
}

inline std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("kv_fbxio_" + name)).string();
}

}  // namespace KSVodoRoviv::fbx::testing
