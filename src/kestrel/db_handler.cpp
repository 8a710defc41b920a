#include "kestrel/db_handler.h"

#include <exception>

#include <soci/soci.h>

#include "base/log.h"
#include "kestrel/logging.h"

namespace kes {

DataBaseHandler::DataBaseHandler(const std::string& db_path) : db_path_(db_path) {}

DataBaseHandler::~DataBaseHandler() { Close(); }

bool DataBaseHandler::Close() {
  kes::TrackMethodLog trace("kes::DataBaseHandler::Close");
  try {
    BeforeClose();
    if (connection_) connection_->close();
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Close Database failed! db_path:{}, error_msg:{}", db_path_, e.what());
    return false;
  }
}

}  // namespace kes
