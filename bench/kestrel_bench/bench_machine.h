#pragma once

// The machine folder (WINHOST_ROOT) a benchmark run of the upgrade tool
// needs: the imaging server's configuration, its registry key, and its SQL
// Server stand-in instance.

#include <string>

namespace kestrel_bench {

// The instance the server's configuration names ("localhost\VAVIVIRAZO").
extern const char kServerInstance[];

// Points this process (and so every child it starts) at the machine folder
// `winhost_root` and at the ODBC driver set-up in `odbcsysini`, then makes
// the machine there: the shared folders, "config.json" with
// `archive_root` as the patient root, "registry.reg" naming `install_dir`
// (which holds the database backup tool's stand-in) as the server's install
// folder, and the instance. Throws std::runtime_error on failure.
void SetUpMachine(const std::string& winhost_root, const std::string& odbcsysini,
                  const std::string& archive_root, const std::string& install_dir);

// Creates a further instance `name` with the server's databases, trusted
// logins accepted. Throws std::runtime_error on failure.
void CreateServerInstance(const std::string& name);

}  // namespace kestrel_bench
