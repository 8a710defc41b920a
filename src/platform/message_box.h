#pragma once

// Stand-in for a blocking message box with an OK button and no owner
// window (MessageBoxA): nobody sits at the console of a tool that other
// programs call, so the message becomes one line on standard error.

#include <string>

namespace platform {

// Writes "<caption>: <text>" and a line end on standard error.
void ShowErrorMessage(const std::string& text, const std::string& caption);

}  // namespace platform
