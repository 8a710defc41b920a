#pragma once

// The report of a sanity check: the migration's report under its own title,
// with the labels of what the migration would do.

#include <string>

#include "kestrel/upgrade_reporter.h"

namespace kes {

class CheckReport : public UpgradeReporter {
 public:
  using UpgradeReporter::UpgradeReporter;

  void WriteSummary() override;
  std::string Name() override;
};

}  // namespace kes
