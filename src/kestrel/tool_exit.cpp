#include "kestrel/tool_exit.h"

#include "base/log.h"

namespace kes {

void LogToolExit(const base::ProcessExit& exit) {
  if (exit.signaled) {
    LOG_INFO("Tool ended by signal {}.", exit.signal);
  } else if (exit.exited) {
    LOG_INFO("Tool exit code: {}.", exit.code);
  }
}

}  // namespace kes
