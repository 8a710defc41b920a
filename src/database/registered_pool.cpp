#include "database/registered_pool.h"

#include <stdexcept>

#include "database/session_factory.h"

namespace database {

soci::connection_pool& GetRegisteredPool(const std::string& database_name) {
  soci::connection_pool* pool = SessionFactory::Instance()->GetConnectionPool(database_name);
  if (pool == nullptr) {
    throw std::runtime_error("No connection pool is registered for database \"" + database_name +
                             "\".");
  }
  return *pool;
}

}  // namespace database
