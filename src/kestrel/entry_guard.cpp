#include "kestrel/entry_guard.h"

#include <exception>

#include "base/log.h"

namespace kes {

int RunGuarded(const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    LOG_FATAL("Unexpected error, the run stops: {}", e.what());
  } catch (...) {
    LOG_FATAL("Unexpected error of an unknown kind, the run stops.");
  }
  return -1;
}

}  // namespace kes
