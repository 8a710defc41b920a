#pragma once

// Data sources: the sections of odbc.ini that name the driver and the
// connection attributes to connect with, as unixODBC's isql and iusql use
// them ("isql DSN", "iusql DSN" sends "DSN=<name>").

#include <map>
#include <string>

namespace platform {
namespace sqlserver {

// Adds to `pairs` each attribute of the data source `name` that `pairs` does
// not hold yet, so that the connection string overrides the data source.
// Keys are folded to ASCII lower case as ParseConnectionString folds them.
// The data source is read through unixODBC's installer library, from the
// user's and the system's odbc.ini as the driver manager's mode says; a name
// with no section adds nothing.
void AddDataSourceAttributes(const std::string& name, std::map<std::string, std::string>* pairs);

}  // namespace sqlserver
}  // namespace platform
