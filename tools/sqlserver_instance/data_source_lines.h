#pragma once

// What to run to reach a new instance with unixODBC's isql and iusql: the
// odbc.ini section of a data source for it and the command lines that use it.

#include <string>

#include "platform/sqlserver/instance_settings.h"

namespace sqlserver_instance_tool {

// The text sqlserver_instance prints after creating `instance`. The commands
// set WINHOST_ROOT and ODBCSYSINI (the folder of the stand-in's
// odbcinst.ini) as given, so that they reach this instance from any shell.
std::string DataSourceLines(const std::string& instance, const platform::sqlserver::InstanceSettings& settings,
                            const std::string& winhost_root, const std::string& odbcsysini);

// `text` as one word of a POSIX shell command line.
std::string ShellWord(const std::string& text);

}  // namespace sqlserver_instance_tool
