#pragma once

#include <string_view>

namespace KSVodoRoviv::platform {

// A modal message box on Windows; elsewhere the text becomes one line on
// standard error, since a library must not open windows where there is no
// such service. Both texts are UTF-8.
void ShowMessageBox(std::string_view title, std::string_view text);

}  // namespace KSVodoRoviv::platform
