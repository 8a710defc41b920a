#pragma once

// The migrator of check mode: the same walk and the same decisions, but no
// folder and no photo is moved.

#include <string>

#include "kestrel/migrator.h"

namespace kes {

class SanityCheck : public Migrator {
 public:
  using Migrator::Migrator;
  ~SanityCheck() override;

 protected:
  std::wstring MoveToQuarantineFolder(const std::wstring& patient_dir) override;
  std::wstring MigratePatientPhoto(const std::wstring& patient_dir,
                                   const std::wstring& photo) override;
};

}  // namespace kes
