/*
 * Writes the line and flushes it through endl; nothing waits for a click.
 */
#include "platform/message_box.h"

#include <iostream>

namespace platform {

void ShowErrorMessage(const std::string& text, const std::string& caption) {
  std::cerr << caption << ": " << text << std::endl;
}

}  // namespace platform
