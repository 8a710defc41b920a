#include "kestrel/check_report.h"

namespace kes {

std::string CheckReport::Name() { return "Sanity Check"; }

void CheckReport::WriteSummary() {
  WriteSummaryWith("Migration Evaluation:", "Eligible for migration", "To be quarantined");
}

}  // namespace kes
