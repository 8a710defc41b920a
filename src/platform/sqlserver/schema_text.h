#pragma once

// The SQL that creates the stand-in's databases, compiled in from
// schema/qora.sql and schema/migration.sql so that instances can be created
// from any folder.

namespace platform {
namespace sqlserver {

extern const char kQoraSchema[];
extern const char kMigrationSchema[];

}  // namespace sqlserver
}  // namespace platform
