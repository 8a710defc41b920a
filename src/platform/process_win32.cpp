#include "platform/process.h"

#include <climits>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win32_text.h"

namespace platform {

namespace {

// The handles of the children started here and not yet waited for or
// released, by process id: an id alone does not keep a process's end.
class ChildTable {
 public:
  void Add(uint32_t id, HANDLE process) {
    std::lock_guard<std::mutex> lock(mutex_);
    children_[id] = process;
  }
  HANDLE Take(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = children_.find(id);
    if (found == children_.end()) return nullptr;
    HANDLE process = found->second;
    children_.erase(found);
    return process;
  }

 private:
  std::mutex mutex_;
  std::map<uint32_t, HANDLE> children_;
};

ChildTable& Children() {
  static ChildTable table;
  return table;
}

// Inheritable copies of this process's standard handles: the child gets
// these three and no other handle of ours.
class StandardHandles {
 public:
  StandardHandles() {
    const DWORD ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
      HANDLE own = GetStdHandle(ids[i]);
      copies_[i] = nullptr;
      if (own == nullptr || own == INVALID_HANDLE_VALUE) continue;
      if (DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copies_[i], 0, TRUE,
                          DUPLICATE_SAME_ACCESS)) {
        list_.push_back(copies_[i]);
      } else {
        copies_[i] = nullptr;
      }
    }
  }
  ~StandardHandles() {
    for (HANDLE copy : list_) CloseHandle(copy);
  }
  StandardHandles(const StandardHandles&) = delete;
  StandardHandles& operator=(const StandardHandles&) = delete;

  HANDLE get(int i) const { return copies_[i]; }
  std::vector<HANDLE>& list() { return list_; }

 private:
  HANDLE copies_[3];
  std::vector<HANDLE> list_;
};

// The attribute list naming the handles the child inherits.
class InheritList {
 public:
  explicit InheritList(std::vector<HANDLE>& handles) {
    if (handles.empty()) return;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~InheritList() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

bool IsSingleProcessId(uint32_t id) { return id != 0 && id <= static_cast<uint32_t>(INT_MAX); }

void Describe(HANDLE process, ChildEnd* end) {
  if (end == nullptr) return;
  *end = ChildEnd();
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return;
  // Windows has no signals: a process ended by TerminateProcess exits with
  // the code it was given.
  end->exited = true;
  end->code = static_cast<int>(code);
}

}  // namespace

uint32_t StartChild(const std::wstring& command_line, const ChildOptions& options) {
  if (command_line.find_first_not_of(L" \t") == std::wstring::npos) return 0;
  std::wstring line = command_line;  // CreateProcessW may write into it
  StandardHandles standard;
  InheritList inherit(standard.list());
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = standard.get(0);
  startup.StartupInfo.hStdOutput = standard.get(1);
  startup.StartupInfo.hStdError = standard.get(2);
  startup.lpAttributeList = inherit.get();
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  if (inherit.get() != nullptr) flags |= EXTENDED_STARTUPINFO_PRESENT;
  if (options.new_session) flags |= CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP;
  if (options.new_process_group) flags |= CREATE_NEW_PROCESS_GROUP;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, !standard.list().empty(), flags, nullptr, nullptr,
                      &startup.StartupInfo, &info)) {
    return 0;
  }
  CloseHandle(info.hThread);
  Children().Add(info.dwProcessId, info.hProcess);
  return info.dwProcessId;
}

bool WaitForChild(uint32_t child_id, uint32_t milliseconds, ChildEnd* end) {
  if (!IsSingleProcessId(child_id)) return false;
  win32::Handle process(Children().Take(child_id));
  if (!process.valid()) return false;
  if (WaitForSingleObject(process.get(), milliseconds) != WAIT_OBJECT_0) return false;
  Describe(process.get(), end);
  return true;
}

// Windows keeps nothing of an ended child but what its handle holds, so
// giving the handle up is all a release needs.
void ReleaseChild(uint32_t child_id) { win32::Handle process(Children().Take(child_id)); }

void KillProcess(uint32_t process_id) {
  if (!IsSingleProcessId(process_id)) return;
  win32::Handle process(OpenProcess(PROCESS_TERMINATE, FALSE, process_id));
  if (process.valid()) TerminateProcess(process.get(), 1);
}

}  // namespace platform
