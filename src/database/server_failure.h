#pragma once

// Whether a statement failed because of the server or the machine it runs
// on (a lost connection, a time-out, a deadlock, no space left) rather than
// because of the data it was given. Only such a failure may go away when
// the same statement runs again later.

#include <exception>
#include <string>

namespace database {

// `sqlstate` and `native_error` as the ODBC driver reports them: SQLSTATE
// class 08, HYT00, HYT01, 40001, and the server's errors 1205 and 1222
// (deadlock, lock time-out), 1101, 1105 and 9002 (no space).
bool IsServerFailure(const std::string& sqlstate, long native_error);

// The same for what a statement threw: only the ODBC backend's error
// carries a SQLSTATE; every other exception is no known server failure.
bool IsServerFailure(const std::exception& error);

}  // namespace database
