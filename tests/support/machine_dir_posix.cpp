#include "support/machine_dir.h"

namespace testing_support {

// The stand-in driver runs in the test's process and reads WINHOST_ROOT
// from its environment on each connection.
MachineDir::MachineDir()
    : temp_(new TempDir), path_(temp_->path()), winhost_(new ScopedEnv("WINHOST_ROOT", temp_->Utf8())) {}

MachineDir::~MachineDir() = default;

std::string MachineDir::Utf8(const std::string& relative) const { return temp_->Utf8(relative); }

std::wstring MachineDir::Wide(const std::string& relative) const { return temp_->Wide(relative); }

}  // namespace testing_support
