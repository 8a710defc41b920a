// The T-SQL text that the SQL Server stand-in turns into SQLite's.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sqlserver/tsql.h"

namespace {
volatile size_t sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::sqlserver::Translation translation;
  platform::sqlserver::DiagRecord error;
  if (platform::sqlserver::TranslateTsql(std::string(reinterpret_cast<const char*>(data), size),
                                         &translation, &error)) {
    sink = sink + translation.sql.size() + translation.database.size();
  }
  return 0;
}
