#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

namespace KSVodoRoviv::testing {

// Runs f and returns the lines it wrote to standard output, as written (GBK).
template <typename F>
std::vector<std::string> CapturedLines(F&& f) {
  ::testing::internal::CaptureStdout();
  f();
  const std::string text = ::testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The expected lines, written in UTF-8 here, as they reach standard output.
inline std::vector<std::string> Gbk(std::initializer_list<const char*> utf8) {
  std::vector<std::string> lines;
  for (const char* line : utf8) lines.push_back(platform::Utf8ToGbk(line));
  return lines;
}

}  // namespace KSVodoRoviv::testing
