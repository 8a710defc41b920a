#include "kestrel/mark_owner.h"

#include <cstdint>
#include <string>

#include "base/code_page.h"
#include "base/host_util.h"
#include "platform/process_self.h"

namespace kes {

namespace {

const char kHostKey[] = "host";
const char kProcessKey[] = "process_id";
const char kCreatedKey[] = "process_created";

std::string ThisHost() { return base::WideToUtf8(base::GetHostName()); }

}  // namespace

void NameThisProcess(Json::Value& mark) {
  const uint32_t self = platform::CurrentProcessId();
  mark[kHostKey] = ThisHost();
  mark[kProcessKey] = Json::UInt(self);
  mark[kCreatedKey] = Json::UInt64(platform::ProcessCreationTime(self));
}

// A process that cannot be looked at counts as running, as long as its id
// is taken: a migration is never taken for interrupted while it may run.
bool NamesRunningProcess(const Json::Value& mark) {
  if (!mark.isObject() || !mark[kHostKey].isString() || !mark[kProcessKey].isUInt() ||
      !mark[kCreatedKey].isUInt64()) {
    return false;
  }
  const std::string host = ThisHost();
  if (host.empty() || mark[kHostKey].asString() != host) return false;
  const uint32_t process = mark[kProcessKey].asUInt();
  // A process runs one migration: a mark of its own is an earlier one's.
  if (process == 0 || process == platform::CurrentProcessId() ||
      platform::HasProcessEnded(process)) {
    return false;
  }
  const uint64_t created = platform::ProcessCreationTime(process);
  return created == 0 || created == mark[kCreatedKey].asUInt64();
}

}  // namespace kes
