#include "kestrel/entry_guard.h"

#include <exception>

#include "base/log.h"

namespace kes {

int RunGuarded(const std::function<int()>& run,
               const std::function<void(const std::string&)>& on_failure) {
  std::string failure;
  try {
    return run();
  } catch (const std::exception& e) {
    failure = std::string("Unexpected error, the run stops: ") + e.what();
  } catch (...) {
    failure = "Unexpected error of an unknown kind, the run stops.";
  }
  LOG_FATAL("{}", failure);
  if (on_failure) on_failure(failure);
  return -1;
}

}  // namespace kes
