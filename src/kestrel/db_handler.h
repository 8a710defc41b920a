#pragma once

// The base of the tool's database-backed handlers: it owns one connection
// and the text that names its database, and closes the connection when
// asked and when destroyed.

#include <memory>
#include <string>

namespace soci {
class session;
}

namespace kes {

class DataBaseHandler {
 public:
  explicit DataBaseHandler(const std::string& db_path);
  virtual ~DataBaseHandler();
  DataBaseHandler(const DataBaseHandler&) = delete;
  DataBaseHandler& operator=(const DataBaseHandler&) = delete;

  virtual bool Open() = 0;
  // False when closing threw. The connection object stays, closed, so a
  // second Close does nothing.
  bool Close();

 protected:
  // Runs before the connection closes: a subclass drops the statements it
  // prepared on it, since SQLite cannot close a connection that still has
  // statements. A subclass's destructor does the same itself.
  virtual void BeforeClose() {}

  std::shared_ptr<soci::session> connection_;
  std::string db_path_;
};

}  // namespace kes
