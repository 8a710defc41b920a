#pragma once

// Column definitions in T-SQL (CREATE TABLE, ALTER TABLE ... ADD), as SQLite
// is to run them:
//   <col> int IDENTITY(1,1) PRIMARY KEY -> <col> INTEGER PRIMARY KEY AUTOINCREMENT
//   <col> nvarchar(n)                   -> the same, with the "<col>_length"
//                                          check the shipped schemas have
//   <col> nvarchar(max)                 -> <col> [nvarchar(max)]
// An IDENTITY that cannot be kept as the server keeps it is refused.

#include <vector>

#include "platform/sqlserver/diagnostics.h"
#include "platform/sqlserver/tsql_tokens.h"

namespace platform {
namespace sqlserver {

// Adds to `edits` what a CREATE TABLE or ALTER TABLE statement needs (nothing
// for other statements); fails with 42000 for a construct the stand-in does
// not support.
bool TableDefinitionEdits(const TsqlText& statement, std::vector<TextEdit>* edits, DiagRecord* error);

}  // namespace sqlserver
}  // namespace platform
