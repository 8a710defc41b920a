#pragma once

// The process-wide registry of connection pools to the imaging server's SQL
// Server databases, one pool per database name. Data-access objects borrow
// one session of their database's pool for each operation.

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include <soci/connection-parameters.h>
#include <soci/connection-pool.h>

#include "base/singleton_base.h"

namespace database {

// "Driver={ODBC Driver 13 for SQL Server};Server=<server>;" followed by
// "Trusted_Connection=Yes;" or by the SQL Server login. The server name is
// converted to the ANSI code page.
std::string BuildConnectionString(const std::wstring& server_name, bool trusted);

// soci's ODBC backend with the connection string; the driver never prompts.
soci::connection_parameters MakeOdbcConnectionParameters(const std::string& connection_string);

class SessionFactory : public base::SingletonBase<SessionFactory> {
 public:
  ~SessionFactory() override;

  // Registers a pool of `pool_size` sessions on `database_name`, connecting
  // with Windows authentication and, when that fails, with the SQL Server
  // login. True at once when a pool of that name exists. A server name that
  // would change the connection string's meaning is refused.
  bool Init(size_t pool_size, const std::wstring& server_name, const std::string& database_name);

  // Opens `pool_size` sessions with the connection string, switches each to
  // the database, and registers the pool under the database's name; nothing
  // is registered when any step fails. True at once when a pool of that
  // name exists.
  bool InitConnectionPool(size_t pool_size, const std::string& connection_string,
                          const std::string& database_name);

  // The pool registered under exactly this name, or null.
  soci::connection_pool* GetConnectionPool(const std::string& database_name);

 protected:
  friend class base::SingletonBase<SessionFactory>;
  // Protected so that tests can make factories of their own.
  SessionFactory() = default;

 private:
  std::map<std::string, std::unique_ptr<soci::connection_pool>> pools_;
};

}  // namespace database
