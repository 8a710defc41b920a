#include "base/process_util.h"

#include "platform/process.h"

namespace base {

namespace {

void Report(const platform::ChildEnd& end, ProcessExit* status) {
  if (status == nullptr) return;
  status->exited = end.exited;
  status->code = end.code;
  status->signaled = end.signaled;
  status->signal = end.signal;
}

}  // namespace

bool RunProcessWithTimeout(const std::wstring& command_line, uint32_t milliseconds, bool /*show*/,
                           ProcessExit* status) {
  const uint32_t child = platform::StartChild(command_line, platform::ChildOptions());
  if (child == 0) return false;
  platform::ChildEnd end;
  if (!platform::WaitForChild(child, milliseconds, &end)) return false;
  Report(end, status);
  return true;
}

bool RunProcessAndWait(const std::wstring& command_line, bool show, ProcessExit* status) {
  return RunProcessWithTimeout(command_line, platform::kInfiniteWait, show, status);
}

uint32_t StartProcessInNewConsole(const std::wstring& command_line, bool new_process_group,
                                  bool wait) {
  platform::ChildOptions options;
  options.new_session = true;
  options.new_process_group = new_process_group;
  const uint32_t child = platform::StartChild(command_line, options);
  if (child == 0) return 0;
  if (wait) {
    platform::WaitForChild(child, platform::kInfiniteWait, nullptr);
    return 0;
  }
  platform::ReleaseChild(child);
  return child;
}

uint32_t FindProcessIdByName(const std::wstring& name) {
  return platform::FindProcessIdByExeName(name);
}

void KillProcess(uint32_t process_id) { platform::KillProcess(process_id); }

}  // namespace base
