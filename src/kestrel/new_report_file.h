#pragma once

#include <string>

namespace kes {

// Makes the report file new at `path`, or, when that name is taken (another
// run started in the same second), at the first free name with "_2", "_3",
// ... before the extension: a run never writes into another run's report.
// Returns the path made; throws std::logic_error when none can be made.
std::wstring CreateNewReportFile(const std::wstring& path);

}  // namespace kes
