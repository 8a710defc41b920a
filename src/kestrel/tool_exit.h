#pragma once

// How an external program that the tool waited for ended, for the log.

#include "base/process_util.h"

namespace kes {

// Logs at info "Tool exit code: {}." or "Tool ended by signal {}.".
void LogToolExit(const base::ProcessExit& exit);

}  // namespace kes
