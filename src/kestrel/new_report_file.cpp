#include "kestrel/new_report_file.h"

#include <stdexcept>

#include "base/code_page.h"
#include "platform/new_file.h"

namespace kes {

namespace {

// Far more runs than ever start in one second on one machine.
constexpr int kMaxSuffix = 1000;

std::wstring WithSuffix(const std::wstring& path, int suffix) {
  if (suffix == 1) return path;
  const size_t dot = path.rfind(L'.');
  const size_t end = dot == std::wstring::npos ? path.size() : dot;
  return path.substr(0, end) + L"_" + std::to_wstring(suffix) + path.substr(end);
}

}  // namespace

std::wstring CreateNewReportFile(const std::wstring& path) {
  for (int suffix = 1; suffix <= kMaxSuffix; ++suffix) {
    const std::wstring candidate = WithSuffix(path, suffix);
    std::string error;
    switch (platform::WriteNewFile(base::WideToUtf8(candidate), "", &error)) {
      case platform::NewFileResult::kCreated:
        return candidate;
      case platform::NewFileResult::kExists:
        break;
      case platform::NewFileResult::kFailed:
        throw std::logic_error("Failed to create report file " + base::WideToUtf8(candidate) + ": " +
                               error);
    }
  }
  throw std::logic_error("No free name for the report file " + base::WideToUtf8(path));
}

}  // namespace kes
