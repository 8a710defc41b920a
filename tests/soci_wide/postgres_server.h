#pragma once

#include <string>

#include "support/temp_dir.h"

namespace soci_wide_testing {

// A throwaway PostgreSQL 15 server: a fresh cluster in a temporary folder,
// listening on a free loopback port, with trusted logins, stopped and removed
// on destruction. PostgreSQL refuses to run as root, so under root the
// server runs as the "postgres" user that Debian's package creates.
class PostgresServer {
 public:
  // Throws std::runtime_error, with the server's log, when it cannot start.
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  int port() const { return port_; }
  // Reaches the server through psqlODBC's Unicode driver.
  std::string OdbcConnectionString() const;

 private:
  void Start();
  void Stop();
  std::string Log() const;

  testing_support::TempDir dir_;
  // Debian registers psqlODBC with CommLog=1, so that every connecting
  // process writes a log file straight into /tmp; the program reads a
  // registration of its own, in the server's folder, that logs nothing.
  testing_support::ScopedEnv odbc_registry_{"ODBCSYSINI", dir_.Utf8("odbc")};
  std::string data_dir_;
  std::string socket_dir_;
  int port_ = 0;
  bool running_ = false;
};

// The test program's server, started on first use and stopped when the
// program's tests are over, so that programs that never ask start none.
const PostgresServer& SharedPostgresServer();

}  // namespace soci_wide_testing
