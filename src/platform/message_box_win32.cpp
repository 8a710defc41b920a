#include "platform/message_box.h"

#include <windows.h>

#include <iostream>

namespace platform {

// The line on standard error reaches the program that started the tool;
// the box is shown too, but only where somebody can click it: a process
// without an interactive desktop (a service, a scheduled run) would wait
// for ever.
void ShowErrorMessage(const std::string& text, const std::string& caption) {
  std::cerr << caption << ": " << text << std::endl;
  HDESK desktop = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (desktop == nullptr) return;
  CloseDesktop(desktop);
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace platform
