#include "platform/message_box.h"

#include <cstdio>
#include <string>

#include "platform/text_encoding.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace KSVodoRoviv::platform {

void ShowMessageBox(std::string_view title, std::string_view text) {
#if defined(_WIN32)
  const std::wstring wideTitle = Utf8ToWide(title);
  const std::wstring wideText = Utf8ToWide(text);
  MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(), MB_OK);
#else
  std::string line(title);
  line.append(": ");
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
#endif
}

}  // namespace KSVodoRoviv::platform
