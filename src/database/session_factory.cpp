#include "database/session_factory.h"

#include <exception>
#include <sstream>

#include <soci/odbc/soci-odbc.h>
#include <soci/soci.h>

#include "base/code_page.h"
#include "base/log.h"

namespace database {

namespace {

// The server's built-in SQL Server login, tried when Windows authentication
// is refused.
const char kSqlLogin[] = "sa";
const char kSqlPassword[] = "qz@Marlow";

// A server name goes into the connection string as it is: ';' would end
// its pair, braces would open or close a quoted value, and a NUL would cut
// the string short, each changing which login the string asks for.
bool IsSafeServerName(const std::string& server_name) {
  return server_name.find_first_of(std::string(";{}\0", 4)) == std::string::npos;
}

// The database name is written unquoted into "USE <name>;".
bool IsPlainIdentifier(const std::string& name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

}  // namespace

std::string BuildConnectionString(const std::wstring& server_name, bool trusted) {
  std::ostringstream text;
  text << "Driver={ODBC Driver 13 for SQL Server};Server=" << base::WideToAnsi(server_name) << ";";
  if (trusted) {
    text << "Trusted_Connection=Yes;";
  } else {
    text << "Uid=" << kSqlLogin << ";Pwd=" << kSqlPassword << ";";
  }
  return text.str();
}

soci::connection_parameters MakeOdbcConnectionParameters(const std::string& connection_string) {
  soci::connection_parameters parameters(*soci::factory_odbc(), connection_string);
  parameters.set_option(soci::odbc_option_driver_complete, "0");
  return parameters;
}

SessionFactory::~SessionFactory() { pools_.clear(); }

bool SessionFactory::Init(size_t pool_size, const std::wstring& server_name,
                          const std::string& database_name) {
  if (!IsSafeServerName(base::WideToAnsi(server_name))) {
    LOG_ERROR("Refused SQL server name \"{}\": it holds ';', '{{', '}}' or a NUL character.",
              base::WideToUtf8(server_name));
    return false;
  }
  if (InitConnectionPool(pool_size, BuildConnectionString(server_name, true), database_name)) {
    LOG_INFO("Init connection pool with windows authentication successfully.");
    return true;
  }
  if (InitConnectionPool(pool_size, BuildConnectionString(server_name, false), database_name)) {
    LOG_INFO("Init connection pool with SQL server authentication successfully.");
    return true;
  }
  LOG_ERROR("Failed to init connection pool.");
  return false;
}

bool SessionFactory::InitConnectionPool(size_t pool_size, const std::string& connection_string,
                                        const std::string& database_name) {
  if (GetConnectionPool(database_name) != nullptr) return true;
  if (!IsPlainIdentifier(database_name)) {
    LOG_ERROR("Refused database name \"{}\": it is not a plain identifier.", database_name);
    return false;
  }
  std::unique_ptr<soci::connection_pool> pool;
  try {
    pool = std::make_unique<soci::connection_pool>(pool_size);
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to construct connection pool: {}", e.what());
    return false;
  }
  // The connection string holds the SQL login's password: it is never
  // logged, only the driver's diagnostics are.
  try {
    const soci::connection_parameters parameters = MakeOdbcConnectionParameters(connection_string);
    const std::string use_database = "USE " + database_name + ";";
    for (size_t i = 0; i < pool_size; ++i) {
      soci::session& session = pool->at(i);
      session.open(parameters);
      session << use_database;
    }
  } catch (const std::exception& e) {
    // Deleting the pool closes the sessions that did open.
    LOG_ERROR("Failed to open pool sessions: {}", e.what());
    return false;
  }
  pools_[database_name] = std::move(pool);
  return true;
}

soci::connection_pool* SessionFactory::GetConnectionPool(const std::string& database_name) {
  const auto found = pools_.find(database_name);
  return found == pools_.end() ? nullptr : found->second.get();
}

}  // namespace database
