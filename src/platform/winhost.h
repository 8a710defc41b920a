#pragma once

// The folder that stands for the Windows machine's system-wide places
// (common application data, common documents, the registry file, the SQL
// Server instances): $WINHOST_ROOT, by default /var/lib/winhost.

#include <string>

namespace platform {

// UTF-8 path of the machine folder, read from the environment on each call
// so that tests can point it at a temporary folder.
std::string WinhostRoot();

}  // namespace platform
