#include "kestrel/open_report_file.h"

#include <iostream>

#include "base/code_page.h"
#include "base/log.h"
#include "kestrel/console_line.h"
#include "platform/shell.h"

namespace kes {

void OpenReportFile(const std::wstring& report_path) {
  const std::string report = base::WideToUtf8(report_path);
  // On a line of its own, which the run's closing line end ends.
  EndOpenConsoleLine();
  std::cout << "Report file: " << report << std::flush;
  LeaveConsoleLineOpen();
  LOG_INFO("Report file: {}.", report);
  std::string error;
  if (!platform::ShellOpen(report, &error)) LOG_WARN("Failed to open report file {}. Error: {}.", report, error);
}

}  // namespace kes
