#pragma once

// The pool a data-access object borrows its sessions from.

#include <string>

#include <soci/connection-pool.h>

namespace database {

// The pool registered under `database_name` in the process-wide
// SessionFactory. Throws std::runtime_error naming the database when there
// is none, so that the operation fails like any other database error.
soci::connection_pool& GetRegisteredPool(const std::string& database_name);

}  // namespace database
