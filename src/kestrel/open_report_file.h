#pragma once

#include <string>

namespace kes {

// Hands the finished report to the user: its path is printed on the console
// and logged, and it is opened with the shell's "open" verb, which starts
// the viewer the machine names for it, if any, without waiting.
void OpenReportFile(const std::wstring& report_path);

}  // namespace kes
