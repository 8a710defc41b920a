#include "database/server_failure.h"

#include <soci/odbc/soci-odbc.h>

namespace database {

bool IsServerFailure(const std::string& sqlstate, long native_error) {
  static const char* const kStates[] = {"HYT00", "HYT01", "40001"};
  static const long kNativeErrors[] = {1205, 1222, 1101, 1105, 9002};
  if (sqlstate.compare(0, 2, "08") == 0) return true;
  for (const char* state : kStates) {
    if (sqlstate == state) return true;
  }
  for (const long native : kNativeErrors) {
    if (native_error == native) return true;
  }
  return false;
}

bool IsServerFailure(const std::exception& error) {
  const auto* odbc = dynamic_cast<const soci::odbc_soci_error*>(&error);
  if (odbc == nullptr) return false;
  return IsServerFailure(reinterpret_cast<const char*>(odbc->odbc_error_code()),
                         static_cast<long>(odbc->native_error_code()));
}

}  // namespace database
